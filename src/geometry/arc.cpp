/*
 * Approximates an arc of the unit circle by equal Bezier segments and maps them through a matrix,
 * which makes them elliptical where it scales unevenly. A collapsed axis, or a sweep near zero or
 * not finite, gives a start point without segments.
 */
#include "geometry/arc.h"

#include <cmath>
#include <numbers>

namespace veltrip {
namespace {

constexpr double kFullTurn = 2 * std::numbers::pi;

GxPoint OnUnitCircle(double angle) { return {std::cos(angle), std::sin(angle)}; }
GxPoint Tangent(GxPoint radius) { return {-radius.y, radius.x}; }

// Keeps the end point and at least one full turn.
double DropExtraTurns(double sweep) {
  if (std::fabs(sweep) <= 2 * kFullTurn) return sweep;
  // A sweep of 5.5 turns becomes 1.5, with its sign kept.
  return std::copysign(std::fmod(std::fabs(sweep), kFullTurn) + kFullTurn, sweep);
}

int CountSegments(double sweep) {
  constexpr int kMaxDegrees = 90;
  const int degrees = static_cast<int>(std::fabs(sweep) / kFullTurn * 360);
  // Rounds up: a full turn gives (360 + 89) / 90 = 4.
  return std::max(1, (degrees + kMaxDegrees - 1) / kMaxDegrees);
}

}  // namespace

BezierArc GxMatrix_ArcToBeziers(const GxMatrix& matrix, double start, double sweep) {
  if (GxPoint{matrix.a, matrix.b}.IsNear({}) || GxPoint{matrix.c, matrix.d}.IsNear({})) {
    return {matrix.Origin(), {}};
  }
  BezierArc arc = {matrix.Transform(OnUnitCircle(start)), {}};
  if (!std::isfinite(sweep) || NearlyEqual(sweep / 2, 0)) return arc;

  sweep = DropExtraTurns(sweep);
  const int count = CountSegments(sweep);
  const double step = sweep / count;
  // The usual handle length for a circular arc, about 0.5523 for a quarter turn. It is negative
  // for a clockwise step, which turns the tangents round.
  const double handle = 4.0 / 3 * std::tan(step / 4);
  arc.segments.reserve(count);
  for (int i = 0; i < count; ++i) {
    const GxPoint from = OnUnitCircle(start + i * step);
    const GxPoint to = OnUnitCircle(start + (i + 1) * step);
    Bezier segment = {from, from + Tangent(from) * handle, to - Tangent(to) * handle, to};
    matrix.TransformPoints(segment);
    arc.segments.push_back(segment);
  }
  return arc;
}

}  // namespace veltrip
