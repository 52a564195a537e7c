/*
 * Finds glyphs by name in constant encoding tables, which an include places in the unnamed
 * namespace. Get hands out a table itself, while lookups by name go through search indexes that
 * are built once, at first use, and then shared. FindReferenceGlyph pairs a list with its own
 * index, since a position has meaning only in the list that was searched.
 */
#include "font/builtin_encodings.h"

#include <vector>

#include "font/glyph_list.h"
#include "font/glyph_name_index.h"
#include "runtime/error.h"

namespace veltrip {
namespace {

#include "font/tables/encodings.inc"

// The table starts at kStandard, which is 1, so kSymbol (8) is entry 7. kCustom and kNone have no
// entry and must not be passed.
constexpr const BuiltInEncoding& EncodingOf(EncodingNumber number) {
  return kEncodings[static_cast<int>(number) - static_cast<int>(EncodingNumber::kStandard)];
}

// The names of each built-in encoding, searched by halves; made when they are first needed.
const GlyphNameIndex& IndexOf(EncodingNumber number) {
  static const std::vector<GlyphNameIndex> kIndexes = [] {
    std::vector<GlyphNameIndex> indexes;
    for (const BuiltInEncoding& encoding : kEncodings) indexes.emplace_back(encoding.glyph_names);
    return indexes;
  }();
  return kIndexes[static_cast<int>(number) - static_cast<int>(EncodingNumber::kStandard)];
}

const GlyphNameIndex& FullStandardIndex() {
  static const GlyphNameIndex kIndex(kFullStandardEncoding);
  return kIndex;
}

}  // namespace

const BuiltInEncoding& BuiltInEncoding::Get(EncodingNumber number) {
  RT_ASSERT(IsBuiltIn(number));
  return EncodingOf(number);
}

std::span<const std::string_view> FullStandardEncoding() { return kFullStandardEncoding; }

std::optional<ReferenceGlyph> FindReferenceGlyph(EncodingNumber number, std::string_view name) {
  // FullStandardEncoding for the Latin text encodings, otherwise the encoding itself.
  const bool own = number >= EncodingNumber::kMacExpert;
  const std::span<const std::string_view> list =
      own ? std::span<const std::string_view>(EncodingOf(number).glyph_names)
          : kFullStandardEncoding;
  const auto position = (own ? IndexOf(number) : FullStandardIndex()).CodeOfNameOrAlternate(name);
  if (!position) return std::nullopt;
  // The Unicode value is that of the name found in the list, so a substitute brings its own value.
  return ReferenceGlyph{static_cast<uint16_t>(*position),
                        StdFont_GlyphNameToUnicode(list[*position])};
}

int StdFont_MacRomanCode(std::string_view name) {
  return IndexOf(EncodingNumber::kMacRoman).CodeOfNameOrAlternate(name).value_or(0);
}

}  // namespace veltrip
