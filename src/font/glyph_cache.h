// A cache of glyph shapes with a memory budget. When the budget is spent it starts afresh, which
// costs a page at most one more load of the glyphs it uses.
#pragma once

#include <atomic>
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

// Tells apart the lives of all caches of the process: each cache takes a new one when it starts.
inline constinit std::atomic<uint64_t> glyph_cache_lives = 0;

template <typename Value>
class GlyphCache {
 public:
  explicit GlyphCache(size_t budget) : budget_(budget) {}

  // A value stays where it is until the cache starts afresh, which gives it another life; a key is
  // inserted only once in each.
  const Value* Find(const GlyphKey& key) const {
    const auto found = entries_.find(key);
    return found != entries_.end() ? &found->second : nullptr;
  }
  uint64_t Life() const { return life_; }

  // `size` is the memory that the value holds beyond itself.
  const Value& Insert(const GlyphKey& key, Value value, size_t size) {
    size += sizeof(GlyphKey) + sizeof(Value);
    if (used_ + size > budget_) {
      entries_.clear();
      used_ = 0;
      life_ = ++glyph_cache_lives;
    }
    used_ += size;
    return entries_.insert_or_assign(key, std::move(value)).first->second;
  }

 private:
  std::unordered_map<GlyphKey, Value, GlyphKey::Hash> entries_;
  size_t budget_ = 0;
  size_t used_ = 0;
  uint64_t life_ = ++glyph_cache_lives;
};

}  // namespace veltrip
