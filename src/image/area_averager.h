// The arithmetic of resampling by area: each output pixel is the mean of the source pixels it
// covers, weighted by how much of each it covers. Rows are summed first, then columns.
#pragma once

#include <cstdint>

#include "runtime/memory.h"
#include "veltrip/image.h"

namespace veltrip {

// How the pixels of one axis of the output lie over those of the source.
struct ResamplingAxis {
  static constexpr int kWeightBits = 16;

  int64_t source_size = 1;
  int64_t output_size = 1;

  int FirstCovered(int64_t output) const {
    return static_cast<int>(output * source_size / output_size);
  }
  int LastCovered(int64_t output) const {
    return static_cast<int>(((output + 1) * source_size - 1) / output_size);
  }
  // The weights of an output pixel add up to exactly 1 << kWeightBits.
  uint32_t Weight(int64_t output, int64_t source) const;
};

class AreaAverager {
 public:
  // Raises RangeCheck unless the samples have 8 or 16 bits and no size is zero.
  AreaAverager(const ImageInfo& source, int width, int height);

  const ResamplingAxis& Rows() const { return rows_; }
  // Takes each source row that the output row covers, in order.
  void Accumulate(int output_row, int source_row, const uint8_t* samples);
  void Emit(uint8_t* out) const;

 private:
  template <int kBytes, int kFixedComponents>
  void EmitSamples(uint8_t* out) const;

  struct Footprint {
    uint32_t first = 0;
    uint32_t count = 0;
  };

  ResamplingAxis rows_;
  int components_ = 0;
  bool wide_ = false;
  Buffer<uint32_t> sums_;  // one for each sample of a source row
  Buffer<Footprint> footprints_;
  Buffer<uint32_t> weights_;  // of all footprints, one after another
};

}  // namespace veltrip
