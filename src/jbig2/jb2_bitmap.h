// The bitmap of the JBIG2 decoder: packed rows, most significant bit first, 1 for black.
// The bits that pad a row are always 0, which the decoding of regions relies on.
#pragma once

#include <cstdint>

#include "jbig2/jb2_limits.h"
#include "runtime/memory.h"

namespace veltrip {

enum class Jb2Operator : uint8_t { kOr, kAnd, kXor, kXnor, kReplace };

// The size of a bitmap, known to be within the decoder's limits.
class Jb2Size {
 public:
  static constexpr int kMaxSide = 65536;

  Jb2Size() = default;
  // Raises a range error for a side below 0 or above kMaxSide, and for too many bytes.
  Jb2Size(int64_t width, int64_t height);

  int width() const { return width_; }
  int height() const { return height_; }
  size_t stride() const { return (static_cast<size_t>(width_) + 7) / 8; }

 private:
  int width_ = 0;
  int height_ = 0;
};

class Jb2Bitmap : public Jb2Size {
 public:
  Jb2Bitmap() = default;
  Jb2Bitmap(Jb2Size size, Jb2Budget& budget, bool black = false);

  // Not of a bitmap whose white edges were dropped.
  uint8_t* Row(int y) { return data_.data() + y * stride(); }
  const uint8_t* Row(int y) const {
    const auto held = static_cast<uint32_t>(y - first_held_row_);
    return held < static_cast<uint32_t>(held_rows_) ? data_.data() + held * stride() : kWhiteRow;
  }
  // 0 outside the bitmap.
  uint32_t Pixel(int64_t x, int64_t y) const {
    if (x < 0 || x >= width() || y < 0 || y >= height()) return 0;
    return (Row(static_cast<int>(y))[x / 8] >> (7 - x % 8)) & 1;
  }
  void SetBlack(int x, int y) { Row(y)[x / 8] |= 0x80 >> (x % 8); }
  // After a row has been written in whole bytes.
  void ClearPadding(int y);

  // Combines the source, with its top left pixel at (x, y), into what it meets of this bitmap.
  // An unknown operator changes nothing. `inverse`: this bitmap holds the inverse of its pixels.
  void Compose(const Jb2Bitmap& source, int64_t x, int64_t y, Jb2Operator op, Jb2Budget& budget,
               bool inverse = false);
  // A copy of a part, which is white where it reaches outside.
  Jb2Bitmap Extract(int64_t x, int64_t y, Jb2Size size, Jb2Budget& budget,
                    bool inverse = false) const;
  // Adds rows, if it has fewer. Not after DropWhiteEdges.
  void GrowTo(int64_t height, bool black, Jb2Budget& budget);
  // Stops holding the white rows above and below those that hold black, which read as white from
  // then on; the bitmap is only to be read afterwards, as a symbol is. Answers the bytes it holds.
  size_t DropWhiteEdges();

 private:
  static const uint8_t kWhiteRow[];

  Buffer<uint8_t> data_;
  int first_held_row_ = 0;
  int held_rows_ = 0;
};

}  // namespace veltrip
