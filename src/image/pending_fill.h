// A value that every pixel of a raster holds before it is stored, and which pixels are stored
// already. A page erased this way costs nothing to erase, and pixels that nothing paints are never
// written, nor read by those that copy the page out. Each row keeps one stretch of stored pixels,
// which grows to take in each area that is stored, so that the margins of a page of text stay
// unstored.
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
  // The stored pixels of a row, from x0 up to x1; empty where none are.
  struct Stretch {
    int x0 = 0;
    int x1 = 0;

    bool IsEmpty() const { return x1 <= x0; }
  };

  // Every pixel of `height` rows of `width` holds `pixel`, and none of it is stored.
  void Begin(std::span<const uint8_t> pixel, int width, int height);
  // Every pixel is stored.
  void End() { active_ = false; }
  bool IsActive() const { return active_; }

  // The value of the pixels that are not stored, which may change to another.
  std::span<const uint8_t> Value() const { return {value_row_.data(), pixel_bytes_}; }
  // A whole row of the value.
  const uint8_t* ValueRow() const { return value_row_.data(); }
  void ChangeValue(std::span<const uint8_t> pixel);
  // Of an active fill.
  Stretch StoredPart(int y) const { return stored_[y]; }
  bool IsStored(int y) const { return !active_ || stored_[y].x1 - stored_[y].x0 == width_; }

  // Stores the value in the pixels of the area that hold it unstored; `rows` is the top row.
  void Store(uint8_t* rows, size_t stride, const GxIRect& area);
  void StoreAll(uint8_t* rows, size_t stride) { Store(rows, stride, {0, 0, width_, height()}); }
  // Counts the pixels of the area as stored without storing the value there, for a caller that
  // stores every one of them itself before anything reads them; the others that a row's stored
  // pixels then take in are given the value.
  void Claim(uint8_t* rows, size_t stride, const GxIRect& area);
  // Row `y` as it reads: `row` itself where that is stored, a row of the value where none of it
  // is, and otherwise the two put together in `scratch`.
  const uint8_t* Read(const uint8_t* row, int y, uint8_t* scratch) const;

 private:
  static constexpr int kGrain = 128;  // pixels

  int height() const { return static_cast<int>(stored_.size()); }
  void FillValueRow(std::span<const uint8_t> pixel);
  // Stores the value from pixel x0 up to x1 of `count` rows from `first`.
  void StorePixels(uint8_t* first, size_t stride, int count, int x0, int x1) const;
  // Counts the area as stored, and stores the value in the pixels that this takes in, but in
  // those of the area itself where they are `claimed`.
  void Cover(uint8_t* rows, size_t stride, const GxIRect& area, bool claimed);

  bool active_ = false;
  bool uniform_ = false;  // all bytes of the value alike
  size_t pixel_bytes_ = 0;
  int width_ = 0;
  int unstored_ = 0;             // rows not stored whole
  Buffer<uint8_t> value_row_;    // a row of the value
  std::vector<Stretch> stored_;  // for each row
};

}  // namespace veltrip
