#include "raster/agg/stroker.h"

#include <agg_math_stroke.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <numbers>
#include <numeric>
#include <optional>
#include <utility>

#include "geometry/curve.h"
#include "raster/agg/path_flattening.h"
#include "runtime/error.h"

namespace veltrip {
namespace {

constexpr double kMinWidth = 0.5;
constexpr double kMaxWidth = 1 << 22;
constexpr double kDefaultMiterLimit = 10;
constexpr double kMinDashPeriod = 1.0 / 256;
// Dashes and gaps in one stroke, of which a stroke may lay about a quarter of a million dashes.
constexpr int kMaxDashStretches = 1 << 19;
constexpr int kMaxOutlinePoints = 1 << 25;
// The points of one subpath as lines: an outline of more would have more edges than the scan
// converter takes in one shape, unless most lie outside it.
constexpr size_t kMaxLinePoints = size_t{1} << 20;
// The host hears of a long subpath as it is flattened, after each run of so many of its nodes.
constexpr size_t kNodesPerPass = 4096;
// Points further out than this, like those that are not numbers, are left out.
constexpr double kFarthest = 1e40;
// Points closer than the first are one; a line of no length is given the second, to carry caps.
constexpr double kSamePoint = 1e-5;
constexpr double kDotLength = 1e-4;

double HalfWidth(const StrokeStyle& style) {
  const double width = std::fabs(style.width);
  return (width > kMinWidth ? std::min(width, kMaxWidth) : kMinWidth) / 2;
}

double MiterLimit(const StrokeStyle& style) {
  return style.miter_limit > 0 ? std::min(style.miter_limit, kMaxWidth) : kDefaultMiterLimit;
}

double DistanceToSegment(GxPoint point, GxPoint from, GxPoint to) {
  const GxPoint along = to - from;
  const double length_squared = Dot(along, along);
  const double t = length_squared > 0 ? ClampUnit(Dot(point - from, along) / length_squared) : 0;
  return point.Distance(from + along * t);
}

// Whether the stroke of a polyline whose neighbouring points are distinct covers all of `box`.
// A pen far wider than the box gives outlines whose edges, those of the inner joins above all,
// cross the box by the hundred although they leave nothing in it uncovered.
//
// A point whose distance from the line is within the reach is covered. The point of the line
// nearest to it lies inside a segment, whose body covers it; or at a join, which covers the points
// of its corner that lie within the half width times the cosine of half its turn (a bevel does, and
// a miter or an arc holds the bevel); or at an end, whose cap covers such points unless it is butt.
// A butt end covers nothing beyond it, so there the box must lie wholly behind the end.
bool CoversBox(std::span<const GxPoint> points, bool closed, const StrokeStyle& style,
               const GxRect& box) {
  constexpr double kMargin = 1;  // in pixels, against rounding and the chords of arcs
  const size_t count = points.size();
  if (count < 2) return false;
  const GxRect inflated = box.Inflated(kMargin);
  const std::array<GxPoint, 4> corners = {GxPoint{inflated.x0, inflated.y0},
                                          {inflated.x1, inflated.y0},
                                          {inflated.x0, inflated.y1},
                                          {inflated.x1, inflated.y1}};
  const double half_width = HalfWidth(style);
  if (half_width < std::min(inflated.Width(), inflated.Height()) / 2) return false;

  const auto direction = [&](size_t i) {  // of the segment that starts at point i
    return (points[i + 1] - points[i]) * (1 / points[i].Distance(points[i + 1]));
  };
  double least_cosine = 1;  // of half the turn of a join
  if (style.join != LineJoin::kRound) {
    const size_t first = closed ? 0 : 1, last = count - 1;
    for (size_t i = first; i < last; ++i) {
      const GxPoint in = direction(i == 0 ? last - 1 : i - 1), out = direction(i);
      least_cosine = std::min(least_cosine, std::sqrt(std::max(0.0, (1 + Dot(in, out)) / 2)));
    }
  }
  if (!closed && style.cap == LineCap::kButt) {
    const auto behind = [&](GxPoint end, GxPoint outward) {
      return std::ranges::all_of(corners, [&](GxPoint c) { return Dot(c - end, outward) < 0; });
    };
    if (!behind(points[0], -direction(0)) || !behind(points[count - 1], direction(count - 2)))
      return false;
  }
  const double reach = half_width * least_cosine - kMargin;
  for (size_t i = 0; i + 1 < count; ++i) {
    if (std::ranges::all_of(corners, [&](GxPoint corner) {
          return DistanceToSegment(corner, points[i], points[i + 1]) <= reach;
        }))
      return true;
  }
  return false;
}

}  // namespace

void StrokePolyline::Clear() {
  points.clear();
  smooth.clear();
}

void StrokePolyline::Append(GxPoint point, bool is_smooth) {
  if (!(std::fabs(point.x) + std::fabs(point.y) < kFarthest)) return;
  if (!points.empty() && points.back().IsNear(point, kSamePoint)) {
    smooth.back() = smooth.back() != 0 && is_smooth;
    return;
  }
  points.push_back(point);
  smooth.push_back(is_smooth);
}

namespace {

// The only inner join at a corner that leaves no holes where segments are shorter than the pen is
// wide.
constexpr agg::inner_join_e kCornerInnerJoin = agg::inner_jag;

// Draws the outline of polylines whose neighbouring points are distinct.
class Outliner {
 public:
  // The form in which AGG hands over the points of a cap or join.
  using value_type = agg::point_d;
  void remove_all() {}
  void add(const value_type& point) {
    if (++point_count_ > kMaxOutlinePoints)
      ERR_RaiseMsg(Error::LimitCheck, "stroke is too complex");
    if (std::exchange(drawing_, true))
      rasterizer_.LineTo({point.x, point.y});
    else
      rasterizer_.MoveTo({point.x, point.y});
  }

  // Polylines whose stroke covers all of `box` are not drawn, but make `Covers` true.
  Outliner(ScanConverter& rasterizer, const StrokeStyle& style, const GxRect& box,
           std::vector<double>& lengths)
      : rasterizer_(rasterizer), style_(style), box_(box), lengths_(lengths) {
    math_.width(2 * HalfWidth(style));
    math_.miter_limit(MiterLimit(style));
    math_.line_cap(style.cap == LineCap::kRound    ? agg::round_cap
                   : style.cap == LineCap::kSquare ? agg::square_cap
                                                   : agg::butt_cap);
    math_.line_join(style.join == LineJoin::kRound   ? agg::round_join
                    : style.join == LineJoin::kBevel ? agg::bevel_join
                                                     : agg::miter_join_revert);
    math_.inner_join(kCornerInnerJoin);
  }

  void Dot(GxPoint point, GxPoint direction) {
    dot_.Clear();
    dot_.Append(point);
    dot_.Append(point + direction * kDotLength);
    if (math_.line_cap() != agg::butt_cap && dot_.points.size() == 2) Outline(dot_);
  }

  bool Covers() const { return covers_; }

  void Open(const StrokePolyline& line) {
    if (IsCovering(line.points, /*closed=*/false)) return;
    Outline(line);
    RoundCusps(line, /*closed=*/false);
    RoundJoinsNearEnds(line);
  }

  // The last point repeats the first.
  void Closed(const StrokePolyline& line) {
    const std::span<const GxPoint> points = line.points;
    if (IsCovering(points, /*closed=*/true)) return;
    Measure(points);
    const size_t count = points.size() - 1;
    drawing_ = false;
    for (size_t i = 0, before = count - 1; i < count; before = i++) {
      Join(points[before], points[i], points[i + 1], lengths_[before], lengths_[i], line.smooth[i]);
    }
    drawing_ = false;
    for (size_t i = count; i-- > 0;) {
      const size_t before = (i == 0 ? count : i) - 1;
      Join(points[i + 1], points[i], points[before], lengths_[i], lengths_[before], line.smooth[i]);
    }
    RoundCusps(line, /*closed=*/true);
  }

 private:
  static agg::vertex_dist Vertex(GxPoint point) { return {point.x, point.y}; }

  void Outline(const StrokePolyline& line) {
    const std::span<const GxPoint> points = line.points;
    Measure(points);
    const size_t last = points.size() - 1;
    drawing_ = false;
    Cap(points[0], points[1], lengths_[0]);
    for (size_t i = 1; i < last; ++i)
      Join(points[i - 1], points[i], points[i + 1], lengths_[i - 1], lengths_[i], line.smooth[i]);
    Cap(points[last], points[last - 1], lengths_[last - 1]);
    for (size_t i = last - 1; i > 0; --i)
      Join(points[i + 1], points[i], points[i - 1], lengths_[i], lengths_[i - 1], line.smooth[i]);
  }

  // Where a curve turns back on itself within one of its lines, at a cusp or a bend far tighter
  // than the pen, the pen turns half round about that point, whichever way the lines turn: the
  // lines meet at a point of the curve that turns less than the curve does there, and their joins
  // alone would leave slivers of what it covers.
  void RoundCusps(const StrokePolyline& line, bool closed) {
    const std::span<const GxPoint> points = line.points;
    const size_t last = points.size() - 1;
    for (size_t i = closed ? 0 : 1; i < last; ++i) {
      const GxPoint before = points[i == 0 ? last - 1 : i - 1];
      if (line.smooth[i] && TurnsBack(before, points[i], points[i + 1])) RoundDot(points[i]);
    }
  }

  // A round join next to an end keeps the part of its disc that reaches past the end: the arc of a
  // join covers only its outer side.
  void RoundJoinsNearEnds(const StrokePolyline& line) {
    const std::span<const GxPoint> points = line.points;
    const size_t last = points.size() - 1;
    if (math_.line_join() != agg::round_join || last < 2) return;
    const double half_width = math_.width() / 2;
    const bool round_cap = math_.line_cap() == agg::round_cap;
    const bool first = !line.smooth[1] &&
                       JoinReachesPastEnd(points[0], points[1], points[2], half_width, round_cap);
    const bool second =
        !line.smooth[last - 1] &&
        JoinReachesPastEnd(points[last], points[last - 1], points[last - 2], half_width, round_cap);
    if (first) RoundDot(points[1]);
    if (second && (last > 2 || !first)) RoundDot(points[last - 1]);
  }

  void RoundDot(GxPoint point) {
    const agg::line_cap_e cap = math_.line_cap();
    math_.line_cap(agg::round_cap);
    Dot(point, {1, 0});
    math_.line_cap(cap);
  }

  bool IsCovering(std::span<const GxPoint> points, bool closed) {
    if (!covers_) covers_ = CoversBox(points, closed, style_, box_);
    return covers_;
  }

  void Measure(std::span<const GxPoint> points) {
    lengths_.resize(points.size() - 1);
    for (size_t i = 0; i < lengths_.size(); ++i) lengths_[i] = points[i].Distance(points[i + 1]);
  }

  void Cap(GxPoint end, GxPoint before, double length) {
    math_.approximation_scale(ArcScale(end, 1));
    math_.calc_cap(*this, Vertex(end), Vertex(before), length);
  }

  // A smooth point is joined as the pen turns along a curve: round on the outer side, and on the
  // inner side as well, where a curve that bends more tightly than the pen is wide sweeps the pen's
  // inner half across the far side of its point.
  void Join(GxPoint from, GxPoint corner, GxPoint to, double length_in, double length_out,
            bool smooth) {
    const double turn_cosine =
        length_in > 0 && length_out > 0
            ? veltrip::Dot(corner - from, to - corner) / (length_in * length_out)
            : -1;
    const double half_turn_cosine = std::sqrt(std::max(0.0, (1 + turn_cosine) / 2));
    math_.approximation_scale(ArcScale(corner, half_turn_cosine));
    if (!smooth)
      return math_.calc_join(*this, Vertex(from), Vertex(corner), Vertex(to), length_in,
                             length_out);
    // Where the miter strays from the arc by less than its chords would, it stands for the arc.
    const bool miter_will_do =
        MiterStandsForArc(math_.width() / 2, half_turn_cosine, kSmoothJoinStray);
    const agg::line_join_e join = math_.line_join();
    math_.line_join(miter_will_do ? agg::miter_join : agg::round_join);
    math_.inner_join(agg::inner_round);
    math_.calc_join(*this, Vertex(from), Vertex(corner), Vertex(to), length_in, length_out);
    math_.line_join(join);
    math_.inner_join(kCornerInnerJoin);
  }

  // The arcs of round joins and caps are drawn with chords that stray from them by 1/8 pixel over
  // the scale. Around a corner whose pen holds the whole box, they may stray as far as keeps them
  // out of it: a pen far wider than the page has thousands of chords to an arc, none of which
  // shows. Joins take the miter in place of an arc or a bevel that strays less than the scale
  // allows, which adds only what lies beyond the bevel, nearer to the corner by the cosine of half
  // the turn.
  double ArcScale(GxPoint corner, double half_turn_cosine) const {
    constexpr double kFine = 1;
    constexpr double kStray = 0.125;  // over the scale
    constexpr double kMargin = 1;
    double farthest = 0;  // of the box from the corner
    for (const GxPoint box_corner : {GxPoint{box_.x0, box_.y0}, GxPoint{box_.x1, box_.y0},
                                     GxPoint{box_.x0, box_.y1}, GxPoint{box_.x1, box_.y1}})
      farthest = std::max(farthest, corner.Distance(box_corner));
    const double slack = math_.width() / 2 * half_turn_cosine - farthest - kMargin;
    return slack > kStray / kFine ? kStray / slack : kFine;
  }

  ScanConverter& rasterizer_;
  const StrokeStyle& style_;
  const GxRect box_;
  std::vector<double>& lengths_;
  agg::math_stroke<Outliner> math_;
  StrokePolyline dot_;
  bool drawing_ = false;
  bool covers_ = false;
  int point_count_ = 0;
};

// Cuts polylines into dashes, and passes over the stretches that lie outside a rectangle. Where a
// dash is cut, and how its points round, depends on that rectangle, so it is one that every band of
// the page shares; only the dashes that reach the band's own rectangle are drawn.
class Dasher {
 public:
  Dasher(const StrokePen& pen, const GxRect& walked, const GxRect& drawn, const GxRect& seen,
         Outliner& outliner, StrokePolyline& dash, DvProgress* progress)
      : pen_(pen),
        period_(std::accumulate(pen.dashes.begin(), pen.dashes.end(), 0.0)),
        visible_(walked),
        drawn_(drawn),
        seen_(seen),
        half_width_(HalfWidth(pen.style)),
        outliner_(outliner),
        dash_(dash),
        progress_(progress) {}

  bool IsSolid() const {
    return !(period_ >= kMinDashPeriod) || !std::isfinite(period_) ||
           !std::isfinite(pen_.dash_phase) || std::ranges::min(pen_.dashes) < 0;
  }

  bool StartsOn() {
    Restart();
    return IsOn();
  }

  void Add(const StrokePolyline& line) {
    Restart();
    for (size_t i = 1; i < line.points.size(); ++i)
      AddSegment(line.points[i - 1], line.points[i], line.smooth[i] != 0);
    EndDash();
  }

 private:
  bool IsOn() const { return entry_ % 2 == 0; }

  void NextEntry() {
    entry_ = (entry_ + 1) % pen_.dashes.size();
    left_ = pen_.dashes[entry_];
  }

  void Restart() {
    entry_ = 0;
    left_ = pen_.dashes[0];
    dash_.Clear();
    Skip(pen_.dash_phase);
  }

  void Skip(double distance) {
    if (distance == 0) return;
    EndDash();
    distance = std::fmod(distance, period_);
    if (distance < 0) distance += period_;
    while (distance > 0 && distance >= left_) {
      distance -= left_;
      NextEntry();
    }
    left_ -= distance;
  }

  // A dash that goes on past `to` bends there as the line does, smoothly or not.
  void AddSegment(GxPoint from, GxPoint to, bool smooth_at_end) {
    const double length = from.Distance(to);
    const GxPoint direction = (to - from) * (1 / length);
    double enter = 0, leave = length;
    Narrow(from.x, direction.x, visible_.x0, visible_.x1, enter, leave);
    Narrow(from.y, direction.y, visible_.y0, visible_.y1, enter, leave);
    if (!(enter < leave)) return Skip(length);
    Skip(enter);
    direction_ = direction;
    Walk(from + direction * enter, leave - enter, smooth_at_end && leave == length);
    Skip(length - leave);
  }

  // Narrows a stretch of a line to where one of its coordinates lies between two borders.
  static void Narrow(double origin, double speed, double low, double high, double& enter,
                     double& leave) {
    if (speed == 0) {
      if (origin < low || origin > high) leave = enter;
      return;
    }
    const double at_low = (low - origin) / speed, at_high = (high - origin) / speed;
    enter = std::max(enter, std::min(at_low, at_high));
    leave = std::min(leave, std::max(at_low, at_high));
  }

  void Walk(GxPoint from, double length, bool smooth_at_end) {
    for (double done = 0;; NextEntry()) {
      const bool goes_on = left_ >= length - done;
      const double step = goes_on ? length - done : left_;
      if (IsOn()) {
        // A dash that goes on from the segment before starts where that one ended, and keeps
        // how the line bends there.
        dash_.Append(from + direction_ * done, /*is_smooth=*/true);
        dash_.Append(from + direction_ * (done + step), goes_on && smooth_at_end);
      }
      done += step;
      left_ -= step;
      if (goes_on) return;
      EndDash();
      if (++count_ > kMaxDashStretches) ERR_RaiseMsg(Error::LimitCheck, "too many dashes");
    }
  }

  void EndDash() {
    const std::span<const GxPoint> points = dash_.points;
    if (points.empty()) return;
    const GxRect bbox = GxRect::BBox(points);
    Count(bbox);
    // The outline of a dash that lies wholly outside the drawn rectangle adds nothing to it.
    const bool shows = tk_RectIntersect(bbox, drawn_).has_value();
    if (shows && points.size() == 1) outliner_.Dot(points[0], direction_);
    if (shows && points.size() > 1) outliner_.Open(dash_);
    dash_.Clear();
  }

  // The sender of a stroke charges the page for the dashes that it sees in the page's box, and
  // the host hears of each as it is laid. The rest, which a wide pen may bring near, cost the
  // page their walk.
  void Count(const GxRect& dash_box) {
    constexpr uint64_t kStepsPerUnseenDash = 8;
    if (!progress_) return;
    if (tk_RectIntersect(dash_box.Inflated(half_width_), seen_)) {
      progress_->Pass(1);
    } else {
      progress_->Step(kStepsPerUnseenDash);
    }
  }

  const StrokePen& pen_;
  const double period_;
  const GxRect visible_;
  const GxRect drawn_;
  const GxRect seen_;
  const double half_width_;
  Outliner& outliner_;
  StrokePolyline& dash_;
  GxPoint direction_;
  size_t entry_ = 0;
  double left_ = 0;  // of the entry
  int count_ = 0;
  DvProgress* progress_;
};

// Adds the lines that stand for a curve, as ForEachStrokePoint gives them. A curve whose points
// are all one adds nothing.
void AppendCurve(const Bezier& curve, const GxRect& visible, bool find_cusps,
                 StrokePolyline& line) {
  const auto between = [&](const Bezier& part, const auto& give) {
    // The last point that flattening gives is the part's end, which comes after the lead to it.
    std::optional<GxPoint> pending;
    FlattenCurve(
        part, visible,
        [&](GxPoint point) {
          if (pending) give(*pending);
          pending = point;
        },
        /*cut_runs=*/false, /*keep_ends=*/true);
  };
  ForEachStrokePoint(curve, kCurveTangentLead, find_cusps, /*smooth_end=*/false, between,
                     [&](GxPoint point, bool smooth) { line.Append(point, smooth); });
}

// Flattens the subpath that starts at `nodes[first]`, moved back by `shift`, and answers its last
// node. Segments that follow a close are a subpath of their own, which starts at that close.
size_t FlattenSubpath(std::span<const tk_PathNode> nodes, size_t first, GxPoint shift,
                      const GxRect& visible, bool find_cusps, DvProgress* progress,
                      StrokePolyline& line) {
  line.Clear();
  line.Append(nodes[first].point - shift);
  size_t last = first;
  while (last + 1 < nodes.size() && nodes[last + 1].kind != PthKind::kMove) {
    if (line.points.size() > kMaxLinePoints)
      ERR_RaiseMsg(Error::LimitCheck, "stroke is too complex");
    if (progress && (last - first) % kNodesPerPass == kNodesPerPass - 1) progress->Pass(1);
    if (nodes[++last].kind == PthKind::kCurve) {
      AppendCurve(CurveAt(nodes, last, shift), visible, find_cusps, line);
      last += 2;
    } else {
      line.Append(nodes[last].point - shift);
    }
    if (nodes[last].kind == PthKind::kClose) break;
  }
  return last;
}

}  // namespace

double StrokePen::Reach() const {
  const double miter = style.join == LineJoin::kMiter ? MiterLimit(style) : 0;
  return HalfWidth(style) * std::max(miter, std::numbers::sqrt2) + 1;
}

void Stroker::AddStroke(ScanConverter& rasterizer, std::span<const tk_PathNode> nodes,
                        const StrokePen& pen) {
  constexpr GxRect kEverywhere = {-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL};
  constexpr size_t kFewestClosedPoints = 3;
  // The outline is drawn in the page's frame.
  rasterizer.UsePageFrame();
  const GxPoint shift = rasterizer.page_origin().ToPoint();
  const GxRect box = rasterizer.FramedBox();
  const GxRect visible = box.Inflated(pen.Reach());
  Outliner outliner(rasterizer, pen.style, box, lengths_);
  const GxRect page = rasterizer.FramedPageBox();
  Dasher dasher(pen, page.Inflated(pen.Reach()), visible, page, outliner, dash_,
                rasterizer.progress());
  const bool solid = dasher.IsSolid();
  const bool find_cusps = HalfWidth(pen.style) > kThinHalfWidth;

  for (size_t first = 0; first + 1 < nodes.size() && !outliner.Covers();) {
    // Hidden curves still count toward the length along which dashes are laid.
    const size_t last = FlattenSubpath(nodes, first, shift, solid ? visible : kEverywhere,
                                       find_cusps, rasterizer.progress(), subpath_);
    if (last == first) {
      ++first;
      continue;
    }
    first = last;
    const std::span<const GxPoint> points = subpath_.points;
    if (points.empty() || !tk_RectIntersect(GxRect::BBox(points), visible)) continue;
    if (points.size() == 1) {
      // A subpath of no length has no direction, which only a round cap can do without.
      if (pen.style.cap == LineCap::kRound && (solid || dasher.StartsOn()))
        outliner.Dot(points[0], {1, 0});
    } else if (!solid) {
      dasher.Add(subpath_);
    } else if (nodes[last].kind == PthKind::kClose && points.size() >= kFewestClosedPoints) {
      outliner.Closed(subpath_);
    } else {
      outliner.Open(subpath_);
    }
  }
  if (outliner.Covers()) {
    // All that the rest of the stroke adds lies within it, or out of sight.
    constexpr double kBeyondBox = 1;
    const GxRect cover = box.Inflated(kBeyondBox);
    const GxPoint corners[] = {
        {cover.x0, cover.y0}, {cover.x1, cover.y0}, {cover.x1, cover.y1}, {cover.x0, cover.y1}};
    rasterizer.Reset(rasterizer.box());
    rasterizer.UsePageFrame();
    rasterizer.AddPolygon(corners);
  }
}

}  // namespace veltrip
