// The two bases of the sources that wrap another source, and the filters that change samples
// without knowing what they mean. A filter's description starts as a copy of its source's.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>

#include "image/image.h"
#include "runtime/memory.h"

namespace veltrip {

// `info` with packed rows of another pixel format.
ImageInfo WithPixelFormat(const ImageInfo& info, int components, int bits_per_component);

// By itself, passes the rows on untouched.
class ImageSourceFilter : public ImageSource {
  GCO_CLASS(ImageSourceFilter, ImageSource);

 public:
  explicit ImageSourceFilter(const Ref<ImageSource>& source);
  ImageSourceFilter(const Ref<ImageSource>& source, const ImageInfo& info);

  int ReadRows(uint8_t* rows, int count) override { return source_->ReadRows(rows, count); }
  int SkipRows(int count) override { return source_->SkipRows(count); }

 protected:
  ImageSource& source() const { return *source_; }
  // Raises RangeCheck unless the source has 8 or 16 bits per component.
  void RequireWholeBytes() const;

 private:
  Ref<ImageSource> source_;
};

// Makes each of its rows from one row of the source.
class ImageSourceRow : public ImageSourceFilter {
  GCO_CLASS(ImageSourceRow, ImageSourceFilter);

 public:
  int ReadRows(uint8_t* rows, int count) final;
  int SkipRows(int count) override;
  // The two halves of reading a row: taking the source's next, and converting it.
  bool NextRow();
  void ConvertCurrentRow(uint8_t* out);

 protected:
  explicit ImageSourceRow(const Ref<ImageSource>& source);
  ImageSourceRow(const Ref<ImageSource>& source, const ImageInfo& info);

  virtual void ConvertRow(const uint8_t* in, uint8_t* out) = 0;
  // Of the row being converted.
  int RowIndex() const { return rows_taken_ - 1; }
  // Called by ConvertRow, ends the image before the row being converted.
  void EndRows() { ended_ = true; }
  // For a filter that makes each pixel from the source's pixel alone, which ConvertPixels does.
  void ConvertPixelsAlone();
  virtual void ConvertPixels(const uint8_t* /*in*/, uint8_t* /*out*/, int /*count*/) {}
  // For a filter that makes each row from the source's row alone, and costs more than comparing
  // it: a row equal to the last one converted becomes what that one became.
  void RepeatEqualRows();

 private:
  // Converts the current row, or copies what the last one became if they are equal.
  void ConvertOrRepeatRow(uint8_t* out);

  bool converts_pixels_alone_ = false;
  bool repeats_equal_rows_ = false;
  bool has_last_ = false;
  Buffer<uint8_t> last_in_;  // the last row converted, and what it became
  Buffer<uint8_t> last_out_;
  Buffer<uint8_t> scratch_;
  const uint8_t* source_row_ = scratch_.data();
  RowPart part_;
  const uint8_t* converted_plain_source_ = nullptr;
  Buffer<uint8_t> converted_plain_;  // what that row becomes
  int rows_taken_ = 0;
  bool ended_ = false;
};

// Inverts every bit.
class ImageSourceNot final : public ImageSourceFilter {
  GCO_CLASS(ImageSourceNot, ImageSourceFilter);

 public:
  using ImageSourceFilter::ImageSourceFilter;
  int ReadRows(uint8_t* rows, int count) override;
};

// Exchanges the two bytes of every 16-bit sample.
class ImageByteSwap final : public ImageSourceFilter {
  GCO_CLASS(ImageByteSwap, ImageSourceFilter);

 public:
  using ImageSourceFilter::ImageSourceFilter;
  int ReadRows(uint8_t* rows, int count) override;
};

using SampleTable = std::array<uint8_t, 256>;

// Sends component k through table k; components without a table pass. Of a 16-bit (big-endian)
// sample only the high byte is looked up. With `invert` the tables apply to the complements.
class ImageGammaConverter final : public ImageSourceRow {
  GCO_CLASS(ImageGammaConverter, ImageSourceRow);

 public:
  ImageGammaConverter(const Ref<ImageSource>& source, std::span<const SampleTable> tables,
                      bool invert);

 private:
  void ConvertRow(const uint8_t* in, uint8_t* out) override;

  std::vector<SampleTable> tables_;
};

// Leaves the conversion of each row, to `components` samples of the same depth, to the caller.
class ImageCallbackConverter final : public ImageSourceRow {
  GCO_CLASS(ImageCallbackConverter, ImageSourceRow);

 public:
  using Callback =
      std::function<void(const ImageInfo& out_info, const uint8_t* in, uint8_t* out, int row)>;

  ImageCallbackConverter(const Ref<ImageSource>& source, int components, Callback callback);

 private:
  void ConvertRow(const uint8_t* in, uint8_t* out) override;

  Callback callback_;
};

}  // namespace veltrip
