/*
 * Averages source pixels in fixed point, in two passes. The constructor tabulates the column
 * weights once; Accumulate then adds weighted source rows into running sums, and Emit folds the
 * sums across columns into one output row. Before Emit, the caller passes the source rows from
 * FirstCovered to LastCovered of that output row, and a source row that straddles two output rows
 * goes to both.
 */
#include "image/area_averager.h"

#include <algorithm>

#include "image/packed_samples.h"
#include "runtime/error.h"

namespace veltrip {

// Takes the difference of two running totals, so rounding cancels out over an output pixel. With 3
// source and 2 output pixels, output 0 gets 43690 from source 0 and 65536 - 43690 = 21846 from
// source 1.
uint32_t ResamplingAxis::Weight(int64_t output, int64_t source) const {
  const auto weight_before = [&](int64_t pixel) {
    const int64_t covered = pixel * output_size - output * source_size;
    return (std::clamp<int64_t>(covered, 0, source_size) << kWeightBits) / source_size;
  };
  return static_cast<uint32_t>(weight_before(source + 1) - weight_before(source));
}

AreaAverager::AreaAverager(const ImageInfo& source, int width, int height)
    : rows_{source.Height, height},
      components_(source.NComponents),
      wide_(source.BitsPerComponent == 16) {
  if ((!wide_ && source.BitsPerComponent != 8) ||
      std::min({source.Width, source.Height, width, height}) <= 0) {
    ERR_Raise(Error::RangeCheck);
  }
  sums_ = Buffer<uint32_t>(static_cast<size_t>(source.Width) * components_);
  footprints_ = Buffer<Footprint>(width);
  // Neighbouring footprints share at most one source pixel, so their lengths add up to less than
  // the two widths together.
  weights_ = Buffer<uint32_t>(static_cast<size_t>(source.Width) + width);

  const ResamplingAxis columns = {source.Width, width};
  uint32_t* weight = weights_.data();
  for (int x = 0; x < width; ++x) {
    const int first = columns.FirstCovered(x);
    const int last = columns.LastCovered(x);
    footprints_[x] = {static_cast<uint32_t>(first), static_cast<uint32_t>(last - first + 1)};
    for (int column = first; column <= last; ++column) *weight++ = columns.Weight(x, column);
  }
}

void AreaAverager::Accumulate(int output_row, int source_row, const uint8_t* __restrict samples) {
  uint32_t* __restrict sums = sums_.data();
  const size_t count = sums_.size();
  if (source_row == rows_.FirstCovered(output_row)) std::fill_n(sums, count, 0);
  // The weights of an output row add up to 65536, so even 16-bit samples reach at most 65536 *
  // 65535, which still fits 32 bits.
  const uint32_t weight = rows_.Weight(output_row, source_row);
  if (wide_) {
    for (size_t i = 0; i < count; ++i) sums[i] += weight * LoadSample<2>(samples + 2 * i);
  } else {
    for (size_t i = 0; i < count; ++i) sums[i] += weight * samples[i];
  }
}

// kFixedComponents is 0 where the count is only known at run time.
template <int kBytes, int kFixedComponents>
void AreaAverager::EmitSamples(uint8_t* __restrict out) const {
  constexpr int kRoom = kFixedComponents != 0 ? kFixedComponents : kImageMaxComponents;
  const size_t components = kFixedComponents != 0 ? kFixedComponents : components_;
  const uint32_t* weight = weights_.data();
  for (const Footprint footprint : footprints_) {
    uint64_t totals[kRoom] = {};
    const uint32_t* sums = sums_.data() + footprint.first * components;
    for (uint32_t i = 0; i < footprint.count; ++i, ++weight) {
#pragma GCC unroll 4
      for (size_t k = 0; k < components; ++k) totals[k] += uint64_t{*weight} * *sums++;
    }
#pragma GCC unroll 4
    for (size_t k = 0; k < components; ++k, out += kBytes) {
      // Row and column weights each scaled the value by 1 << 16, so the shift by 32 removes both
      // and drops the fraction.
      StoreSample<kBytes>(out, static_cast<uint32_t>(totals[k] >> 2 * ResamplingAxis::kWeightBits));
    }
  }
}

void AreaAverager::Emit(uint8_t* out) const {
  if (wide_) return EmitSamples<2, 0>(out);
  switch (components_) {
    case 1:
      return EmitSamples<1, 1>(out);
    case 3:
      return EmitSamples<1, 3>(out);
    case 4:
      return EmitSamples<1, 4>(out);
    default:
      return EmitSamples<1, 0>(out);
  }
}

}  // namespace veltrip
