/*
 * Measures how a matrix stretches the plane, and turns arcs given by directions, tangents or SVG
 * terms into Bezier curves. Such arcs become a matrix that maps the unit circle onto the ellipse
 * and two directions in that circle's space, between which one shared helper sweeps.
 */
#include "raster/canvas/tk_geometry.h"

#include <cmath>
#include <numbers>

namespace veltrip {
namespace {

constexpr double kFullTurn = 2 * std::numbers::pi;

double Direction(GxPoint vector) { return std::atan2(vector.y, vector.x); }
double Cross(GxPoint u, GxPoint v) { return u.x * v.y - u.y * v.x; }
GxPoint Unit(GxPoint vector) { return vector * (1 / vector.Length()); }

// The arc of the unit circle between two directions, mapped by the matrix.
BezierArc ArcBetween(const GxMatrix& matrix, GxPoint from, GxPoint to, bool anticlockwise) {
  // The turn is never negative, so clockwise takes the rest of the circle: from 0 to 90 degrees it
  // sweeps -270.
  const double turn = tk_VectorAngle(from, to);
  return GxMatrix_ArcToBeziers(matrix, Direction(from), anticlockwise ? turn : turn - kFullTurn);
}

}  // namespace

double tk_DiagonalScale(const GxMatrix& matrix) {
  return matrix.DTransform({1, 1}).Length() / std::numbers::sqrt2;
}

double tk_AspectRatio(const GxMatrix& matrix) {
  return matrix.DTransform({0, 1}).Length() / matrix.DTransform({1, 0}).Length();
}

double tk_DiagonalRatio(const GxMatrix& matrix) {
  return matrix.DTransform({1, 1}).Length() / matrix.DTransform({-1, 1}).Length();
}

Bezier tk_QuadToCubic(GxPoint start, GxPoint control, GxPoint end) {
  // The cubic traces the same curve: in one coordinate, 0, 3, 6 becomes 0, 2, 4, 6.
  constexpr double kTwoThirds = 2.0 / 3;
  return {start, Lerp(start, control, kTwoThirds), Lerp(end, control, kTwoThirds), end};
}

double tk_VectorAngle(GxPoint from, GxPoint to) {
  const double turn = Direction(to) - Direction(from);
  // From 170 to -170 degrees the difference is -340, which one full turn makes 20.
  return turn < 0 ? turn + kFullTurn : turn;
}

BezierArc tk_ArcToBeziersAt(GxPoint center, double rx, double ry, double start, double sweep) {
  return GxMatrix_ArcToBeziers(GxMatrix::Scaling(rx, ry).WithOrigin(center), start, sweep);
}

std::optional<BezierArc> tk_ArcBetweenPoints(const GxMatrix& matrix, GxPoint from, GxPoint to,
                                             bool anticlockwise) {
  const std::optional<GxMatrix> inverse = matrix.TryInverse();
  if (!inverse) return std::nullopt;
  return ArcBetween(matrix, inverse->DTransform(from), inverse->DTransform(to), anticlockwise);
}

std::optional<tk_Tangents> tk_TangentPoints(GxPoint from, GxPoint corner, GxPoint to,
                                            double radius) {
  const GxPoint u = from - corner, v = to - corner;
  const double opening = u.Length() * v.Length() - (u.x * v.x + u.y * v.y);
  if (std::fabs(Cross(u, v)) < kTkEpsilon || std::fabs(opening) < kTkEpsilon) return std::nullopt;
  // The quotient is the cotangent of half the corner's angle. A right angle with legs of 10 gives
  // 100 / 100, so the leg equals the radius.
  const double leg = std::fabs(Cross(u, v) * radius / opening);
  return tk_Tangents{corner + Unit(u) * leg, corner + Unit(v) * leg};
}

BezierArc tk_TangentArc(const tk_Tangents& tangents, GxPoint corner, double radius) {
  const GxPoint u = tangents.first - corner, v = tangents.second - corner;
  // A zero radius puts both tangent points on the corner, where Unit would divide by zero.
  if (u.Length() < kTkEpsilon) return {corner, {}};
  radius = std::fabs(radius);
  // Both legs are equally long, so u + v bisects the corner. Radius 3 and leg 4 put the centre 5
  // away.
  const GxPoint center = corner + Unit(u + v) * std::hypot(radius, u.Length());
  return ArcBetween(GxMatrix::Scaling(radius, radius).WithOrigin(center), tangents.first - center,
                    tangents.second - center, Cross(u, v) < 0);
}

// Works in the space in which the ellipse is a unit circle and the chord's middle the origin.
std::optional<BezierArc> tk_SvgArc(GxPoint from, const tk_SvgEllipse& ellipse, GxPoint to) {
  const double rx = std::fabs(ellipse.rx), ry = std::fabs(ellipse.ry);
  if (rx < kTkEpsilon || ry < kTkEpsilon) return std::nullopt;
  GxMatrix matrix = GxMatrix::Scaling(rx, ry) *
                    GxMatrix::Rotation(ellipse.rotation_degrees).WithOrigin(Lerp(from, to, 0.5));
  GxPoint start = matrix.ITransform(from);
  GxPoint center;
  if (const double half_chord = start.Length(); half_chord > 1) {
    // The chord becomes a diameter, so the centre stays at its middle: a half chord of 2 doubles
    // both radii.
    matrix = GxMatrix::Scaling(half_chord, half_chord) * matrix;
    start = Unit(start);
  } else {
    const double side = ellipse.large_arc == ellipse.anticlockwise ? -1 : 1;
    // The centre lies on the chord's perpendicular bisector: a half chord of 0.6 puts it 0.8 from
    // the middle, on the side that the two flags select.
    center =
        GxPoint{start.y, -start.x} * (side * std::sqrt(1 - half_chord * half_chord) / half_chord);
  }
  matrix.Translate(center.x, center.y);
  return ArcBetween(matrix, start - center, -start - center, ellipse.anticlockwise);
}

}  // namespace veltrip
