// The operands of `rectfill`, `rectstroke` and `rectclip`: four numbers, or any number of such
// groups in an array or an encoded number string.
#pragma once

#include "geometry/pth.h"
#include "ps/core/context.h"

namespace veltrip {

struct PsRectangles {
  Ref<Pth> path;             // in device space
  size_t operand_count = 0;  // to pop afterwards, those skipped included
};

// Reads the operands beneath the top `skip`, and pops nothing.
PsRectangles OPPATH_Rectangles(PsiContext& ctx, size_t skip = 0);

}  // namespace veltrip
