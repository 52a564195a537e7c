/*
 * Wraps an image source so that its rows come out changed, either by editing the buffer after the
 * read or row by row through ConvertRow. The row-wise base splits the work: NextRow borrows a row
 * from the source and counts it, ConvertCurrentRow turns it into output, and ReadRows loops over
 * both. Two optional shortcuts, switched on by a subclass, reuse earlier results instead of
 * converting again. NextRow must have returned true before a row is converted.
 */
#include "image/row_filter.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "runtime/bytes.h"

namespace veltrip {

ImageInfo WithPixelFormat(const ImageInfo& info, int components, int bits_per_component) {
  ImageInfo changed = info;
  changed.NComponents = components;
  changed.BitsPerComponent = bits_per_component;
  changed.RowAlign = 0;
  return changed;
}

ImageSourceFilter::ImageSourceFilter(const Ref<ImageSource>& source)
    : ImageSourceFilter(source, source->GetInfo()) {}

ImageSourceFilter::ImageSourceFilter(const Ref<ImageSource>& source, const ImageInfo& info)
    : ImageSource(info), source_(source) {}

void ImageSourceFilter::RequireWholeBytes() const {
  if (source_->BitsPerComponent() % 8 != 0) ERR_Raise(Error::RangeCheck);
}

ImageSourceRow::ImageSourceRow(const Ref<ImageSource>& source)
    : ImageSourceRow(source, source->GetInfo()) {}

// The scratch row has the size of the source's rows, not of this filter's, because it receives
// them before conversion.
ImageSourceRow::ImageSourceRow(const Ref<ImageSource>& source, const ImageInfo& info)
    : ImageSourceFilter(source, info), scratch_(source->RowSize()) {}

void ImageSourceRow::ConvertPixelsAlone() {
  converts_pixels_alone_ = true;
  converted_plain_ = Buffer<uint8_t>::Uninitialized(RowSize());
}

void ImageSourceRow::RepeatEqualRows() {
  repeats_equal_rows_ = true;
  last_in_ = Buffer<uint8_t>::Uninitialized(source().RowSize());
  last_out_ = Buffer<uint8_t>::Uninitialized(RowSize());
}

bool ImageSourceRow::NextRow() {
  const uint8_t* row = nullptr;
  if (rows_taken_ < Height() && !ended_) {
    row = converts_pixels_alone_ ? source().BorrowRowPart(scratch_.data(), part_)
                                 : source().BorrowRow(scratch_.data());
  }
  if (!row) return false;
  source_row_ = row;
  // Counted before the conversion, so that RowIndex gives 0 during the first row.
  ++rows_taken_;
  return true;
}

void ImageSourceRow::ConvertCurrentRow(uint8_t* out) {
  if (repeats_equal_rows_) return ConvertOrRepeatRow(out);
  if (!converts_pixels_alone_ || !part_.plain) return ConvertRow(source_row_, out);
  // Matched by address, not by content: a plain row must keep its bytes for as long as its pointer
  // stays the same.
  if (converted_plain_source_ != part_.plain) {
    ConvertRow(part_.plain, converted_plain_.data());
    converted_plain_source_ = part_.plain;
  }
  // Pixels outside x0 to x1 are copied from the converted plain row. With 100 pixels of 3 bytes in
  // and 1 byte out, x0 = 20 and x1 = 50, this copies 20 bytes, converts 30 pixels from input byte
  // 60 on, then copies the last 50 bytes. The quotients hold only for pixels of whole bytes.
  const size_t in_pixel = source().RowSize() / static_cast<size_t>(Width());
  const size_t out_pixel = RowSize() / static_cast<size_t>(Width());
  const auto x0 = static_cast<size_t>(part_.x0), x1 = static_cast<size_t>(part_.x1);
  std::memcpy(out, converted_plain_.data(), x0 * out_pixel);
  if (x1 > x0)
    ConvertPixels(source_row_ + x0 * in_pixel, out + x0 * out_pixel, part_.x1 - part_.x0);
  std::memcpy(out + x1 * out_pixel, converted_plain_.data() + x1 * out_pixel,
              RowSize() - x1 * out_pixel);
}

void ImageSourceRow::ConvertOrRepeatRow(uint8_t* out) {
  const size_t in_size = last_in_.size();
  if (has_last_ && std::memcmp(source_row_, last_in_.data(), in_size) == 0) {
    std::memcpy(out, last_out_.data(), last_out_.size());
    return;
  }
  ConvertRow(source_row_, out);
  has_last_ = !ended_;  // a row that ended the image was left unfinished
  if (!has_last_) return;
  std::memcpy(last_in_.data(), source_row_, in_size);
  std::memcpy(last_out_.data(), out, last_out_.size());
}

int ImageSourceRow::ReadRows(uint8_t* rows, int count) {
  int done = 0;
  for (; done < count && NextRow(); ++done) {
    ConvertCurrentRow(rows + done * RowSize());
    // Leaves before `done` goes up, so the row whose conversion called EndRows is not counted as
    // delivered.
    if (ended_) break;
  }
  return done;
}

int ImageSourceRow::SkipRows(int count) {
  // Adds what the source really skipped, so RowIndex still counts from the top of the image. A row
  // kept for repeating stays usable, as it is compared by content.
  const int done = source().SkipRows(std::min(count, Height() - rows_taken_));
  rows_taken_ += done;
  return done;
}

int ImageSourceNot::ReadRows(uint8_t* rows, int count) {
  const int done = source().ReadRows(rows, count);
  // Covers just the rows that were delivered; bits that pad a row are flipped with the rest.
  for (uint8_t& byte : std::span(rows, done * RowSize())) byte = static_cast<uint8_t>(~byte);
  return done;
}

int ImageByteSwap::ReadRows(uint8_t* rows, int count) {
  const int done = source().ReadRows(rows, count);
  SwapBytePairs({rows, done * RowSize()});
  return done;
}

ImageGammaConverter::ImageGammaConverter(const Ref<ImageSource>& source,
                                         std::span<const SampleTable> tables, bool invert)
    : ImageSourceRow(source), tables_(NComponents()) {
  RequireWholeBytes();
  const uint8_t flip = invert ? UINT8_MAX : 0;
  for (size_t k = 0; k < tables_.size(); ++k) {
    std::iota(tables_[k].begin(), tables_[k].end(), 0);
    if (k >= tables.size()) continue;
    // Each entry still holds its own index here. With `invert`, entry 10 looks up 245, and a
    // result of 200 is stored as 55.
    for (uint8_t& value : tables_[k]) value = tables[k][value ^ flip] ^ flip;
  }
}

void ImageGammaConverter::ConvertRow(const uint8_t* in, uint8_t* out) {
  const size_t bytes = BitsPerComponent() / 8;
  const uint8_t* const end = in + RowSize();
  while (in < end) {
    for (const SampleTable& table : tables_) {
      // A 16-bit sample gets the result in both bytes, so 0x80 becomes 0x8080 and full scale stays
      // full scale; with 8 bits both targets are the same byte.
      out[0] = out[bytes - 1] = table[*in];
      in += bytes;
      out += bytes;
    }
  }
}

ImageCallbackConverter::ImageCallbackConverter(const Ref<ImageSource>& source, int components,
                                               Callback callback)
    : ImageSourceRow(source,
                     WithPixelFormat(source->GetInfo(), components, source->BitsPerComponent())),
      callback_(std::move(callback)) {
  RequireWholeBytes();
}

void ImageCallbackConverter::ConvertRow(const uint8_t* in, uint8_t* out) {
  callback_(GetInfo(), in, out, RowIndex());
}

}  // namespace veltrip
