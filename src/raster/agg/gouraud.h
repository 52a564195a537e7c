// The colours of a smooth shading's pieces: each value is a plane over the page, held between the
// least and the greatest that the corners have, and dithered to the pixel's depth.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "raster/agg/rgba_kernels.h"
#include "raster/agg/span_source.h"
#include "raster/canvas/tk_canvas.h"

namespace veltrip {

// The polygon whose edges are those of a convex one, each moved outward by the distance. One
// without area stays as it is.
std::vector<GxPoint> DilatePolygon(std::span<const GxPoint> corners, double distance);

class GouraudSource final : public SpanSource {
 public:
  GouraudSource(const PixelFormat& format, const tk_ShadeVertex& v0, const tk_ShadeVertex& v1,
                const tk_ShadeVertex& v2, std::vector<uint8_t>& scratch);

  // Turns dithering on. The pattern depends only on a pixel's distance from the anchor.
  void Dither(GxIPt anchor) { dither_anchor_ = anchor; }
  // Whether the planes also pass through this corner, to within a step of 8 bits.
  bool Fits(const tk_ShadeVertex& vertex) const;

  SourceSpan Generate(int x, int y, int count) override;

 private:
  double ValueAt(int index, GxPoint point) const;

  using Values = std::array<double, kMaxPixelValues>;
  Values Premultiply(const tk_ShadeVertex& vertex) const;

  const PixelFormat format_;
  std::vector<uint8_t>& scratch_;
  const GxPoint origin_;
  Values at_origin_{};
  Values per_x_{};
  Values per_y_{};
  ColorRamp ramp_;  // of the span being made
  std::optional<GxIPt> dither_anchor_;
};

}  // namespace veltrip
