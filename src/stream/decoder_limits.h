// What one image's decoder may hold while it decodes: what a page may hold in all, less its raster
// and what else the page keeps. A decoder that would hold more refuses the image.
#pragma once

#include <cstddef>

namespace veltrip {

inline constexpr size_t kMaxDecoderBytes = size_t{96} << 20;

}  // namespace veltrip
