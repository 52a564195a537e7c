// Turns the operand of `setcolorspace`, a family's name or an array that starts with one,
// into a colour space.
#pragma once

#include <string_view>

#include "color/clr.h"
#include "ps/core/context.h"

namespace veltrip {

// kUnknown when the object names no family.
ClrType CSPACE_Family(const PsObject& operand);
std::string_view CSPACE_FamilyName(ClrType family);

// A new space, whose colour has not been set. It may hold procedures of the operand.
Ref<Clr> CSPACE_New(PsiContext& ctx, const PsObject& operand);

}  // namespace veltrip
