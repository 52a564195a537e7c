// The filters that cut an image to a part of it and bring it to another size, a row at a time.
// None of them reads source rows that it does not need.
#pragma once

#include <optional>

#include "geometry/rect.h"
#include "image/area_averager.h"
#include "image/row_filter.h"

namespace veltrip {

class CropImageSource final : public ImageSourceFilter {
  GCO_CLASS(CropImageSource, ImageSourceFilter);

 public:
  // The area is clamped to the source. Null when nothing is left, or when its left edge falls
  // inside a byte. The mask is not cropped.
  static Ref<CropImageSource> New(const Ref<ImageSource>& source, const GxIRect& area);
  CropImageSource(const Ref<ImageSource>& source, const GxIRect& area);

  int ReadRows(uint8_t* rows, int count) override;
  int SkipRows(int count) override;

 private:
  bool SkipRowsAbove();

  Buffer<uint8_t> source_row_;
  size_t column_offset_ = 0;
  int rows_above_ = 0;
  int rows_left_ = 0;
};

// What the two resampling sources share. When the source ends early, they end with the last row
// that it could make whole. The mask is not resampled.
class ResamplingSource : public ImageSourceFilter {
  GCO_CLASS(ResamplingSource, ImageSourceFilter);

 public:
  int ReadRows(uint8_t* rows, int count) final;
  int SkipRows(int count) final;

 protected:
  ResamplingSource(const Ref<ImageSource>& source, int width, int height);
  // With another pixel format, which `info` gives.
  ResamplingSource(const Ref<ImageSource>& source, const ImageInfo& info);

  virtual void MakeRow(int index, uint8_t* out) = 0;
  // The source row that a row is made from, unless there are several.
  virtual std::optional<int> SoleSourceRow(int index) const = 0;
  // The index never goes down from one call to the next. Null beyond the data, where the row
  // being made is left out, so that making it can stop.
  const uint8_t* SourceRow(int index);

 private:
  void MakeOrRepeatRow(int index, uint8_t* out);

  Buffer<uint8_t> source_row_;
  int rows_taken_ = 0;
  int rows_made_ = 0;
  bool exhausted_ = false;
  // Rows that come from the same one source row are equal, so the latest such row is kept.
  std::optional<int> kept_source_row_;
  Buffer<uint8_t> kept_row_;
};

// Resamples 8- and 16-bit (big-endian) rows by averaging areas.
class SizeImageSource final : public ResamplingSource {
  GCO_CLASS(SizeImageSource, ResamplingSource);

 public:
  // For any depth: a MonoSizer for samples that are not whole bytes, the source itself for its own
  // size.
  static Ref<ImageSource> New(const Ref<ImageSource>& source, int width, int height);
  SizeImageSource(const Ref<ImageSource>& source, int width, int height);

 private:
  void MakeRow(int index, uint8_t* out) override;
  std::optional<int> SoleSourceRow(int index) const override;

  AreaAverager averager_;
};

// Resamples pixels of any depth by taking the nearest one.
class MonoSizer final : public ResamplingSource {
  GCO_CLASS(MonoSizer, ResamplingSource);

 public:
  MonoSizer(const Ref<ImageSource>& source, int width, int height);

 private:
  void MakeRow(int index, uint8_t* out) override;
  std::optional<int> SoleSourceRow(int index) const override;

  Buffer<uint32_t> source_columns_;
};

// Resamples one-bit samples of one component by averaging areas, into bytes that hold the share
// of set bits under each pixel: 0 where all are clear, 255 where all are set. The decode array
// stays, since it maps these levels as it mapped the bits.
class BitLevelSizer final : public ResamplingSource {
  GCO_CLASS(BitLevelSizer, ResamplingSource);

 public:
  BitLevelSizer(const Ref<ImageSource>& source, int width, int height);

 private:
  void MakeRow(int index, uint8_t* out) override;
  std::optional<int> SoleSourceRow(int index) const override;

  AreaAverager averager_;
  Buffer<uint8_t> levels_;  // of a source row, one byte for each bit
};

// Takes rows as `info` describes them and writes them, averaged to its size, to another target.
class SizeImageTarget final : public ImageTarget {
  GCO_CLASS(SizeImageTarget, ImageTarget);

 public:
  SizeImageTarget(const ImageInfo& info, Ref<ImageTarget> target);

  int WriteRows(const uint8_t* rows, int count) override;

 private:
  Ref<ImageTarget> target_;
  AreaAverager averager_;
  Buffer<uint8_t> sized_row_;
  int rows_taken_ = 0;
  int rows_made_ = 0;
};

}  // namespace veltrip
