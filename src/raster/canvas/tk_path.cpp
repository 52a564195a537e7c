/*
 * Builds paths as a flat list of nodes in device space, and rewrites or measures them there.
 * Points come in through the current matrix, and the current point goes back out through its
 * inverse. Each curve is three successive curve nodes that start from the node before them, an
 * order that flattening, reversing and conversion depend on. Arcs and round shapes are reduced to
 * lines and curves before they are stored. Methods that rewrite a path take its nodes out and add
 * them anew, which rebuilds the box and flags. Stroking leaves this form: it works on a user space
 * copy and appends the result to a new path.
 */
#include "raster/canvas/tk_path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/pth.h"
#include "geometry/stroke.h"

namespace veltrip {
namespace {

// In device units where stored nodes are compared, but in user units where AddArc compares the
// current point.
constexpr double kPointTolerance = 0.01;
constexpr double kFullTurnDegrees = 360;
constexpr double kRadiansPerDegree = std::numbers::pi / 180;

// The number of lines that keep a curve within the flatness; 0 when its control polygon does.
int LinesForCurve(const Bezier& p, double flatness) {
  constexpr double kDeviation = 1.06066;
  constexpr double kMaxLines = 500;
  const GxPoint bend0 = p[2] - p[1] * 2 + p[0], bend1 = p[3] - p[2] * 2 + p[1];
  const double bend =
      std::max({std::fabs(bend0.x), std::fabs(bend0.y), std::fabs(bend1.x), std::fabs(bend1.y)});
  // A bend of 30 at a flatness of 0.3 has a root of about 10.3, so 10 lines. A root below 1 gives
  // 0, and the cap bounds the work when the flatness is tiny.
  return TruncateToPixel(std::min(std::sqrt(kDeviation * bend / flatness), kMaxLines));
}

}  // namespace

// Accepts a move, three lines and a return to the start, which may be a line or a close, since a
// close node stores the start point. A return line followed by a close makes six nodes and is
// refused. The sides must be parallel to the device axes.
std::optional<GxRect> tk_Path::IsRectangle() const {
  constexpr size_t kRectangleNodes = 5;
  if (has_curves_ || nodes_.size() != kRectangleNodes) return std::nullopt;
  if (std::ranges::count(nodes_, PthKind::kMove, &tk_PathNode::kind) > 1) return std::nullopt;
  const auto is = [this](size_t index, GxPoint point) {
    return nodes_[index].point.IsNear(point, kPointTolerance);
  };
  const GxPoint first = nodes_[0].point, opposite = nodes_[2].point;
  // The second node may lie beside the first or above it, so both directions of travel are
  // accepted.
  const GxPoint beside = {opposite.x, first.y}, above = {first.x, opposite.y};
  if (!is(4, first) || !((is(1, beside) && is(3, above)) || (is(1, above) && is(3, beside))))
    return std::nullopt;
  return GxRect{first.x, first.y, opposite.x, opposite.y}.Normalized();
}

// Nodes are compared in order, so the same outline begun at another corner is not equal.
bool tk_Path::Equals(const tk_Path& other) const {
  return std::ranges::equal(nodes_, other.nodes_, [](const tk_PathNode& a, const tk_PathNode& b) {
    return a.kind == b.kind && a.point.IsNear(b.point, kPointTolerance);
  });
}

const tk_PathNode& tk_Path::Tail() const {
  // After a close the last node holds the subpath's start, which is then the current point.
  if (nodes_.empty()) ERR_Raise(tk_PathError::nocurrentpoint);
  return nodes_.back();
}

GxPoint tk_Path::CurrentPoint() const { return matrix_.ITransform(Tail().point); }

// The box, the subpath start and the last control point stay stale. The first move renews the
// former two, and kNone keeps the last from being used.
void tk_Path::Reset() {
  nodes_.clear();
  has_curves_ = false;
  smooth_ = Smooth::kNone;
}

std::vector<tk_PathNode> tk_Path::TakeNodes() {
  // Reset follows the move to leave the member empty for certain and to clear the flags that go
  // with the nodes.
  std::vector<tk_PathNode> nodes = std::move(nodes_);
  Reset();
  return nodes;
}

// A path's first node must move, and starts its box.
void tk_Path::BeginWith(GxPoint point, PthKind kind) {
  if (kind != PthKind::kMove) ERR_Raise(tk_PathError::nocurrentpoint);
  bbox_ = {point.x, point.y, point.x, point.y};
}

inline void tk_Path::PushNode(GxPoint point, PthKind kind) {
  // Control points count too, so the box may be larger than the curve but does not cut it.
  bbox_.Include(point);
  nodes_.push_back({point, kind});
  if (kind == PthKind::kMove) subpath_start_ = point;
  has_curves_ |= kind == PthKind::kCurve;
}

// Clears the memory of the last curve, so whoever adds a curve must record its control point after
// its nodes.
void tk_Path::AddNode(GxPoint point, PthKind kind) {
  if (nodes_.empty()) BeginWith(point, kind);
  PushNode(point, kind);
  smooth_ = Smooth::kNone;
}

void tk_Path::ClosePath() {
  // An empty path or one just closed is left alone, so closing twice adds one node.
  if (!nodes_.empty() && Tail().kind != PthKind::kClose) AddNode(subpath_start_, PthKind::kClose);
}

void tk_Path::AddCubic(GxPoint control1, GxPoint control2, GxPoint end) {
  for (const GxPoint point : {control1, control2, end}) AddNode(point, PthKind::kCurve);
  last_control_ = control2;
  smooth_ = Smooth::kCubic;
}

void tk_Path::AddQuadratic(GxPoint control, GxPoint end) {
  const Bezier cubic = tk_QuadToCubic(Tail().point, control, end);
  AddCubic(cubic[1], cubic[2], end);
  // Replaces the cubic control point that AddCubic has just recorded, as a smooth quadratic must
  // mirror the quadratic one.
  last_control_ = control;
  smooth_ = Smooth::kQuadratic;
}

// With the current point at (10, 10) and the last control at (7, 8) the result is (13, 12). After
// a segment of another degree it is the current point itself. The result is in device space
// already, so callers must not transform it.
GxPoint tk_Path::MirroredControl(Smooth degree) const {
  const GxPoint current = Tail().point;
  return smooth_ == degree ? current * 2 - last_control_ : current;
}

void tk_Path::CurveTo(GxPoint control1, GxPoint control2, GxPoint end) {
  AddCubic(matrix_.Transform(control1), matrix_.Transform(control2), matrix_.Transform(end));
}

void tk_Path::RCurveTo(GxPoint control1, GxPoint control2, GxPoint end) {
  // All three offsets count from the same current point, as they are resolved before AddCubic adds
  // a node.
  AddCubic(Beyond(control1), Beyond(control2), Beyond(end));
}

void tk_Path::SmoothCurveTo(GxPoint control2, GxPoint end) {
  AddCubic(MirroredControl(Smooth::kCubic), matrix_.Transform(control2), matrix_.Transform(end));
}

void tk_Path::RSmoothCurveTo(GxPoint control2, GxPoint end) {
  AddCubic(MirroredControl(Smooth::kCubic), Beyond(control2), Beyond(end));
}

void tk_Path::QuadTo(GxPoint control, GxPoint end) {
  AddQuadratic(matrix_.Transform(control), matrix_.Transform(end));
}

void tk_Path::RQuadTo(GxPoint control, GxPoint end) { AddQuadratic(Beyond(control), Beyond(end)); }

void tk_Path::SmoothQuadTo(GxPoint end) {
  AddQuadratic(MirroredControl(Smooth::kQuadratic), matrix_.Transform(end));
}

void tk_Path::RSmoothQuadTo(GxPoint end) {
  AddQuadratic(MirroredControl(Smooth::kQuadratic), Beyond(end));
}

void tk_Path::AddPolyLine(std::span<const GxPoint> points) {
  for (const GxPoint point : points) LineTo(point);
}

void tk_Path::RAddPolyLine(std::span<const GxPoint> points) {
  for (const GxPoint point : points) RLineTo(point);
}

void tk_Path::AddPolyCurve(std::span<const GxPoint> points) {
  // One or two points left over are ignored: seven points make two curves.
  for (; points.size() >= 3; points = points.subspan(3)) CurveTo(points[0], points[1], points[2]);
}

void tk_Path::RAddPolyCurve(std::span<const GxPoint> points) {
  // Here each offset counts from the point before it, while RCurveTo counts from the current
  // point, hence the running sums.
  for (; points.size() >= 3; points = points.subspan(3))
    RCurveTo(points[0], points[0] + points[1], points[0] + points[1] + points[2]);
}

void tk_Path::AddArc(const BezierArc& arc) {
  // After a close the arc starts a subpath of its own. In an open subpath a line bridges the gap,
  // unless the arc starts where the path already is.
  if (nodes_.empty() || Tail().kind == PthKind::kClose)
    MoveTo(arc.start);
  else if (!CurrentPoint().IsNear(arc.start, kPointTolerance))
    LineTo(arc.start);
  for (const Bezier& segment : arc.segments) CurveTo(segment[1], segment[2], segment[3]);
}

void tk_Path::Arc(GxPoint center, double radius, double start, double sweep) {
  EllipseArc(center, radius, radius, start, sweep);
}

void tk_Path::EllipseArc(GxPoint center, double rx, double ry, double start, double sweep) {
  TransformedArc(GxMatrix::Scaling(rx, ry).WithOrigin(center), start, sweep);
}

void tk_Path::TransformedArc(const GxMatrix& unit_circle, double start, double sweep) {
  AddArc(GxMatrix_ArcToBeziers(unit_circle, start * kRadiansPerDegree, sweep * kRadiansPerDegree));
  // Sweeps of 360 or -720 degrees close the path, and so does a sweep of 0.
  if (std::fmod(sweep, kFullTurnDegrees) == 0) ClosePath();
}

bool tk_Path::ArcBetweenPoints(const GxMatrix& unit_circle, GxPoint from, GxPoint to,
                               bool anticlockwise) {
  const std::optional<BezierArc> arc = tk_ArcBetweenPoints(unit_circle, from, to, anticlockwise);
  // Without an arc the path stays unchanged, and the false result leaves the choice to the caller.
  if (arc) AddArc(*arc);
  return arc.has_value();
}

tk_Tangents tk_Path::ArcTo(GxPoint corner, GxPoint to, double radius) {
  const std::optional<tk_Tangents> tangents = tk_TangentPoints(CurrentPoint(), corner, to, radius);
  if (tangents)
    AddArc(tk_TangentArc(*tangents, corner, radius));
  else
    LineTo(corner);
  return tangents.value_or(tk_Tangents{corner, corner});
}

void tk_Path::EllipticalArc(const tk_SvgEllipse& ellipse, GxPoint end) {
  const GxPoint start = CurrentPoint();
  if (start.IsNear(end, kTkEpsilon)) return;
  if (const std::optional<BezierArc> arc = tk_SvgArc(start, ellipse, end))
    AddArc(*arc);
  else
    LineTo(end);
}

void tk_Path::REllipticalArc(const tk_SvgEllipse& ellipse, GxPoint by) {
  EllipticalArc(ellipse, CurrentPoint() + by);
}

void tk_Path::AddRect(const GxRect& rect) {
  MoveTo({rect.x0, rect.y0});
  LineTo({rect.x0, rect.y1});
  LineTo({rect.x1, rect.y1});
  LineTo({rect.x1, rect.y0});
  ClosePath();
}

void tk_Path::AddRoundRect(const GxRect& rect, double rx, double ry) {
  constexpr double kQuarter = 90;
  // The arc centres are set inwards from particular sides, so the corners must be in order first.
  const GxRect r = rect.Normalized();
  if (std::fabs(rx) < kPointTolerance || std::fabs(ry) < kPointTolerance) return AddRect(r);
  // The arcs run in the same direction as AddRect, and AddArc's joining lines draw the straight
  // sides. For 0 to 100 by 0 to 50 with radii of 10, the first arc goes from (0, 40) to (10, 50)
  // and a line leads on to (90, 50).
  EllipseArc({r.x0 + rx, r.y1 - ry}, rx, ry, 2 * kQuarter, -kQuarter);
  EllipseArc({r.x1 - rx, r.y1 - ry}, rx, ry, kQuarter, -kQuarter);
  EllipseArc({r.x1 - rx, r.y0 + ry}, rx, ry, 0, -kQuarter);
  EllipseArc({r.x0 + rx, r.y0 + ry}, rx, ry, 3 * kQuarter, -kQuarter);
  ClosePath();
}

void tk_Path::AddCircle(GxPoint center, double radius) { AddEllipse(center, radius, radius); }

void tk_Path::AddEllipse(GxPoint center, double rx, double ry) {
  EllipseArc(center, rx, ry, 0, kFullTurnDegrees);
}

void tk_Path::AppendPath(const tk_Path& other) {
  // Saved before the loop, since AddNode clears the member, which is the same one when a path is
  // appended to itself.
  const Smooth smooth = other.smooth_;
  // By index, since a path may be appended to itself. NOLINTNEXTLINE(modernize-loop-convert)
  for (size_t i = 0, count = other.nodes_.size(); i < count; ++i)
    AddNode(matrix_.Transform(other.nodes_[i].point), other.nodes_[i].kind);
  last_control_ = matrix_.Transform(other.last_control_);
  smooth_ = smooth;
}

void tk_Path::AppendPath(const Pth& other) {
  const std::span<const GxPoint> points = other.Points();
  const std::span<const PthKind> kinds = other.Kinds();
  if (points.empty()) return;
  // A path made from another is as long as it, at most: a long one then takes no room to spare.
  if (nodes_.empty()) {
    BeginWith(matrix_.Transform(points[0]), kinds[0]);
    nodes_.reserve(points.size());
  }
  // PushNode skips the checks of AddNode: BeginWith has tested the first node of an empty path,
  // and the curve memory is cleared once at the end.
  for (size_t i = 0; i < points.size(); ++i) PushNode(matrix_.Transform(points[i]), kinds[i]);
  smooth_ = Smooth::kNone;
}

void tk_Path::CloseSubpaths() {
  const std::vector<tk_PathNode> nodes = TakeNodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    AddNode(nodes[i].point, nodes[i].kind);
    if (i + 1 == nodes.size() || nodes[i + 1].kind == PthKind::kMove)
      AddNode(subpath_start_, PthKind::kClose);
  }
}

void tk_Path::Flatten(double flatness) {
  if (!has_curves_) return;
  const std::vector<tk_PathNode> nodes = TakeNodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].kind != PthKind::kCurve) {
      AddNode(nodes[i].point, nodes[i].kind);
      continue;
    }
    const Bezier curve = CurveAt(nodes, i);
    const int lines = LinesForCurve(curve, flatness);
    // Starts at 1 because the curve's start is already in the path; the last step evaluates at 1,
    // the curve's end. Four lines end at 0.25, 0.5, 0.75 and 1.
    for (int line = 1; line <= lines; ++line)
      AddNode(EvaluateBezier(curve, static_cast<double>(line) / lines), PthKind::kLine);
    if (lines == 0)
      for (const GxPoint point : std::span(curve).subspan(1)) AddNode(point, PthKind::kLine);
    // Together with the loop's own step this passes all three nodes of the curve.
    i += 2;
  }
}

// Walked backwards, each segment ends at the node before it and keeps its kind.
void tk_Path::Reverse() {
  const std::vector<tk_PathNode> nodes = TakeNodes();
  for (size_t end = nodes.size(); end > 0; --end) {
    const tk_PathNode& last = nodes[end - 1];
    AddNode(last.point, PthKind::kMove);
    for (; nodes[end - 1].kind != PthKind::kMove; --end) {
      const bool curved = nodes[end - 1].kind == PthKind::kCurve;
      // The closing node will draw the last straight side, so that line is left out: a, b, c
      // closed becomes a, c, b closed. A curve back to the start must be kept, as closing draws
      // only a straight line.
      const bool closes = last.kind == PthKind::kClose && nodes[end - 2].kind == PthKind::kMove;
      if (curved || !closes)
        AddNode(nodes[end - 2].point, curved ? PthKind::kCurve : PthKind::kLine);
    }
    if (last.kind == PthKind::kClose) ClosePath();
  }
}

Ref<Pth> tk_PathToUser(const tk_Path& path) {
  const Ref<Pth> user = Pth::New();
  const std::span<const tk_PathNode> nodes = path.Nodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    switch (nodes[i].kind) {
      case PthKind::kMove:
        user->MoveTo(nodes[i].point);
        break;
      case PthKind::kLine:
        user->LineTo(nodes[i].point);
        break;
      case PthKind::kCurve:
        // Reads two nodes ahead, which relies on curve nodes coming in threes.
        user->CurveTo(nodes[i].point, nodes[i + 1].point, nodes[i + 2].point);
        i += 2;
        break;
      case PthKind::kClose:
        user->ClosePath();
        break;
    }
  }
  // The nodes are copied in device space and taken to user space in one step, so the matrix must
  // be invertible.
  user->Transform(path.GetMatrix().Inverse());
  return user;
}

Ref<tk_Path> tk_StrokeOutline(const tk_Path& path, const StrokeStyle& style,
                              std::span<const double> dashes, double dash_phase) {
  const Ref<tk_Path> outline = tk_Path::New();
  // Dashes and pen width are applied in user space, so an uneven matrix shapes them too. The
  // matrix must be set before the append, which uses it to bring the outline back to device space.
  outline->SetMatrix(path.GetMatrix());
  outline->AppendPath(
      *Pth_StrokeOutline(*Pth_Dash(*tk_PathToUser(path), dashes, dash_phase), style));
  return outline;
}

}  // namespace veltrip
