// What a stroke needs to know of a cubic curve beyond its points: the tangents at its ends, where
// it turns back on itself, and how the pen turns at the points of its flattened lines.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>

#include "geometry/arc.h"

namespace veltrip {

// Points nearer than this give no direction.
inline constexpr double kCurveSamePoint = 1e-5;
// How far a flattened curve runs along the tangent at each of its ends before it follows its
// lines, in pixels: enough to give the cap or join there the tangent's direction, and far too
// little to show.
inline constexpr double kCurveTangentLead = 1.0 / 1024;
// How far, in pixels, the outline of a pen may stray from its round turn at a smooth point, where
// a miter stands for the arc: less than the chords of an arc do.
inline constexpr double kSmoothJoinStray = 0.125;
// A pen whose half width is no more than this many pixels turns round at a cusp by no more than
// the joins of the lines there do.
inline constexpr double kThinHalfWidth = 1;

// The unit direction from `end` towards the first of `others` that differs from it. A curve
// leaves its start towards the nearest control point that differs from it, and reaches its end
// from the nearest one before it.
std::optional<GxPoint> DirectionTowards(GxPoint end, std::initializer_list<GxPoint> others);

// Where a curve turns back on itself, at a cusp or in a loop far smaller than the curve: the
// place where it runs slowest, if the curve turns by more than a right angle close around it.
std::optional<double> FindCusp(const Bezier& curve);

// The two parts of a curve on either side of `t`.
std::array<Bezier, 2> SplitCurve(const Bezier& curve, double t);

// Gives `emit` (point, smooth) the ends of the lines that stand for a curve under a pen, after its
// start: the pen bends smoothly at every point between the curve's ends. The curve leaves its start
// and reaches its end along its tangents there, over a lead of `lead` along each, which the first
// and last of its own lines only approach, so that the caps and joins at its ends take the true
// direction. `between(part, give)` gives `give` the points of a curve strictly between its ends.
// With `split_cusps`, a curve that turns back on itself goes as its two parts on either side of
// that, whose tangents meet there exactly reversed, as the curve's do. The end is smooth or a
// corner as `smooth_end` says. A curve whose points are all one gives nothing, and answers false.
template <typename Between, typename Emit>
bool ForEachStrokePoint(const Bezier& curve, double lead, bool split_cusps, bool smooth_end,
                        const Between& between, const Emit& emit) {
  const std::optional<GxPoint> leaving = DirectionTowards(curve[0], {curve[1], curve[2], curve[3]});
  if (!leaving) return false;
  if (const std::optional<double> cusp = split_cusps ? FindCusp(curve) : std::nullopt) {
    const std::array<Bezier, 2> parts = SplitCurve(curve, *cusp);
    ForEachStrokePoint(parts[0], lead, /*split_cusps=*/false, /*smooth_end=*/true, between, emit);
    ForEachStrokePoint(parts[1], lead, /*split_cusps=*/false, smooth_end, between, emit);
    return true;
  }
  const GxPoint reaching = -*DirectionTowards(curve[3], {curve[2], curve[1], curve[0]});
  emit(curve[0] + *leaving * lead, true);
  between(curve, [&](GxPoint point) { emit(point, true); });
  emit(curve[3] - reaching * lead, true);
  emit(curve[3], smooth_end);
  return true;
}

// Whether the line from `at` to `after` turns back against the line that reached `at`, where a pen
// turning smoothly along a curve turns half round.
inline bool TurnsBack(GxPoint before, GxPoint at, GxPoint after) {
  return Dot(at - before, after - at) < 0;
}

// Whether the round join of an open subpath's first or last line, from `end` to `join`, needs a
// disc of its own to be whole. Elsewhere the lines and joins on either side of a round join hold
// all of its disc; but at a turn sharper than a right angle the disc reaches past a line shorter
// than the pen's half width, and a butt or square cap paints nothing beyond the end. At a gentler
// turn the end is left as its cap makes it, as along a finely drawn line.
inline bool JoinReachesPastEnd(GxPoint end, GxPoint join, GxPoint beyond, double half_width,
                               bool round_cap) {
  return !round_cap && end.Distance(join) < half_width && TurnsBack(end, join, beyond);
}

// Whether a miter stands for the arc that a pen of this half width sweeps where a curve's lines
// turn, whose half turn has this cosine: where the two differ by less than `stray`, which is
// less than chords of the arc would.
inline bool MiterStandsForArc(double half_width, double half_turn_cosine, double stray) {
  return half_width * (1 - half_turn_cosine) < stray * half_turn_cosine;
}

}  // namespace veltrip
