/*
 * Computes one operator of a calculator function on operands that the caller supplies.
 * T4_ApplyUnary and T4_ApplyBinary check the operand kinds, pick the formula and write the result
 * over their first operand through the Set helpers, which settle its kind. Two booleans go to
 * ApplyToBooleans, and operators that take nothing but integers end in ApplyToIntegers. An
 * operator that fails returns its status and leaves the operand as it was.
 */
#include "function/t4_math.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "runtime/numeric.h"

namespace veltrip {
namespace {

using Kind = T4Operand::Kind;

constexpr double kEqualityTolerance = 1e-6;
constexpr double kRadiansPerDegree = std::numbers::pi / 180;
constexpr double kFullTurn = 360;
constexpr uint32_t kShiftMask = 31;

// Returns kOk so that a case can store its result and report success in one expression. The
// position is left alone, as numbers and booleans do not use it.
T4Status Set(T4Operand& result, Kind kind, double value) {
  result.kind = kind;
  result.value = value;
  return T4Status::kOk;
}

T4Status SetReal(T4Operand& result, double value) { return Set(result, Kind::kReal, value); }
T4Status SetBoolean(T4Operand& result, bool value) { return Set(result, Kind::kBoolean, value); }

// An integer result that does not fit 32 bits becomes a real.
T4Status SetNumber(T4Operand& result, bool integer, double value) {
  // A double holds each 32-bit integer exactly, so the result is computed first and its range
  // looked at afterwards: 2147483647 + 1 gives 2147483648, which is stored as a real.
  const bool fits =
      value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
  return Set(result, integer && fits ? Kind::kInteger : Kind::kReal, value);
}

// For integers and booleans, whose values are known to fit.
int32_t Bits(const T4Operand& operand) { return static_cast<int32_t>(operand.value); }

// A positive count shifts left, a negative one right. Working on unsigned bits fills the right
// shift with zeros: -1 shifted by -28 gives 15. The mask keeps the amount in 0..31, as a shift by
// 32 or more is undefined in C++.
int32_t Shift(int32_t value, int32_t count) {
  const auto bits = static_cast<uint32_t>(value);
  const auto amount = static_cast<uint32_t>(count);
  return static_cast<int32_t>(count >= 0 ? bits << (amount & kShiftMask)
                                         : bits >> (-amount & kShiftMask));
}

// Halves go towards positive infinity, unlike std::round: 2.5 gives 3, and -2.5 gives its floor -3
// plus 1, so -2.
double RoundHalfUp(double x) {
  const double below = std::floor(x);
  return x - below >= 0.5 ? below + 1 : below;
}

T4Status ApplyToBooleans(T4Op op, T4Operand& a, bool x, bool y) {
  switch (op) {
    case T4Op::kAnd:
      return SetBoolean(a, x && y);
    case T4Op::kOr:
      return SetBoolean(a, x || y);
    case T4Op::kEq:
      return SetBoolean(a, x == y);
    case T4Op::kNe:
    case T4Op::kXor:
      return SetBoolean(a, x != y);
    default:
      return T4Status::kTypeCheck;
  }
}

T4Status ApplyToIntegers(T4Op op, T4Operand& a, int32_t x, int32_t y) {
  switch (op) {
    case T4Op::kAnd:
      return Set(a, Kind::kInteger, x & y);
    case T4Op::kOr:
      return Set(a, Kind::kInteger, x | y);
    case T4Op::kXor:
      return Set(a, Kind::kInteger, x ^ y);
    case T4Op::kBitshift:
      return Set(a, Kind::kInteger, Shift(x, y));
    default:
      if (y == 0) return T4Status::kUndefinedResult;
      // In 64 bits the quotient of -2147483648 and -1 does not overflow, and SetNumber then makes
      // 2147483648 a real. The remainder takes the sign of the dividend: -5 mod 3 is -2.
      const int64_t wide = x;
      return SetNumber(a, true, static_cast<double>(op == T4Op::kIdiv ? wide / y : wide % y));
  }
}

T4Status Atan(T4Operand& a, double numerator, double denominator) {
  // Two zeros give no direction. Otherwise atan2 answers in -180..180 degrees and a negative angle
  // gets a full turn added: -1 over 0 gives -90, stored as 270.
  if (numerator == 0 && denominator == 0) return T4Status::kUndefinedResult;
  const double degrees = std::atan2(numerator, denominator) / kRadiansPerDegree;
  return SetReal(a, degrees < 0 ? degrees + kFullTurn : degrees);
}

}  // namespace

T4Status T4_ApplyUnary(T4Op op, T4Operand& a) {
  if (op == T4Op::kNot && a.kind == Kind::kBoolean) return SetBoolean(a, a.value == 0);
  if (!a.IsNumber()) return T4Status::kTypeCheck;
  const bool integer = a.kind == Kind::kInteger;
  const double x = a.value;
  switch (op) {
    case T4Op::kAbs:
      return SetNumber(a, integer, std::fabs(x));
    case T4Op::kNeg:
      // Subtracting from 0, rather than negating, keeps 0 from becoming the negative zero of
      // doubles.
      return SetNumber(a, integer, 0 - x);
    case T4Op::kCeiling:
      // Rounding does not change an integer, so the operand's kind can stay.
      return Set(a, a.kind, std::ceil(x));
    case T4Op::kFloor:
      return Set(a, a.kind, std::floor(x));
    case T4Op::kRound:
      return Set(a, a.kind, RoundHalfUp(x));
    case T4Op::kTruncate:
      return Set(a, a.kind, std::trunc(x));
    case T4Op::kCvi:
      return Set(a, Kind::kInteger, SaturateCast<int32_t>(x));
    case T4Op::kCvr:
      return SetReal(a, x);
    case T4Op::kSqrt:
      return SetReal(a, std::sqrt(x));
    case T4Op::kLn:
      return SetReal(a, std::log(x));
    case T4Op::kLog:
      return SetReal(a, std::log10(x));
    case T4Op::kSin:
      return SetReal(a, std::sin(x * kRadiansPerDegree));
    case T4Op::kCos:
      return SetReal(a, std::cos(x * kRadiansPerDegree));
    default:
      // Not of an integer flips its bits, 5 giving -6; a real is refused.
      return integer ? Set(a, Kind::kInteger, ~Bits(a)) : T4Status::kTypeCheck;
  }
}

T4Status T4_ApplyBinary(T4Op op, T4Operand& a, const T4Operand& b) {
  if (a.kind == Kind::kBoolean && b.kind == Kind::kBoolean) {
    return ApplyToBooleans(op, a, a.value != 0, b.value != 0);
  }
  // A boolean beside a number also ends here.
  if (!a.IsNumber() || !b.IsNumber()) return T4Status::kTypeCheck;
  const bool integers = a.kind == Kind::kInteger && b.kind == Kind::kInteger;
  const double x = a.value;
  const double y = b.value;
  switch (op) {
    case T4Op::kAdd:
      return SetNumber(a, integers, x + y);
    case T4Op::kSub:
      return SetNumber(a, integers, x - y);
    case T4Op::kMul:
      return SetNumber(a, integers, x * y);
    case T4Op::kDiv:
      return y == 0 ? T4Status::kUndefinedResult : SetReal(a, x / y);
    case T4Op::kAtan:
      return Atan(a, x, y);
    case T4Op::kExp:
      // A negative base has a real power only for whole exponents: -2 to the power 3 gives -8,
      // while -2 to the power 0.5 is refused.
      return x < 0 && y != std::trunc(y) ? T4Status::kUndefinedResult : SetReal(a, std::pow(x, y));
    case T4Op::kEq:
      return SetBoolean(a, std::fabs(x - y) < kEqualityTolerance);
    case T4Op::kNe:
      return SetBoolean(a, x != y);
    case T4Op::kGe:
      return SetBoolean(a, x >= y);
    case T4Op::kGt:
      return SetBoolean(a, x > y);
    case T4Op::kLe:
      return SetBoolean(a, x <= y);
    case T4Op::kLt:
      return SetBoolean(a, x < y);
    default:
      return integers ? ApplyToIntegers(op, a, Bits(a), Bits(b)) : T4Status::kTypeCheck;
  }
}

}  // namespace veltrip
