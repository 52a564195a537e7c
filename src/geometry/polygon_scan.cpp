// Scan conversion of whole-pixel polygons into rows of spans.
#include <algorithm>
#include <cmath>

#include "geometry/arc.h"
#include "geometry/gxe.h"
#include "geometry/span_rows.h"

namespace veltrip {
namespace {

// Rows further from the origin lie on no device and are not scanned.
constexpr int32_t kFarthestRow = 1 << 18;
// Bounds the time and the memory of one scan.
constexpr int64_t kMaxCrossings = 1 << 25;
constexpr int kMaxCurveSteps = 1024;

struct Edge {
  int32_t top = 0;     // the first row crossed
  int32_t bottom = 0;  // the first row not crossed
  GxIPt from;
  GxIPt to;
  double x = 0;  // on the centre line of the current row

  int Winding() const { return from.y < to.y ? -1 : 1; }
  void MoveToRow(int32_t y) { x = from.x + (y + 0.5 - from.y) * (to.x - from.x) / (to.y - from.y); }
};

// The number of chords that keep a curve within a twentieth of a pixel.
int CountCurveSteps(const Bezier& curve) {
  constexpr int kProbes = 8;
  constexpr double kTolerance = 0.05;
  double bulge = 0;
  for (int i = 1; i < kProbes; ++i) {
    const GxPoint before = EvaluateBezier(curve, (i - 1.0) / kProbes);
    const GxPoint middle = EvaluateBezier(curve, static_cast<double>(i) / kProbes);
    const GxPoint after = EvaluateBezier(curve, (i + 1.0) / kProbes);
    const double chord = before.Distance(after);
    if (chord < kGxEpsilon) continue;
    bulge = std::max(bulge, std::fabs(tk_Orientation(before, middle, after)) / chord);
  }
  return std::min(CeilToPixel(kProbes / 2.0 * std::sqrt(bulge / kTolerance)), kMaxCurveSteps);
}

// Collects the edges of a path that cross the centre line of some row.
class EdgeCollector {
 public:
  std::vector<Edge> Collect(const IntPath& path) && {
    GxIPt start;
    const auto first_move = std::ranges::find(path.kinds, PthKind::kMove);
    for (size_t i = first_move - path.kinds.begin(); i < path.size(); ++i) {
      if (path.kinds[i] == PthKind::kMove) {
        LineTo(start);
        pen_ = start = path.points[i];
      } else if (path.kinds[i] == PthKind::kCurve) {
        CurveTo(path, i);
        i += 2;
      } else {
        LineTo(path.points[i]);
      }
    }
    LineTo(start);
    return std::move(edges_);
  }

 private:
  void LineTo(GxIPt to) {
    const int32_t top = std::max(std::min(pen_.y, to.y), -kFarthestRow);
    const int32_t bottom = std::min(std::max(pen_.y, to.y), kFarthestRow);
    if (top < bottom) {
      crossings_ += bottom - top;
      if (crossings_ > kMaxCrossings) ERR_Raise(GXE::LimitCheck);
      edges_.push_back({top, bottom, pen_, to});
    }
    pen_ = to;
  }

  void CurveTo(const IntPath& path, size_t at) {
    if (at + 2 >= path.size() || path.kinds[at + 1] == PthKind::kMove ||
        path.kinds[at + 2] == PthKind::kMove) {
      ERR_Raise(GXE::RangeCheck);
    }
    const Bezier curve = {pen_.ToPoint(), path.points[at].ToPoint(), path.points[at + 1].ToPoint(),
                          path.points[at + 2].ToPoint()};
    const int steps = CountCurveSteps(curve);
    for (int i = 1; i < steps; ++i) {
      const GxPoint point = EvaluateBezier(curve, static_cast<double>(i) / steps);
      LineTo({TruncateToPixel(point.x), TruncateToPixel(point.y)});
    }
    LineTo(path.points[at + 2]);
  }

  GxIPt pen_;
  std::vector<Edge> edges_;
  int64_t crossings_ = 0;
};

// Adds the pixels whose centres lie between crossings, which are sorted by x.
void AddInsideSpans(std::span<const Edge> crossings, FillRule rule, SpanRows& rows) {
  int winding = 0;
  for (size_t i = 0; i + 1 < crossings.size(); ++i) {
    winding += crossings[i].Winding();
    if (rule == FillRule::kEvenOdd ? winding % 2 == 0 : winding == 0) continue;
    rows.AddSpan({CeilToPixel(crossings[i].x - 0.5), FloorToPixel(crossings[i + 1].x - 0.5)});
  }
}

}  // namespace

SpanRows ScanPolygon(const IntPath& path, FillRule rule) {
  std::vector<Edge> pending = EdgeCollector().Collect(path);
  std::ranges::sort(pending, std::greater(), &Edge::top);
  SpanRows rows(pending.empty() ? 0 : pending.back().top);
  std::vector<Edge> active;
  for (int32_t y = rows.FirstRow(); !pending.empty() || !active.empty(); ++y) {
    for (; !pending.empty() && pending.back().top == y; pending.pop_back()) {
      active.push_back(pending.back());
    }
    for (Edge& edge : active) edge.MoveToRow(y);
    if (!std::ranges::is_sorted(active, {}, &Edge::x)) std::ranges::sort(active, {}, &Edge::x);
    AddInsideSpans(active, rule, rows);
    rows.EndRow();
    std::erase_if(active, [y](const Edge& edge) { return edge.bottom == y + 1; });
  }
  return rows;
}

}  // namespace veltrip
