// The library's own printf, which ignores the locale. It differs from the standard one: %e and %g
// print fixed point, 'l' reads 32 bits and 'll' 64, and %s also takes std::string and string_view.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace veltrip {

std::string FormatList(const char* format, va_list arguments);

namespace internal {
std::string FormatVariadic(const char* format, ...);

template <typename T>
const T& Terminated(const T& value) {
  return value;
}
inline std::string Terminated(std::string_view text) { return std::string(text); }

template <typename T>
const T& AsVariadic(const T& value) {
  return value;
}
inline const char* AsVariadic(const std::string& text) { return text.c_str(); }
}  // namespace internal

template <typename... Arguments>
std::string Format(const char* format, const Arguments&... arguments) {
  return internal::FormatVariadic(format, internal::AsVariadic(internal::Terminated(arguments))...);
}

// Fixed point, rounded to `decimals` places, without trailing zeros: 2.50 is "2.5", 2.0 is "2".
std::string FormatDouble(double value, int decimals);

}  // namespace veltrip
