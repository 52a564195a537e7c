// Binding: replaces the names of operators in a procedure by the operators themselves.
#pragma once

#include "ps/core/context.h"

namespace veltrip {

// Binds an array and the arrays nested in it, in place. Those that are not writable are left
// alone, unless they are packed.
void PSI_Bind(PsiContext& ctx, const PsObject& procedure);

}  // namespace veltrip
