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

ImageSourceRow::ImageSourceRow(const Ref<ImageSource>& source, const ImageInfo& info)
    : ImageSourceFilter(source, info), scratch_(source->RowSize()) {}

bool ImageSourceRow::NextRow() {
  const uint8_t* row = rows_taken_ < Height() ? source().BorrowRow(scratch_.data()) : nullptr;
  if (!row) return false;
  source_row_ = row;
  ++rows_taken_;
  return true;
}

int ImageSourceRow::ReadRows(uint8_t* rows, int count) {
  int done = 0;
  for (; done < count && NextRow(); ++done) {
    uint8_t* const row = rows + done * RowSize();
    if (done > 0 && LastRowRepeats()) {
      std::memcpy(row, row - RowSize(), RowSize());
    } else {
      ConvertCurrentRow(row);
    }
  }
  return done;
}

int ImageSourceRow::SkipRows(int count) {
  const int done = source().SkipRows(std::min(count, Height() - rows_taken_));
  rows_taken_ += done;
  return done;
}

int ImageSourceNot::ReadRows(uint8_t* rows, int count) {
  const int done = source().ReadRows(rows, count);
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
    for (uint8_t& value : tables_[k]) value = tables[k][value ^ flip] ^ flip;
  }
}

void ImageGammaConverter::ConvertRow(const uint8_t* in, uint8_t* out) {
  const size_t bytes = BitsPerComponent() / 8;
  const uint8_t* const end = in + RowSize();
  while (in < end) {
    for (const SampleTable& table : tables_) {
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
