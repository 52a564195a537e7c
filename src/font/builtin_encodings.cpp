#include "font/builtin_encodings.h"

#include <algorithm>

#include "font/glyph_list.h"
#include "runtime/error.h"

namespace veltrip {
namespace {

#include "font/tables/encodings.inc"

std::optional<size_t> Position(std::span<const std::string_view> list, std::string_view name) {
  const auto found = std::ranges::find(list, name);
  if (name.empty() || found == list.end()) return std::nullopt;
  return found - list.begin();
}

std::optional<size_t> PositionOrAlternate(std::span<const std::string_view> list,
                                          std::string_view name) {
  if (const auto position = Position(list, name)) return position;
  for (const std::string_view alternate : StdFont_GlyphAlternates(name)) {
    if (const auto position = Position(list, alternate)) return position;
  }
  return std::nullopt;
}

}  // namespace

const BuiltInEncoding& BuiltInEncoding::Get(EncodingNumber number) {
  RT_ASSERT(IsBuiltIn(number));
  return kEncodings[static_cast<int>(number) - static_cast<int>(EncodingNumber::kStandard)];
}

std::span<const std::string_view> FullStandardEncoding() { return kFullStandardEncoding; }

std::optional<ReferenceGlyph> FindReferenceGlyph(EncodingNumber number, std::string_view name) {
  std::span<const std::string_view> list = kFullStandardEncoding;
  if (number >= EncodingNumber::kMacExpert) list = BuiltInEncoding::Get(number).glyph_names;
  const auto position = PositionOrAlternate(list, name);
  if (!position) return std::nullopt;
  return ReferenceGlyph{static_cast<uint16_t>(*position),
                        StdFont_GlyphNameToUnicode(list[*position])};
}

int StdFont_MacRomanCode(std::string_view name) {
  const GlyphNames& names = BuiltInEncoding::Get(EncodingNumber::kMacRoman).glyph_names;
  return static_cast<int>(PositionOrAlternate(names, name).value_or(0));
}

}  // namespace veltrip
