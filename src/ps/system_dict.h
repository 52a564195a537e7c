// Builds systemdict from the native operators and the system procedures (ps/procedures/).
#pragma once

#include "ps/core/context.h"

namespace veltrip {

// Leaves systemdict, globaldict and userdict on the dictionary stack, and local VM selected.
void PSI_LoadSystemDict(PsiContext& ctx);

// Adds the host's own operators to systemdict.
void PSI_AddHostOperators(PsiContext& ctx);

// Pushes the procedure that drives a job.
void PSI_Executive(PsiContext& ctx);

}  // namespace veltrip
