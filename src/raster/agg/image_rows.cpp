/*
 * Serves image rows from a ring buffer filled in order from a source, or straight from pixels in
 * memory. Keep sizes the ring and must come before the first Row when there is a source. Reading
 * only moves forward, and row y sits in slot y modulo the capacity, so a row that has left the
 * window cannot be had again.
 */
#include "raster/agg/image_rows.h"

#include <algorithm>
#include <cstring>

#include "image/packed_samples.h"
#include "runtime/numeric.h"

namespace veltrip {

ImageRows::ImageRows(Ref<ImageSource> source, uint8_t padding)
    : source_(std::move(source)),
      padding_(padding),
      width_(source_->Width()),
      height_(source_->Height()),
      values_(source_->NComponents()),
      value_bytes_(source_->BitsPerComponent() > 8 ? 2 : 1),
      stride_(width_ * PixelBytes() + kSlack) {
  if (source_->BitsPerComponent() == 1) bits_ = Buffer<uint8_t>(source_->RowSize());
}

// With next_ and capacity_ at the full height, Row neither reads nor wraps.
ImageRows::ImageRows(const RasterView& pixels, size_t value_bytes)
    : width_(pixels.box.Width()),
      height_(pixels.box.Height()),
      values_(static_cast<int>(pixels.pixel_bytes / value_bytes)),
      value_bytes_(value_bytes),
      stride_(pixels.stride),
      capacity_(height_),
      next_(height_),
      data_(pixels.data) {}

void ImageRows::Keep(int rows) {
  if (!source_) return;
  capacity_ = std::min(rows, height_);
  storage_ = Buffer<uint8_t>(CheckedMul<size_t>(stride_, capacity_));
  data_ = storage_.data();
}

void ImageRows::ReadThrough(int y) {
  // Rows that would leave the window at once are skipped unread: with 3 rows kept, next_ at 4 and
  // y at 10, rows 4 to 7 are skipped and 8 to 10 read.
  const int unwanted = y + 1 - capacity_ - next_;
  if (unwanted > 0) {
    exhausted_ = exhausted_ || source_->SkipRows(unwanted) < unwanted;
    next_ += unwanted;
  }
  for (; next_ <= y; ++next_) ReadRow(data_ + (next_ % capacity_) * stride_);
}

void ImageRows::ReadRow(uint8_t* row) {
  uint8_t* const packed = bits_.empty() ? row : bits_.data();
  // Once a read or skip falls short, the source is not asked again, and this row and those after
  // it are padding.
  exhausted_ = exhausted_ || source_->ReadRows(packed, 1) != 1;
  if (exhausted_) std::memset(packed, padding_, source_->RowSize());
  // Whole bytes are expanded, so the last may write past the image's width, into the row's slack.
  for (const uint8_t byte : bits_) {
    std::memcpy(row, &kExpandedBytes[byte], sizeof(ExpandedByte));
    row += sizeof(ExpandedByte);
  }
}

}  // namespace veltrip
