// Vector loops for pixels of four 8-bit colorants and alpha, a pixel at a time. Each gives exactly
// the values of the plain loop that it stands in for.
#pragma once

#include "raster/agg/span_kernels.h"

namespace veltrip {

// What follows is only for such formats.
constexpr bool UsesCmykaKernels(const PixelFormat& format) {
  return kHasVectorKernels && format.channels == 4 && !format.IsWide() && format.subtractive;
}

extern const SpanKernels kCmykaKernels;

}  // namespace veltrip
