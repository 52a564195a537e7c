// Memory for the rasters of groups and soft masks. A few blocks are kept after use, because fresh
// memory of a page's size costs more to map than to paint.
#pragma once

#include <vector>

#include "raster/agg/pixel.h"
#include "runtime/memory.h"

namespace veltrip {

class RasterPool {
 public:
  RasterPool() { spare_.reserve(kMaxSpare + 1); }

  // At least `size` bytes of any content.
  Buffer<uint8_t> Take(size_t size);
  void GiveBack(Buffer<uint8_t> block) noexcept;

 private:
  static constexpr size_t kMaxSpare = 4;

  std::vector<Buffer<uint8_t>> spare_;  // smallest first
};

// Rows that are not initialised, and go back to their pool in the end.
class PooledRaster {
 public:
  explicit PooledRaster(RasterPool& pool) : pool_(pool) {}
  PooledRaster(const PooledRaster&) = delete;
  PooledRaster& operator=(const PooledRaster&) = delete;
  ~PooledRaster() { pool_.GiveBack(std::move(block_)); }

  // An empty box gives a view without data.
  RasterView Allocate(const GxIRect& box, size_t pixel_bytes);

 private:
  RasterPool& pool_;
  Buffer<uint8_t> block_;
};

}  // namespace veltrip
