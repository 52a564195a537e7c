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
// of `visible` becomes a single line.
template <typename LineTo>
void FlattenCurve(const Bezier& p, const GxRect& visible, LineTo line_to) {
  constexpr double kTolerance = 0.08;  // in pixels
  constexpr double kDeviation = 0.75;  // of a curve from its chord, for each unit of bend
  constexpr double kMaxLines = 1024;
  if (tk_RectIntersect(GxRect::BBox(p), visible)) {
    const GxPoint first = p[1] - p[0], middle = p[2] - p[1], last = p[3] - p[2];
    const GxPoint bend0 = middle - first, bend1 = last - middle;
    const double bend = std::sqrt(
        std::max(bend0.x * bend0.x + bend0.y * bend0.y, bend1.x * bend1.x + bend1.y * bend1.y));
    const double needed = std::sqrt(bend * (kDeviation / kTolerance));
    const int lines = static_cast<int>(needed < kMaxLines ? needed : kMaxLines) + 1;
    const double step = 1.0 / lines;
    for (int i = 1; i < lines; ++i) {
      const double t = i * step;
      line_to(p[0] + (first * 3 + (bend0 * 3 + (bend1 - bend0) * t) * t) * t);
    }
  }
  line_to(p[3]);
}

// Adds each subpath as a polygon.
inline void AddPath(ScanConverter& rasterizer, const tk_Path& path) {
  const std::span<const tk_PathNode> nodes = path.Nodes();
  const GxRect visible = rasterizer.box().ToRect();
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].kind == PthKind::kMove) {
      rasterizer.MoveTo(nodes[i].point);
    } else if (nodes[i].kind == PthKind::kCurve) {
      FlattenCurve(CurveAt(nodes, i), visible, [&](GxPoint point) { rasterizer.LineTo(point); });
      i += 2;
    } else {
      rasterizer.LineTo(nodes[i].point);
    }
  }
}

}  // namespace veltrip
