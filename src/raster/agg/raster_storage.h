// Memory for the rasters of groups, soft masks and pattern cells. It comes fresh each time, so
// that only what is written of it takes room, and goes when its owner does.
#pragma once

#include "raster/agg/pixel.h"
#include "runtime/memory.h"
#include "runtime/numeric.h"

namespace veltrip {

class RasterStorage {
 public:
  // Rows that are not initialised, or with `zeroed` all zeros, which a large block gets without
  // cost until it is written. An empty box gives a view without data.
  RasterView Allocate(const GxIRect& box, size_t pixel_bytes, bool zeroed = false) {
    if (box.IsEmpty()) return {nullptr, 0, pixel_bytes, {}};
    const size_t stride = box.Width() * pixel_bytes;
    const size_t size = CheckedMul<size_t>(stride, box.Height());
    block_ = zeroed ? Buffer<uint8_t>(size) : Buffer<uint8_t>::Uninitialized(size);
    return {block_.data(), stride, pixel_bytes, box};
  }

 private:
  Buffer<uint8_t> block_;
};

}  // namespace veltrip
