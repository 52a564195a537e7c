// The shapes of UTF-8 and UTF-16. A length of 0 means that there is no such form.
#pragma once

#include <bit>
#include <cstdint>

namespace veltrip {

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t unit) { return IsHighSurrogate(unit) || IsLowSurrogate(unit); }

inline constexpr int kUtf8Continuation = -1;

// From the sequence's first byte; kUtf8Continuation for a byte that cannot be the first.
constexpr int Utf8SequenceLength(uint8_t lead) {
  constexpr int kByLeadingOnes[] = {1, kUtf8Continuation, 2, 3, 4, 0, 0, 0, 0};
  return kByLeadingOnes[std::countl_one(lead)];
}

constexpr int Utf8Length(char32_t code_point) {
  if (IsSurrogate(code_point) || code_point >= 0x200000) return 0;
  return 1 + (code_point >= 0x80) + (code_point >= 0x800) + (code_point >= 0x10000);
}

constexpr int Utf16Length(char32_t code_point) {
  if (IsSurrogate(code_point) || code_point > 0x10FFFF) return 0;
  return code_point >= 0x10000 ? 2 : 1;
}

}  // namespace veltrip
