// The metrics of the 14 standard PDF fonts, and the normal form in which font names are compared.
// Everything here is constant, so any thread may use it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "font/builtin_encodings.h"

namespace veltrip {

// Lengths are in thousandths of the em.
struct StdFontRecord {
  std::string_view name;
  int16_t ascender = 0;
  int16_t descender = 0;
  std::array<int16_t, 4> box{};  // x0, y0, x1, y1
  uint32_t flags = 0;            // font_flag bits
  EncodingNumber encoding = EncodingNumber::kStandard;
  // By position in the reference list of that encoding; see CharEnc::GetBaseCodes.
  std::span<const uint16_t> widths;
};

// By its own name or a usual alias such as "Arial,Bold", less a leading '/'; null when unknown.
const StdFontRecord* StdFont_Find(std::string_view name);

// Drops ',', '-', ' ', vendor suffixes and "Regular": "Arial-BoldMT" becomes "ArialBold".
std::string StdFont_NormalizeName(std::string_view name);
// The same with a separator before the style: "Times-BoldIt" and " " give "Times Bold Italic".
std::string StdFont_NormalizeNameSep(std::string_view name, std::string_view separator);
// Orders the normalised names: -1, 0 or 1.
int StdFont_CompareNames(std::string_view a, std::string_view b);

constexpr std::string_view WithoutSlash(std::string_view name) {
  return name.starts_with('/') ? name.substr(1) : name;
}

}  // namespace veltrip
