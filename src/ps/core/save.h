// `save` and `restore`: virtual memory, the stacks and the services move between levels together.
#pragma once

#include <cstddef>

#include "ps/core/object.h"

namespace veltrip {

class PsiContext;

// Opens a save level and returns its save object.
PsObject PSMEM_Save(PsiContext& ctx);

// Raises invalidrestore for a save that is no longer open, and when the operand or execution stack
// holds a newer array, dictionary or save object.
void PSMEM_CheckRestore(PsiContext& ctx, const PsObject& save);

// Goes back to the state before `save`, whatever the stacks hold.
void PSMEM_Restore(PsiContext& ctx, const PsObject& save);

// Restores until `depth` saves are open, without telling the services beforehand.
void PSMEM_Unwind(PsiContext& ctx, size_t depth);

// Makes systemdict's FontDirectory the directory of the allocation mode.
void PSMEM_RelinkFontDirectory(PsiContext& ctx);

}  // namespace veltrip
