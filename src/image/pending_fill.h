// A value that every pixel of a raster holds before it is stored, and which rows are stored
// already. A page erased this way costs nothing to erase, and rows that nothing paints are never
// written, nor read by those that copy the page out. Rows are stored whole, because storing a part
// of one costs about as much as storing all of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry/rect.h"
#include "runtime/memory.h"

namespace veltrip {

class PendingFill {
 public:
  // Every pixel of `height` rows of `width` holds `pixel`, and none of it is stored.
  void Begin(std::span<const uint8_t> pixel, int width, int height);
  // Every pixel is stored.
  void End() { active_ = false; }
  bool IsActive() const { return active_; }

  // The value of the pixels that are not stored, which may change to another.
  std::span<const uint8_t> Value() const { return {value_row_.data(), pixel_bytes_}; }
  void ChangeValue(std::span<const uint8_t> pixel);
  bool IsStored(int y) const { return !active_ || stored_[y]; }

  // Stores the value in the rows of the area that hold it unstored; `rows` is the top row.
  void Store(uint8_t* rows, size_t stride, const GxIRect& area);
  void StoreAll(uint8_t* rows, size_t stride) { Store(rows, stride, {0, 0, width_, height()}); }
  // Row `y` as it reads: `row` itself where that is stored, else a row of the value.
  const uint8_t* Read(const uint8_t* row, int y) const {
    return IsStored(y) ? row : value_row_.data();
  }

 private:
  int height() const { return static_cast<int>(stored_.size()); }
  void FillValueRow(std::span<const uint8_t> pixel);
  void StoreRows(uint8_t* first, size_t stride, int count) const;

  bool active_ = false;
  bool uniform_ = false;  // all bytes of the value alike
  size_t pixel_bytes_ = 0;
  int width_ = 0;
  int unstored_ = 0;
  Buffer<uint8_t> value_row_;    // a row of the value
  std::vector<uint8_t> stored_;  // a truth for each row
};

}  // namespace veltrip
