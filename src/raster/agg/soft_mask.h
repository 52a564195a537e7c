// A finished soft mask: a byte of opacity for each pixel of a box, and one value for all others.
#pragma once

#include <array>

#include "raster/agg/surface.h"
#include "raster/canvas/tk_gs.h"
#include "runtime/memory.h"

namespace veltrip {

// From the luminosity or alpha of a pixel, in eight bits, to the mask's value.
using SoftMaskMap = std::array<uint8_t, 256>;

// The map that a soft-mask gamma stands for: none for 0, a power of 1 / gamma when it is positive,
// and the encoding curve of sRGB when it is negative.
SoftMaskMap SoftMaskMapForGamma(double gamma);

class tk_AggSoftMask final : public tk_SoftMask {
  GCO_CLASS(tk_AggSoftMask, tk_SoftMask);

 public:
  // Takes the values from what was painted on the surface. All other pixels have the value of
  // `backdrop`, the colour that it started with.
  tk_AggSoftMask(const Surface& surface, const PackedColor& backdrop, bool luminosity,
                 const SoftMaskMap& map);

  size_t MaskDataSize() const override { return storage_.size(); }

  // The part of an area in which anything can show.
  GxIRect Narrow(const GxIRect& area) const {
    return outside_ == 0 ? area.Intersect(values_.box) : area;
  }
  // Multiplies the covers of `count` pixels, from (x, y) on, by the mask.
  void Apply(int x, int y, int count, uint8_t* covers) const;

 private:
  Buffer<uint8_t> storage_;
  RasterView values_;
  uint8_t outside_ = 0;
};

}  // namespace veltrip
