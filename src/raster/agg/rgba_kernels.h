// Vector loops for pixels of three 8-bit channels and alpha. Each gives exactly the values of the
// plain loop that it stands in for.
#pragma once

#include "raster/agg/span_kernels.h"

namespace veltrip {

// What follows is only for such formats.
constexpr bool UsesRgbaKernels(const PixelFormat& format) {
  return kHasVectorKernels && format.channels == 3 && !format.IsWide() && !format.subtractive;
}

extern const SpanKernels kRgbaKernels;

// The functions below work in blocks of four or eight pixels, and answer how many pixels they
// have done.

// Gives opaque pixels the colours of `rgb`, three bytes each.
int OpaqueFromRgb(const uint8_t* rgb, int count, uint8_t* rgba);
int RgbaLuminosities(const uint8_t* pixels, int count, uint8_t* out);
// Notes the alpha of each pixel, then puts the backdrop under it; and the reverse.
int AddRgbaBackdrop(uint8_t* pixels, const uint8_t* backdrop, uint8_t* alphas, int count);
int RemoveRgbaBackdrop(uint8_t* pixels, const uint8_t* backdrop, const uint8_t* alphas, int count);
// Unites the alphas of the source with those of a group.
int UniteRgbaAlphas(uint8_t* alphas, const SourceSpan& source, int count);

// A stretch of a gradient: each value of pixel i is `first + step * i`, held between two limits.
struct ColorRamp {
  std::array<float, kMaxPixelValues> first{};
  std::array<float, kMaxPixelValues> step{};
  std::array<float, kMaxPixelValues> low{};
  std::array<float, kMaxPixelValues> high{};
};

// For an opaque ramp, from its pixel `start` on. Each pixel's threshold, in 1/256, is added to its
// values before they are truncated.
int ShadeRgba(const ColorRamp& ramp, int start, const uint8_t* thresholds, int count,
              uint8_t* pixels);

}  // namespace veltrip
