// The current colour: setting it, and turning it into the device's own.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "ps/graphics/graphics.h"

namespace veltrip {

// Black in DeviceGray. Uses no virtual memory.
void PSCOLOR_InitState(PsiContext& ctx, GxBlock& block);
// Sets the device space of as many components, and the colour in it.
void PSCOLOR_SetDeviceColor(PsiContext& ctx, std::span<const double> values);
void PSCOLOR_SetGray(PsiContext& ctx, double gray);

// As requests carry it, after the transfer functions; nothing for a colour that paints nothing.
// While glyphs are being rendered the mode is that of text.
std::optional<DvColor> PSCOLOR_NativeColor(PsiContext& ctx, ColorMode mode);
inline std::optional<DvColor> PSCOLOR_FillColor(PsiContext& ctx) {
  return PSCOLOR_NativeColor(ctx, ColorMode::kFill);
}
inline std::optional<DvColor> PSCOLOR_StrokeColor(PsiContext& ctx) {
  return PSCOLOR_NativeColor(ctx, ColorMode::kStroke);
}

// Fills the capabilities' pens, for a driver that wants the interpreter to choose them. Too few
// raise unregistered.
void PSCOLOR_BuildColorTable(PsiContext& ctx);

// One continuation line of a custom-colour comment.
void CSPACE_AddCustomColor(PsiContext& ctx, std::string_view line);

}  // namespace veltrip
