// The masks of images as they were reduced for one page, kept so that an image drawn again at the
// same size neither decodes nor reduces its mask again. Only masks of numbered objects are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>

#include "image/image_buffer.h"

namespace veltrip {

class ReducedMasks {
 public:
  struct Key {
    int32_t object = 0;  // the mask's object number
    int width = 0;       // of the whole mask as it is sent
    int height = 0;
    int form = 0;  // how its samples were converted, as the sender tells them apart
    friend bool operator<(const Key& a, const Key& b) {
      return std::tie(a.object, a.width, a.height, a.form) <
             std::tie(b.object, b.width, b.height, b.form);
    }
  };

  // A source over the mask kept for `key`, or null.
  Ref<ImageSource> Find(const Key& key) const;
  // Whether a mask of `bytes` for `key` is to be kept once it is read: one asked for before, that
  // fits within the bound. Notes that it was asked for.
  bool WantsToKeep(const Key& key, size_t bytes);
  void Keep(const Key& key, Ref<ImageBuffer> mask);
  void Clear();

 private:
  static constexpr size_t kMaxBytes = size_t{32} << 20;

  std::map<Key, Ref<ImageBuffer>> kept_;
  std::set<Key> seen_;
  size_t bytes_ = 0;
};

}  // namespace veltrip
