// The rows of an image as a sampler reads them. An image that is drawn upright passes through a
// window of a few rows and is never held whole.
#pragma once

#include "image/image.h"
#include "raster/agg/pixel.h"
#include "runtime/memory.h"

namespace veltrip {

// Samples are bytes or 16-bit words in the machine's order; a bit becomes a byte of 0 or 255.
class ImageRows {
 public:
  // Samplers may read this many bytes past the end of a row.
  static constexpr size_t kSlack = 16;

  // Rows that the source does not deliver consist of the byte `padding`.
  ImageRows(Ref<ImageSource> source, uint8_t padding);
  // Over pixels in memory, whose rows need no slack when a pixel has other than three bytes.
  ImageRows(const RasterView& pixels, size_t value_bytes);

  // Says, before the first row is asked for, how many of the latest rows must stay readable.
  void Keep(int rows);

  const uint8_t* Row(int y) {
    if (y >= next_) ReadThrough(y);
    return data_ + (capacity_ == height_ ? y : y % capacity_) * stride_;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  int values() const { return values_; }
  bool IsWide() const { return value_bytes_ > 1; }
  size_t PixelBytes() const { return values_ * value_bytes_; }

 private:
  void ReadThrough(int y);
  void ReadRow(uint8_t* row);

  Ref<ImageSource> source_;
  uint8_t padding_ = 0;
  bool exhausted_ = false;
  int width_ = 0;
  int height_ = 0;
  int values_ = 0;
  size_t value_bytes_ = 0;
  size_t stride_ = 0;
  int capacity_ = 0;
  int next_ = 0;  // the first row not yet read
  uint8_t* data_ = nullptr;
  Buffer<uint8_t> storage_;
  Buffer<uint8_t> bits_;  // one packed row of a 1-bit image
};

}  // namespace veltrip
