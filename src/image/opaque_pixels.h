// The fast way from a rendered page to a file: taking the alpha off RGBA bytes that are opaque.
#pragma once

#include <cstdint>

namespace veltrip {

// Copies the colours of pixels from the start of the row for as long as they are opaque, and
// answers how many that were. It works on groups of pixels, so it may stop early or do nothing at
// all.
int CopyOpaqueRgb(const uint8_t* rgba, uint8_t* rgb, int count);

}  // namespace veltrip
