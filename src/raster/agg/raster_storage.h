// Memory for the rasters of groups, soft masks and pattern cells. It comes fresh each time, so
// that only what is written of it takes room, and goes when its owner does.
#pragma once

#include "raster/agg/pixel.h"
#include "runtime/memory.h"
#include "runtime/numeric.h"

namespace veltrip {

// Rows that are not initialised.
class RasterStorage {
 public:
  // An empty box gives a view without data.
  RasterView Allocate(const GxIRect& box, size_t pixel_bytes) {
    if (box.IsEmpty()) return {nullptr, 0, pixel_bytes, {}};
    const size_t stride = box.Width() * pixel_bytes;
    block_ = Buffer<uint8_t>::Uninitialized(CheckedMul<size_t>(stride, box.Height()));
    return {block_.data(), stride, pixel_bytes, box};
  }

 private:
  Buffer<uint8_t> block_;
};

}  // namespace veltrip
