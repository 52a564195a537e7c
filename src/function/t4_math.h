// The arithmetic, relational and logical operators of calculator functions.
// Each replaces its first operand with its result.
#pragma once

#include "function/t4_code.h"
#include "function/t4_vm.h"

namespace veltrip {

T4Status T4_ApplyUnary(T4Op op, T4Operand& a);
T4Status T4_ApplyBinary(T4Op op, T4Operand& a, const T4Operand& b);

}  // namespace veltrip
