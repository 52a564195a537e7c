// The painter of function-based shadings, whose colour is a function of two coordinates.
// It paints a grid of flat cells over the domain.
#pragma once

#include <utility>

#include "shading/shader.h"

namespace veltrip {

class Functional final : public Shader {
  GCO_CLASS(Functional, Shader);

 public:
  explicit Functional(ShaderSpec& spec) : Shader(spec) {}

 private:
  bool Prepare() override;
  void PaintPieces() override;
  // Of the `count` cells after `cell` in its row, the first and the last that may meet the extent,
  // counted from `cell`; the last is before the first when there are none.
  std::pair<int, int> ColumnsToPaint(const GxRect& cell, int count) const;
  void PaintCell(const GxRect& cell);

  GxRect domain_;
  GxRect visible_;   // the part of the domain that may lie within the extent
  GxMatrix matrix_;  // from the domain to shading space
};

}  // namespace veltrip
