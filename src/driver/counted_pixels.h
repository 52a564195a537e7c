// How the pixels that a request paints count toward the work of its page: as on the device up to a
// resolution, which a page cannot then outrun by being drawn finely, and as at that resolution
// above it, so that a printer's page is not cut short for its pixels alone.
#pragma once

#include <algorithm>

#include "driver/dv_caps.h"

namespace veltrip {

inline constexpr double kCountedDpi = 300;

// What a row of the device counts as, and a pixel.
inline double CountedRow(const DvCaps& caps) {
  return std::min(1.0, kCountedDpi / std::max(caps.ydpi, 1));
}
inline double CountedPixel(const DvCaps& caps) {
  return std::min(1.0, kCountedDpi / std::max(caps.xdpi, 1)) * CountedRow(caps);
}

}  // namespace veltrip
