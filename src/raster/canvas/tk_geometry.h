// The renderer's own geometry: measures of a matrix, and the arcs that paths are given in other
// terms than a centre and two angles. Angles are radians.
#pragma once

#include <optional>

#include "geometry/arc.h"
#include "geometry/matrix.h"

namespace veltrip {

// Lengths and attributes closer than this count as equal in the renderer.
inline constexpr double kTkEpsilon = 1e-4;

// The length of the unit square's diagonal under the matrix, against its own.
double tk_DiagonalScale(const GxMatrix& matrix);
// How much longer the y axis becomes than the x axis, and one diagonal than the other. Both are 1
// exactly when circles stay circles.
double tk_AspectRatio(const GxMatrix& matrix);
double tk_DiagonalRatio(const GxMatrix& matrix);

Bezier tk_QuadToCubic(GxPoint start, GxPoint control, GxPoint end);

// The turn from one direction to the other, in [0, 2 pi).
double tk_VectorAngle(GxPoint from, GxPoint to);

BezierArc tk_ArcToBeziersAt(GxPoint center, double rx, double ry, double start, double sweep);

// The arc of the ellipse that `matrix` makes of the unit circle, between two directions from its
// centre. None for a singular matrix.
std::optional<BezierArc> tk_ArcBetweenPoints(const GxMatrix& matrix, GxPoint from, GxPoint to,
                                             bool anticlockwise);

struct tk_Tangents {
  GxPoint first;
  GxPoint second;
};

// Where a circle touches the two legs of a corner; none when they lie in one line.
std::optional<tk_Tangents> tk_TangentPoints(GxPoint from, GxPoint corner, GxPoint to,
                                            double radius);
// The arc that rounds the corner between those points.
BezierArc tk_TangentArc(const tk_Tangents& tangents, GxPoint corner, double radius);

// An elliptical arc as SVG gives it, apart from its ends.
struct tk_SvgEllipse {
  double rx = 0;
  double ry = 0;
  double rotation_degrees = 0;
  bool large_arc = false;
  bool anticlockwise = false;
};

// For distinct ends. Radii that are too small grow; none when one is 0, which asks for a line.
std::optional<BezierArc> tk_SvgArc(GxPoint from, const tk_SvgEllipse& ellipse, GxPoint to);

}  // namespace veltrip
