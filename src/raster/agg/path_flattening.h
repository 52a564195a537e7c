// Walks a renderer path as straight lines, for the scan converter and the stroker.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>

#include "geometry/arc.h"
#include "raster/agg/scan_converter.h"
#include "raster/canvas/tk_path.h"

namespace veltrip {

// Calls line_to(point) for the end of each line that stands for the curve. The lines divide the
// curve into equal steps of its parameter, as many as its bend needs; the curve becomes a single
// line where it stays out of `visible`, and so does each run of its lines that stays out of it when
// `cut_runs` is set. Such a line crosses each row as often, with the same sense, as what it
// replaces, so a shape seen within `visible` is the same, and a curve far larger than the page
// costs lines only where it passes the page. A stroke's outline drops points that nearly repeat the
// one before, so there the lines that remain would move: the stroker cuts no runs. With
// `keep_ends`, a curve that stays out of `visible` keeps its first and last lines, joined by one
// across. A stroke needs those: its joins with the curve's neighbours, and the edges that lead from
// them into view, then lie where they lie when the whole curve shows.
template <typename LineTo>
void FlattenCurve(const Bezier& p, const GxRect& visible, LineTo line_to, bool cut_runs = false,
                  bool keep_ends = false) {
  constexpr double kTolerance = 0.08;  // in pixels
  constexpr double kDeviation = 0.75;  // of a curve from its chord, for each unit of bend
  constexpr double kMaxLines = 1024;
  constexpr int kFewLines = 8;   // drawn as they are, without asking whether they are seen
  constexpr double kMargin = 1;  // in pixels, around the hull of a run, against rounding
  const bool shows = tk_RectIntersect(GxRect::BBox(p), visible).has_value();
  if (!shows && !keep_ends) return line_to(p[3]);

  const GxPoint first = p[1] - p[0], middle = p[2] - p[1], last = p[3] - p[2];
  const GxPoint bend0 = middle - first, bend1 = last - middle;
  const double bend = std::sqrt(
      std::max(bend0.x * bend0.x + bend0.y * bend0.y, bend1.x * bend1.x + bend1.y * bend1.y));
  const double needed = std::sqrt(bend * (kDeviation / kTolerance));
  const int lines = static_cast<int>(needed < kMaxLines ? needed : kMaxLines) + 1;
  const double step = 1.0 / lines;
  const auto point_at = [&](int i) {
    if (i == lines) return p[3];
    const double t = i * step;
    return p[0] + (first * 3 + (bend0 * 3 + (bend1 - bend0) * t) * t) * t;
  };
  if (!shows) {
    if (lines > 1) line_to(point_at(1));
    if (lines > 2) line_to(point_at(lines - 1));
    return line_to(p[3]);
  }
  // A third of the derivative, which places the control points of a part of the curve.
  const auto third_of_slope = [&](double t) {
    return first + (bend0 * 2 + (bend1 - bend0) * t) * t;
  };
  // Draws the lines that end at the points after `from` up to `to`.
  const auto draw = [&](const auto& self, int from, int to) -> void {
    if (cut_runs && to - from > kFewLines) {
      const GxPoint start = point_at(from), end = point_at(to);
      const double span = (to - from) * step;
      const Bezier part = {start, start + third_of_slope(from * step) * span,
                           end - third_of_slope(to * step) * span, end};
      if (!tk_RectIntersect(GxRect::BBox(part).Inflated(kMargin), visible)) return line_to(end);
      const int half = from + (to - from) / 2;
      self(self, from, half);
      return self(self, half, to);
    }
    for (int i = from + 1; i <= to; ++i) line_to(point_at(i));
  };
  draw(draw, 0, lines);
}

// The curve whose first control point is `nodes[index]`, moved back by `shift`.
inline Bezier CurveAt(std::span<const tk_PathNode> nodes, size_t index, GxPoint shift) {
  Bezier curve = CurveAt(nodes, index);
  for (GxPoint& point : curve) point = point - shift;
  return curve;
}

// Adds each subpath as a polygon, walked in the page's frame.
inline void AddPath(ScanConverter& rasterizer, const tk_Path& path) {
  const std::span<const tk_PathNode> nodes = path.Nodes();
  rasterizer.UsePageFrame();
  const GxRect visible = rasterizer.FramedBox();
  const GxPoint shift = rasterizer.page_origin().ToPoint();
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].kind == PthKind::kMove) {
      rasterizer.MoveTo(nodes[i].point - shift);
    } else if (nodes[i].kind == PthKind::kCurve) {
      FlattenCurve(
          CurveAt(nodes, i, shift), visible, [&](GxPoint point) { rasterizer.LineTo(point); },
          true);
      i += 2;
    } else {
      rasterizer.LineTo(nodes[i].point - shift);
    }
  }
}

}  // namespace veltrip
