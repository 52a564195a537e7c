// Circular and elliptical arcs as cubic Bezier segments of at most a quarter turn each.
#pragma once

#include <array>
#include <vector>

#include "geometry/matrix.h"

namespace veltrip {

// Start, two control points, end.
using Bezier = std::array<GxPoint, 4>;

// The point of the curve at t in 0..1.
constexpr GxPoint EvaluateBezier(const Bezier& p, double t) {
  const GxPoint middle = Lerp(p[1], p[2], t);
  return Lerp(Lerp(Lerp(p[0], p[1], t), middle, t), Lerp(middle, Lerp(p[2], p[3], t), t), t);
}

struct BezierArc {
  GxPoint start;
  std::vector<Bezier> segments;  // none when the arc is a single point
};

// The arc of the unit circle from the angle `start` through `sweep` (radians, anticlockwise when
// positive), mapped by the matrix. Turns beyond the second are dropped.
BezierArc GxMatrix_ArcToBeziers(const GxMatrix& matrix, double start, double sweep);

}  // namespace veltrip
