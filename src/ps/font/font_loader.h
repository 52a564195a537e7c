// Brings in the fonts and CMaps that a job uses without defining them: from the driver, from the
// font catalogue and from the encoding folder.
#pragma once

#include <string_view>

#include "ps/core/context.h"

namespace veltrip {

// Whether PSFONT_LoadFont would find it.
bool PSFONT_CheckFont(PsiContext& ctx, std::string_view name);
// Enters the font into FontDirectory under the name; invalidfont when there is no such font.
void PSFONT_LoadFont(PsiContext& ctx, std::string_view name);

// A native routine: runs the file of the encoding folder that its operand names, if there is one.
void OPTEXT_RunEncodingFile(PsiContext& ctx);

}  // namespace veltrip
