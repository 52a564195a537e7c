// Walks a renderer path as straight lines, for the scan converter and the stroker.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>

#include "geometry/arc.h"
#include "raster/agg/scan_converter.h"
#include "raster/canvas/tk_path.h"

namespace veltrip {

// Calls line_to(point) for the end of each line that stands for the curve. A curve that stays out
// of `visible` becomes a single line; with `keep_ends`, it keeps its first and last lines, joined
// by one across. A stroke needs those: its joins with the curve's neighbours, and the edges that
// lead from them into view, then lie where they lie when the whole curve shows.
template <typename LineTo>
void FlattenCurve(const Bezier& p, const GxRect& visible, LineTo line_to, bool keep_ends = false) {
  constexpr double kTolerance = 0.08;  // in pixels
  constexpr double kDeviation = 0.75;  // of a curve from its chord, for each unit of bend
  constexpr double kMaxLines = 1024;
  const bool shows = tk_RectIntersect(GxRect::BBox(p), visible).has_value();
  if (shows || keep_ends) {
    const GxPoint first = p[1] - p[0], middle = p[2] - p[1], last = p[3] - p[2];
    const GxPoint bend0 = middle - first, bend1 = last - middle;
    const double bend = std::sqrt(
        std::max(bend0.x * bend0.x + bend0.y * bend0.y, bend1.x * bend1.x + bend1.y * bend1.y));
    const double needed = std::sqrt(bend * (kDeviation / kTolerance));
    const int lines = static_cast<int>(needed < kMaxLines ? needed : kMaxLines) + 1;
    const double step = 1.0 / lines;
    const auto point_at = [&](int i) {
      const double t = i * step;
      return p[0] + (first * 3 + (bend0 * 3 + (bend1 - bend0) * t) * t) * t;
    };
    if (shows) {
      for (int i = 1; i < lines; ++i) line_to(point_at(i));
    } else if (lines > 1) {
      line_to(point_at(1));
      if (lines > 2) line_to(point_at(lines - 1));
    }
  }
  line_to(p[3]);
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
      FlattenCurve(CurveAt(nodes, i, shift), visible,
                   [&](GxPoint point) { rasterizer.LineTo(point); });
      i += 2;
    } else {
      rasterizer.LineTo(nodes[i].point - shift);
    }
  }
}

}  // namespace veltrip
