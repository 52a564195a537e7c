// The prediction stages that may follow LZW or Flate: rows stored as differences from their
// neighbours. They work a row at a time, and complete a row that is cut short with zeros.
#pragma once

#include "runtime/memory.h"
#include "stream/ffs_filter.h"

namespace veltrip {

struct PredictorLayout {
  // Raises RangeCheck when a row would be empty or absurdly long.
  size_t RowBytes() const;

  int columns = 1;
  int colors = 1;
  int bits_per_component = 8;
};

// Stacks the filter for a /Predictor value on `file`: none up to 1, TIFF for 2, PNG from 10 on.
// Null for any other value, and for a depth or direction that the TIFF predictor does not have.
Ref<FFs> FFS_OpenPredictor(Ref<FFs> file, int predictor, const PredictorLayout& layout,
                           StreamMode mode = FFS_READ);

// Each row starts with its PNG filter type; an unknown one is a DataError. The encoder uses Paeth.
class FFsPngPre final : public FFswEOD {
  GCO_CLASS(FFsPngPre, FFswEOD);

 public:
  static Ref<FFsPngPre> Open(Ref<FFs> file, const PredictorLayout& layout, StreamMode mode);

  // An unfinished row waits for the rest of its bytes, or for Close.
  void FlushBuffer() override;

 private:
  FFsPngPre(Ref<FFs> file, const PredictorLayout& layout, StreamMode mode);

  int Fill() override;
  int FillBatch();
  void WriteTrailer() override;

  size_t pixel_bytes_ = 0;
  size_t row_bytes_ = 0;
  // Both start with a pixel of zeros, which spares the first pixel a case of its own.
  veltrip::Buffer<uint8_t> row_;
  veltrip::Buffer<uint8_t> above_;
  veltrip::Buffer<uint8_t> encoded_;  // a batch of short rows as read, each after its filter type
  bool bad_row_next_ = false;
};

// TIFF predictor 2: each sample is the difference from the one to its left. It only decodes.
class FFsTiffP2 final : public FFswEOD {
  GCO_CLASS(FFsTiffP2, FFswEOD);

 public:
  // Null unless it is to decode samples that have 1, 2, 4, 8 or 16 bits.
  static Ref<FFsTiffP2> Open(Ref<FFs> file, const PredictorLayout& layout, StreamMode mode);

 private:
  FFsTiffP2(Ref<FFs> file, const PredictorLayout& layout);

  int Fill() override;

  PredictorLayout layout_;
};

}  // namespace veltrip
