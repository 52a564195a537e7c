// The nine single-byte encodings that are compiled in, as constant tables.
// CharEnc starts from these; PostScript makes its encoding vectors of them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace veltrip {

inline constexpr int kEncodingSize = 256;

enum class EncodingNumber : int32_t {
  kCustom = -1,  // built from glyph names
  kNone = 0,     // no single-byte encoding
  kStandard = 1,
  kMacRoman = 2,
  kWinAnsi = 3,    // unassigned codes are "bullet"
  kWinAnsiMS = 4,  // unassigned codes have no name
  kPdfDoc = 5,
  kIsoLatin1 = 6,
  kMacExpert = 7,
  kSymbol = 8,
  kZapfDingbats = 9,
};

constexpr bool IsBuiltIn(EncodingNumber number) {
  return number >= EncodingNumber::kStandard && number <= EncodingNumber::kZapfDingbats;
}

// A glyph name for each code; empty where there is none.
using GlyphNames = std::array<std::string_view, kEncodingSize>;
// A 16-bit value for each code.
using CodeTable = std::array<uint16_t, kEncodingSize>;

struct BuiltInEncoding {
  std::string_view name;
  GlyphNames glyph_names;
  CodeTable unicode;
  CodeTable base_codes;  // the position of each code's glyph in the reference list

  // The number must be that of a built-in encoding.
  static const BuiltInEncoding& Get(EncodingNumber number);
};

// StandardEncoding followed by the 166 other glyphs of the standard Latin fonts.
std::span<const std::string_view> FullStandardEncoding();

// The position of a glyph, or of its best substitute, in the reference list of a built-in encoding:
// FullStandardEncoding for the Latin text encodings, otherwise the encoding itself.
struct ReferenceGlyph {
  uint16_t position = 0;
  char16_t unicode = 0;
};
std::optional<ReferenceGlyph> FindReferenceGlyph(EncodingNumber number, std::string_view name);

// The code of a glyph, or of its best substitute, in MacRomanEncoding; 0 when there is none.
int StdFont_MacRomanCode(std::string_view name);

}  // namespace veltrip
