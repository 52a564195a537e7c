// A cache of glyph shapes with a memory budget. When the budget is spent it starts afresh, which
// costs a page at most one more load of the glyphs it uses.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "geometry/matrix.h"

namespace veltrip {

// Which glyph, under which matrix, and in which of the owner's variants; in a cache that several
// owners share, also whose.
struct GlyphKey {
  static constexpr uint64_t kMixer = 0x9E3779B97F4A7C15;  // spreads a small number over all bits

  uint64_t glyph = 0;
  uint32_t variant = 0;
  GxMatrix matrix;  // without translation
  uint64_t owner = 0;

  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;

  struct Hash {
    size_t operator()(const GlyphKey& key) const noexcept {
      // Adding zero makes the two zeros, which compare equal, hash alike.
      const double size = key.matrix.a + 3 * key.matrix.b + 5 * key.matrix.c + 7 * key.matrix.d;
      const uint64_t hash = ((key.owner * kMixer + key.glyph) * kMixer + key.variant) * kMixer;
      return hash ^ std::bit_cast<uint64_t>(size + 0.0);
    }
  };
};

template <typename Value>
class GlyphCache {
 public:
  explicit GlyphCache(size_t budget) : budget_(budget) {}

  // The result is valid until the next Insert.
  const Value* Find(const GlyphKey& key) const {
    const auto found = entries_.find(key);
    return found != entries_.end() ? &found->second : nullptr;
  }

  // `size` is the memory that the value holds beyond itself.
  const Value& Insert(const GlyphKey& key, Value value, size_t size) {
    size += sizeof(GlyphKey) + sizeof(Value);
    if (used_ + size > budget_) {
      entries_.clear();
      used_ = 0;
    }
    used_ += size;
    return entries_.insert_or_assign(key, std::move(value)).first->second;
  }

 private:
  std::unordered_map<GlyphKey, Value, GlyphKey::Hash> entries_;
  size_t budget_ = 0;
  size_t used_ = 0;
};

}  // namespace veltrip
