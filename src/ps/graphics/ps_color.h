// The current colour: setting it, and turning it into the device's own.
#pragma once

#include <optional>
#include <string_view>

#include "ps/graphics/graphics.h"

namespace veltrip {

// Black in DeviceGray. Uses no virtual memory.
inline void PSCOLOR_InitState(PsiContext& /*ctx*/, GxBlock& block) {
  block.color_space = CLR_GetDeviceSpace(1);
}
void PSCOLOR_SetGray(PsiContext& ctx, double gray);

// As requests carry it; nothing for a colour that paints nothing.
std::optional<DvColor> PSCOLOR_FillColor(PsiContext& ctx);
std::optional<DvColor> PSCOLOR_StrokeColor(PsiContext& ctx);
// Fills the capabilities' pens.
void PSCOLOR_BuildColorTable(PsiContext& ctx);

// One continuation line of a custom-colour comment.
void CSPACE_AddCustomColor(PsiContext& ctx, std::string_view line);

}  // namespace veltrip
