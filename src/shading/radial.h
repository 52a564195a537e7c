// The painter of radial shadings: rings between circles that move and grow from the start circle
// to the end circle, and the areas that the circles would sweep beyond an extended end.
#pragma once

#include <array>

#include "shading/shader.h"

namespace veltrip {

class Radial final : public Shader {
  GCO_CLASS(Radial, Shader);

 public:
  explicit Radial(ShaderSpec& spec) : Shader(spec) {}

 private:
  bool Prepare() override;
  void PaintPieces() override;

  // The circle at a fraction of the way from the start to the end.
  ShadeCircle CircleAt(double fraction) const;
  int CountRings(Interval fractions) const;
  // The fractions outside which no ring can meet the extent.
  Interval VisibleFractions() const;
  bool IsVisible(const ShadeCircle& a, const ShadeCircle& b) const;
  void PaintRings();
  void PaintExtension(int end);
  void PaintCone(const ShadeCircle& from, const ShadeCircle& other, std::span<const double> color);
  // `ahead` is the unit vector from the point where the circles touch toward their centres.
  void PaintHalfPlane(const ShadeCircle& circle, GxPoint ahead, std::span<const double> color);

  std::array<ShadeCircle, 2> circles_;
  std::array<bool, 2> extend_ = {};
  Interval domain_;
  GxRect area_;
};

}  // namespace veltrip
