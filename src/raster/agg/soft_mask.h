// A finished soft mask: the opacity of each pixel of a box, in the depth of the page, and one value
// for all others.
#pragma once

#include <array>
#include <vector>

#include "raster/agg/blend_ops.h"
#include "raster/agg/surface.h"
#include "raster/canvas/tk_gs.h"
#include "runtime/memory.h"

namespace veltrip {

class Function;

// From the luminosity or alpha of a pixel to the mask's value, in 256 steps: bytes for masks of
// eight bits, and values of sixteen bits between which deeper masks are interpolated.
struct SoftMaskMap {
  std::array<uint8_t, 256> bytes{};
  std::array<uint16_t, 256> words{};
  bool identity = true;

  friend bool operator==(const SoftMaskMap&, const SoftMaskMap&) = default;
};

// The map that a soft-mask gamma stands for, after the transfer function if there is one. The gamma
// is none for 0, a power of 1 / gamma when it is positive, and the encoding curve of sRGB when it
// is negative.
SoftMaskMap SoftMaskMapForGamma(double gamma, Function* transfer = nullptr);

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
  // Whether the values have more than eight bits, so that they go into the pixels, not the covers.
  bool IsDeep() const { return values_.pixel_bytes > 1; }
  // Multiplies the covers of `count` pixels, from (x, y) on, by the mask of eight bits.
  void Apply(int x, int y, int count, uint8_t* covers) const;
  // The source's `count` pixels, from (x, y) on, multiplied by a deep mask; they are put in
  // `scratch`.
  SourceSpan Apply(const PixelFormat& format, int x, int y, int count, const SourceSpan& source,
                   std::vector<uint8_t>& scratch) const;

 private:
  // The mask's value at a pixel of the box, or outside it, as a fraction of kFull16.
  uint32_t ValueAt(int x, int y) const;

  Buffer<uint8_t> storage_;
  RasterView values_;
  uint32_t outside_ = 0;  // in the depth of the values
};

}  // namespace veltrip
