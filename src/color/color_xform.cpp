/*
 * Adapts rows of 16-bit bytes and colours in floating point to the one method that subclasses
 * supply for 16-bit samples, TransformSamples16. Both paths go through fixed local buffers and
 * allocate nothing themselves.
 */
#include "color/color_xform.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "color/color_profile.h"
#include "color/samples.h"

namespace veltrip {
namespace {

// Swaps the bytes only if the order is not the machine's own: 0x1234 becomes 0x3412.
void MatchByteOrder(std::span<uint16_t> samples, SampleOrder order) {
  constexpr SampleOrder kForeign = std::endian::native == std::endian::big
                                       ? SampleOrder::kLittleEndian
                                       : SampleOrder::kBigEndian;
  if (order != kForeign) return;
  for (uint16_t& sample : samples) sample = static_cast<uint16_t>(sample << 8 | sample >> 8);
}

}  // namespace

PixelLayout PixelLayout::Of(const ColorProfile& profile) {
  return {profile.GetModel(), profile.GetNComponents()};
}

ColorXform::ColorXform(PixelLayout in, PixelLayout out, RenderingIntent intent)
    : in_(in), out_(out), intent_(intent) {
  // The fixed buffers below rely on this limit.
  for (const int n_components : {in.n_components, out.n_components}) {
    if (n_components < 1 || n_components > kMaxColorComponents) ERR_Raise(Error::RangeCheck);
  }
}

void ColorXform::TransformRow16(const uint8_t* in, SampleOrder in_order, uint8_t* out,
                                SampleOrder out_order, int count) {
  Chunk<uint16_t> source;
  Chunk<uint16_t> result;
  // Chunks are sized by the wider of the two layouts, so that both buffers can hold n pixels.
  ForEachChunk(count, std::max(in_.n_components, out_.n_components), [&](size_t first, int n) {
    const auto read = std::span(source).first(static_cast<size_t>(n) * in_.n_components);
    const auto written = std::span(result).first(static_cast<size_t>(n) * out_.n_components);
    // Copying bytes avoids any demand on the alignment of the caller's rows.
    std::memcpy(read.data(), in + first * in_.n_components * sizeof(uint16_t), read.size_bytes());
    MatchByteOrder(read, in_order);
    TransformSamples16(read.data(), written.data(), n);
    MatchByteOrder(written, out_order);
    std::memcpy(out + first * out_.n_components * sizeof(uint16_t), written.data(),
                written.size_bytes());
  });
}

// Colours are rounded to 16 bits on the way in, so results have that precision at best.
void ColorXform::TransformColors(const double* in, double* out, int count) {
  std::array<uint16_t, kMaxColorComponents> source;
  std::array<uint16_t, kMaxColorComponents> result;
  for (int i = 0; i < count; ++i, in += in_.n_components) {
    std::transform(in, in + in_.n_components, source.begin(), RoundToSample<uint16_t>);
    TransformSamples16(source.data(), result.data(), 1);
    // The returned end position becomes the start of the next colour.
    out = std::transform(result.begin(), result.begin() + out_.n_components, out,
                         SampleToUnit<uint16_t>);
  }
}

}  // namespace veltrip
