// What the text operators do with a string in the current font, composite or not.
// Those that draw raise invalidfont without a font, and nocurrentpoint without a current point.
#pragma once

#include <optional>
#include <span>

#include "ps/core/context.h"

namespace veltrip {

// `spacing` and the displacements are in user space.
void PSTEXT_Show(PsiContext& ctx, ByteView text, const std::optional<DvTextSpacing>& spacing = {});
// Moves by one displacement for each character, in place of its advance.
void PSTEXT_XYShow(PsiContext& ctx, ByteView text, FunctionRef<GxPoint(size_t)> displacement);
void PSTEXT_GlyphShow(PsiContext& ctx, const PsObject& name);
void PSTEXT_KShow(PsiContext& ctx, ByteView text, const PsObject& procedure);
void PSTEXT_CShow(PsiContext& ctx, ByteView text, const PsObject& procedure);
void PSTEXT_CharPath(PsiContext& ctx, ByteView text);
GxPoint PSTEXT_StringWidth(PsiContext& ctx, ByteView text);
size_t PSTEXT_CountChars(PsiContext& ctx, ByteView text);

}  // namespace veltrip
