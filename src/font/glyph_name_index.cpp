/*
 * Sorts the positions of a name list by name once, into order_, and answers lookups by binary
 * search there, so the names are neither copied nor moved. Substitutes from the glyph list go
 * through the same search, one after another.
 */
#include "font/glyph_name_index.h"

#include <algorithm>

#include "font/glyph_list.h"

namespace veltrip {

GlyphNameIndex::GlyphNameIndex(std::span<const std::string_view> names) : names_(names) {
  const size_t count = std::min<size_t>(names.size(), UINT16_MAX + 1);
  order_.reserve(count);
  for (size_t position = 0; position < count; ++position) {
    // Empty entries are left out, so a gap in an encoding does not match an empty name.
    if (!names[position].empty()) order_.push_back(position);
  }
  // Stability keeps equal names in ascending position: with "A" at 65 and 300, CodeOfName gives
  // 65.
  std::ranges::stable_sort(order_, {}, [&](uint16_t position) { return names[position]; });
}

std::span<const uint16_t> GlyphNameIndex::CodesOfName(std::string_view name) const {
  const auto name_of = [&](uint16_t code) { return names_[code]; };
  return {std::ranges::lower_bound(order_, name, {}, name_of),
          std::ranges::upper_bound(order_, name, {}, name_of)};
}

std::optional<int> GlyphNameIndex::CodeOfName(std::string_view name) const {
  const auto found =
      std::ranges::lower_bound(order_, name, {}, [&](uint16_t code) { return names_[code]; });
  // The search stops at the first name not below the one sought, which may be a different name or
  // the end.
  if (found == order_.end() || names_[*found] != name) return std::nullopt;
  return *found;
}

std::optional<int> GlyphNameIndex::CodeOfNameOrAlternate(std::string_view name) const {
  if (const auto code = CodeOfName(name)) return code;
  for (const std::string_view alternate : StdFont_GlyphAlternates(name)) {
    if (const auto code = CodeOfName(alternate)) return code;
  }
  return std::nullopt;
}

}  // namespace veltrip
