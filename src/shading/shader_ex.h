// The output of a shading painter: it receives flat-coloured pieces in shading space, and owns the
// settings that say how fine they are.
#pragma once

#include <array>
#include <span>

#include "shading/shader_spec.h"

namespace veltrip {

struct ShadeCircle {
  GxPoint center;
  double radius = 0;
};

// A colour is ShaderSpec::NColorValues() values in the shading's own space.
class ShaderEx : public Generic {
  GCO_CLASS(ShaderEx, Generic);

 public:
  // Reads the settings; subclasses call it first. `area` is all zeros when it is unbounded. Every
  // Begin that returns is followed by an End, also after an error.
  virtual void Begin(const GxRect& area);
  virtual void End() = 0;
  // Says whether colours will end with an alpha value.
  virtual void SetAlpha(bool has_alpha);

  // Counts work that the painter has done, in steps of about the time that a simple content
  // operator takes, towards the page's progress. Answers false when the page has no work left,
  // and the painter then stops, keeping what it painted. A request to stop raises Abort.
  virtual bool Count(uint64_t steps);

  // Steps() for the length of the segment on the device.
  virtual int StepsFor(ShadingType type, GxPoint from, GxPoint to) = 0;
  // The length of the segment on the device, in pixels; 0 where the output does not know it.
  virtual double PixelsFor(GxPoint /*from*/, GxPoint /*to*/) { return 0; }
  virtual void ClipRect(const GxRect& rect) = 0;

  // When curved, the points after the first come in threes, as Bezier segments.
  virtual void FillPolygon(std::span<const GxPoint> points, std::span<const double> color,
                           bool curved) = 0;
  // Both circles in one nonzero fill; either may be null.
  virtual void FillRing(const ShadeCircle* anticlockwise, const ShadeCircle* clockwise,
                        std::span<const double> color) = 0;
  // The arc from the angle of the last point to that of the first, then lines through the points.
  virtual void FillArcPolygon(const ShadeCircle& circle, std::span<const GxPoint> points,
                              bool clockwise, std::span<const double> color) = 0;
  // The circle and the polygon in one even-odd fill.
  virtual void FillCirclePolygon(const ShadeCircle& circle, std::span<const GxPoint> polygon,
                                 std::span<const double> color) = 0;

  // How far colours may differ within one piece.
  double Convergence(ShadingType type) const;
  // The pieces along a length, truncated; 1 for a length of exactly 0.
  int Steps(ShadingType type, double inches) const;

 private:
  struct Fineness {
    int steps_per_inch = 0;
    double convergence = 0;
  };

  std::array<Fineness, static_cast<size_t>(ShadingType::kTensor)> fineness_ = {};
};

}  // namespace veltrip
