/*
 * Lends out the smallest spare block that fits and takes blocks back in order of size, which the
 * binary searches here depend on.
 */
#include "raster/agg/raster_pool.h"

#include <algorithm>

#include "runtime/numeric.h"

namespace veltrip {

Buffer<uint8_t> RasterPool::Take(size_t size) {
  const auto fit = std::ranges::lower_bound(spare_, size, {}, &Buffer<uint8_t>::size);
  if (fit == spare_.end()) {
    // The new block will do all that the largest one did.
    if (!spare_.empty()) spare_.pop_back();
    return Buffer<uint8_t>::Uninitialized(size);
  }
  Buffer<uint8_t> block = std::move(*fit);
  spare_.erase(fit);
  return block;
}

void RasterPool::GiveBack(Buffer<uint8_t> block) noexcept {
  if (block.empty()) return;
  const auto place = std::ranges::lower_bound(spare_, block.size(), {}, &Buffer<uint8_t>::size);
  // The constructor reserved kMaxSpare + 1 places, so this insertion does not reallocate; a fifth
  // block pushes out the smallest.
  spare_.insert(place, std::move(block));
  if (spare_.size() > kMaxSpare) spare_.erase(spare_.begin());
}

RasterView PooledRaster::Allocate(const GxIRect& box, size_t pixel_bytes) {
  if (box.IsEmpty()) return {nullptr, 0, pixel_bytes, {}};
  const size_t stride = box.Width() * pixel_bytes;
  block_ = pool_.Take(CheckedMul<size_t>(stride, box.Height()));
  return {block_.data(), stride, pixel_bytes, box};
}

}  // namespace veltrip
