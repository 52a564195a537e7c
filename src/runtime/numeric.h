// Arithmetic on numbers that come from a document: checked sizes and casts that saturate.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "runtime/error.h"

namespace veltrip {

// The product of any integers as a Result; "LimitCheck" when it does not fit (a negative one does
// not fit the default).
template <std::integral Result = size_t>
constexpr Result CheckedMul(std::integral auto a, std::integral auto b,
                            std::integral auto... more) {
  Result product = 0;
  if (__builtin_mul_overflow(a, b, &product)) ERR_Raise(Error::LimitCheck);
  if constexpr (sizeof...(more) > 0) return CheckedMul<Result>(product, more...);
  return product;
}

template <std::integral Result = size_t>
constexpr Result CheckedAdd(std::integral auto a, std::integral auto b) {
  Result sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) ERR_Raise(Error::LimitCheck);
  return sum;
}

// "RangeCheck" when the value does not fit.
template <std::integral Result>
constexpr Result CheckedCast(std::integral auto value) {
  if (!std::in_range<Result>(value)) ERR_Raise(Error::RangeCheck);
  return static_cast<Result>(value);
}

// Truncates toward zero and stops at the ends of Result's range. NaN gives 0.
template <std::integral Result, typename Source>
constexpr Result SaturateCast(Source value) {
  constexpr Result kLowest = std::numeric_limits<Result>::min();
  constexpr Result kHighest = std::numeric_limits<Result>::max();
  if constexpr (std::is_floating_point_v<Source>) {
    if (value >= static_cast<Source>(kHighest)) return kHighest;
    if (value > static_cast<Source>(kLowest)) return static_cast<Result>(value);
    return value <= static_cast<Source>(kLowest) ? kLowest : 0;  // NaN compares false
  } else {
    if (std::in_range<Result>(value)) return static_cast<Result>(value);
    return value > 0 ? kHighest : kLowest;
  }
}

// Saturating casts that round down, up, and to the nearest (halves upward).
template <std::integral Result = int>
constexpr Result FloorCast(double value) {
  const Result whole = SaturateCast<Result>(value);
  return value < whole && whole != std::numeric_limits<Result>::min() ? whole - 1 : whole;
}

template <std::integral Result = int>
constexpr Result CeilCast(double value) {
  const Result whole = SaturateCast<Result>(value);
  return value > whole && whole != std::numeric_limits<Result>::max() ? whole + 1 : whole;
}

template <std::integral Result = int>
constexpr Result RoundCast(double value) {
  return FloorCast<Result>(value + 0.5);
}

// Into 0..1. NaN gives 0.
constexpr double ClampUnit(double value) { return value > 0 ? (value < 1 ? value : 1) : 0; }

// For a count that is not negative and a positive divisor.
template <std::integral T>
constexpr T DivideRoundingUp(T count, std::type_identity_t<T> divisor) {
  return count / divisor + (count % divisor != 0);
}

// The bytes of a row of packed samples, checked like CheckedMul.
constexpr size_t PackedRowBytes(int64_t width, int64_t components, int64_t bits) {
  return DivideRoundingUp(CheckedMul(width, components, bits), 8);
}

}  // namespace veltrip
