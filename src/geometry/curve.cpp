#include "geometry/curve.h"

#include <algorithm>

namespace veltrip {
namespace {

// Three times the derivative of a curve.
GxPoint ThirdOfSlope(const Bezier& p, double t) {
  const GxPoint first = p[1] - p[0], middle = p[2] - p[1], last = p[3] - p[2];
  return first * ((1 - t) * (1 - t)) + middle * (2 * t * (1 - t)) + last * (t * t);
}

}  // namespace

std::optional<GxPoint> DirectionTowards(GxPoint end, std::initializer_list<GxPoint> others) {
  for (const GxPoint other : others)
    if (!other.IsNear(end, kCurveSamePoint)) return (other - end) * (1 / end.Distance(other));
  return std::nullopt;
}

std::optional<double> FindCusp(const Bezier& p) {
  // The derivative is a mean of the three steps between control points, with weights that are
  // never negative: where each step that has a length lies within half a right angle of the
  // chord, no two tangents of the curve are more than a right angle apart.
  constexpr double kCosineOfHalfARightAngle = 0.7071;
  const GxPoint chord = p[3] - p[0];
  if (chord != GxPoint{} &&
      std::ranges::all_of(std::array{p[1] - p[0], p[2] - p[1], p[3] - p[2]}, [&](GxPoint step) {
        return Dot(step, chord) >= kCosineOfHalfARightAngle * step.Length() * chord.Length();
      }))
    return std::nullopt;
  constexpr int kSamples = 16;
  constexpr int kRefinements = 12;
  constexpr double kAround = 1.0 / 256;  // of the parameter
  const auto speed = [&](double t) {     // squared
    const GxPoint slope = ThirdOfSlope(p, t);
    return Dot(slope, slope);
  };
  int slowest = 0;
  for (int i = 1; i <= kSamples; ++i)
    if (speed(i * 1.0 / kSamples) < speed(slowest * 1.0 / kSamples)) slowest = i;
  double low = std::max(0, slowest - 1) * 1.0 / kSamples;
  double high = std::min(kSamples, slowest + 1) * 1.0 / kSamples;
  for (int i = 0; i < kRefinements; ++i) {
    const double a = (2 * low + high) / 3, b = (low + 2 * high) / 3;
    if (speed(a) < speed(b)) {
      high = b;
    } else {
      low = a;
    }
  }
  const double t = (low + high) / 2;
  if (!(t > kAround && t < 1 - kAround)) return std::nullopt;
  const bool turns_back = Dot(ThirdOfSlope(p, t - kAround), ThirdOfSlope(p, t + kAround)) < 0;
  return turns_back ? std::optional(t) : std::nullopt;
}

std::array<Bezier, 2> SplitCurve(const Bezier& p, double t) {
  const GxPoint a = Lerp(p[0], p[1], t), b = Lerp(p[1], p[2], t), c = Lerp(p[2], p[3], t);
  const GxPoint ab = Lerp(a, b, t), bc = Lerp(b, c, t), middle = Lerp(ab, bc, t);
  return {Bezier{p[0], a, ab, middle}, Bezier{middle, bc, c, p[3]}};
}

}  // namespace veltrip
