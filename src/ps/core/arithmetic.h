// The arithmetic, comparisons and logic of the commonest operators, which their handlers and the
// executive's inline path (PsInlineOp) share. Each answers nothing where the handler has more to
// do: an error to raise, or a rarer kind of operand.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <utility>

#include "ps/core/object.h"

namespace veltrip {

// Nothing when the value is infinite or not a number: when its exponent is all ones, which the
// bits tell with fewer instructions than a comparison of the value.
inline std::optional<PsObject> PS_FiniteReal(float value) {
  constexpr uint32_t kExponent = 0x7F800000;
  if ((std::bit_cast<uint32_t>(value) & kExponent) == kExponent) return std::nullopt;
  return PsObject::Real(value);
}

// An integer when it fits, else a real.
inline PsObject PS_ExactResult(int64_t value) {
  if (!std::in_range<int32_t>(value)) return PsObject::Real(static_cast<double>(value));
  return PsObject::Integer(static_cast<int32_t>(value));
}

// `add`, `sub` and `mul`: exact for two integers, else in single precision.
template <typename Operation>
[[gnu::always_inline]] inline std::optional<PsObject> PS_Arithmetic(const PsObject& a,
                                                                    const PsObject& b) {
  if (a.IsReal() && b.IsReal()) return PS_FiniteReal(Operation()(a.AsNumber(), b.AsNumber()));
  if (a.IsInteger() && b.IsInteger()) {
    return PS_ExactResult(Operation()(int64_t{a.AsInt()}, int64_t{b.AsInt()}));
  }
  if (!a.IsNumber() || !b.IsNumber()) return std::nullopt;
  return PS_FiniteReal(Operation()(a.AsNumber(), b.AsNumber()));
}

// `div`: always a real.
[[gnu::always_inline]] inline std::optional<PsObject> PS_Quotient(const PsObject& a,
                                                                  const PsObject& b) {
  if (!a.IsNumber() || !b.IsNumber()) return std::nullopt;
  return PS_FiniteReal(a.AsNumber() / b.AsNumber());
}

// `gt`, `ge`, `lt` and `le` of two numbers; strings are the handler's.
template <typename Relation>
[[gnu::always_inline]] inline std::optional<PsObject> PS_Compare(const PsObject& a,
                                                                 const PsObject& b) {
  if (a.IsInteger() && b.IsInteger()) {
    return PsObject::Boolean(Relation()(a.AsInt(), b.AsInt()));
  }
  if (!a.IsNumber() || !b.IsNumber()) return std::nullopt;
  return PsObject::Boolean(Relation()(a.AsNumber(), b.AsNumber()));
}

// `and`, `or` and `xor`, of two booleans or two integers.
template <typename Operation>
[[gnu::always_inline]] inline std::optional<PsObject> PS_Bitwise(const PsObject& a,
                                                                 const PsObject& b) {
  if (a.IsBoolean() && b.IsBoolean()) {
    return PsObject::Boolean(Operation()(a.AsBool(), b.AsBool()) != 0);
  }
  if (a.IsInteger() && b.IsInteger()) {
    return PsObject::Integer(Operation()(a.AsInt(), b.AsInt()));
  }
  return std::nullopt;
}

}  // namespace veltrip
