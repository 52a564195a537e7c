/*
 * A key must be seen twice before its mask is worth keeping: WantsToKeep records it in one set,
 * and Keep stores the mask in a separate map that Find reads.
 */
#include "driver/reduced_masks.h"

#include <utility>

namespace veltrip {

Ref<ImageSource> ReducedMasks::Find(const Key& key) const {
  const auto found = kept_.find(key);
  return found != kept_.end() ? ImageBufferSource::New(*found->second) : nullptr;
}

bool ReducedMasks::WantsToKeep(const Key& key, size_t bytes) {
  if (key.object <= 0) return false;
  return !seen_.insert(key).second && bytes <= kMaxBytes - bytes_;
}

void ReducedMasks::Keep(const Key& key, Ref<ImageBuffer> mask) {
  const size_t bytes = mask->DataSize();
  // The first mask kept for a key stays; a duplicate returns here, so its bytes are not counted
  // twice.
  if (bytes > kMaxBytes - bytes_ || !kept_.emplace(key, std::move(mask)).second) return;
  bytes_ += bytes;
}

void ReducedMasks::Clear() {
  kept_.clear();
  seen_.clear();
  bytes_ = 0;
}

}  // namespace veltrip
