// `makefont`. The scalings of a font are chained from it through their @Next entries, so that a
// job that selects the same size again and again makes it only once.
#pragma once

#include "ps/core/context.h"

namespace veltrip {

// Raises invalidfont when the font has no FontMatrix.
PsObject PSFONT_MakeFont(PsiContext& ctx, const PsObject& font, const GxMatrix& scale);

}  // namespace veltrip
