// Finds positions in a list of glyph names, such as an encoding or the glyphs of a font.
// The index borrows the list, which must outlive it and not change.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace veltrip {

class GlyphNameIndex {
 public:
  // Sorts the positions by name. At most 65536 names; empty ones are never found.
  explicit GlyphNameIndex(std::span<const std::string_view> names);

  // All positions that hold the name, ascending.
  std::span<const uint16_t> CodesOfName(std::string_view name) const;
  std::optional<int> CodeOfName(std::string_view name) const;
  // The position of the name or, failing that, of its best substitute.
  std::optional<int> CodeOfNameOrAlternate(std::string_view name) const;

 private:
  std::span<const std::string_view> names_;
  std::vector<uint16_t> order_;
};

}  // namespace veltrip
