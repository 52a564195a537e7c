// Bit operators for an enumeration whose values are flags.
#pragma once

#include <type_traits>

// Use it beside the enumeration, outside any class.
#define RT_FLAG_OPERATORS(Enum)                                                       \
  constexpr Enum operator|(Enum a, Enum b) {                                          \
    return Enum(std::underlying_type_t<Enum>(a) | std::underlying_type_t<Enum>(b));   \
  }                                                                                   \
  constexpr Enum operator&(Enum a, Enum b) {                                          \
    return Enum(std::underlying_type_t<Enum>(a) & std::underlying_type_t<Enum>(b));   \
  }                                                                                   \
  constexpr Enum operator~(Enum a) { return Enum(~std::underlying_type_t<Enum>(a)); } \
  constexpr Enum& operator|=(Enum& a, Enum b) { return a = a | b; }                   \
  constexpr Enum& operator&=(Enum& a, Enum b) { return a = a & b; }                   \
  constexpr bool HasAny(Enum set, Enum flags) { return (set & flags) != Enum(); }     \
  static_assert(std::is_enum_v<Enum>)
