// Halftone regions (T.88 6.6): a grid of gray values, each drawn as a pattern from a dictionary.
#pragma once

#include "jbig2/jb2_segment.h"

namespace veltrip {

// The data of a halftone region segment after the region's header.
Jb2Bitmap Jb2_HalftoneRegion(Jb2SegmentInput& input, Jb2Size size);

}  // namespace veltrip
