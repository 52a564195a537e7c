#include "raster/agg/stroker.h"

#include <agg_math_stroke.h>

#include <algorithm>
#include <array>
#include <numbers>
#include <numeric>
#include <utility>

#include "raster/agg/path_flattening.h"
#include "runtime/error.h"

namespace veltrip {
namespace {

constexpr double kMinWidth = 0.5;
constexpr double kMaxWidth = 1 << 22;
constexpr double kDefaultMiterLimit = 10;
constexpr double kMinDashPeriod = 1.0 / 256;
constexpr int kMaxDashCount = 1 << 22;
constexpr int kMaxOutlinePoints = 1 << 25;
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

void AppendDistinct(std::vector<GxPoint>& points, GxPoint point) {
  if (!(std::fabs(point.x) + std::fabs(point.y) < kFarthest)) return;
  if (points.empty() || !points.back().IsNear(point, kSamePoint)) points.push_back(point);
}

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
    // The only inner join that leaves no holes where segments are shorter than the pen is wide.
    math_.inner_join(agg::inner_jag);
  }

  void Dot(GxPoint point, GxPoint direction) {
    const GxPoint ends[] = {point, point + direction * kDotLength};
    if (math_.line_cap() != agg::butt_cap && ends[0] != ends[1]) Open(ends);
  }

  bool Covers() const { return covers_; }

  void Open(std::span<const GxPoint> points) {
    if (IsCovering(points, /*closed=*/false)) return;
    Measure(points);
    const size_t last = points.size() - 1;
    drawing_ = false;
    Cap(points[0], points[1], lengths_[0]);
    for (size_t i = 1; i < last; ++i)
      Join(points[i - 1], points[i], points[i + 1], lengths_[i - 1], lengths_[i]);
    Cap(points[last], points[last - 1], lengths_[last - 1]);
    for (size_t i = last - 1; i > 0; --i)
      Join(points[i + 1], points[i], points[i - 1], lengths_[i], lengths_[i - 1]);
  }

  // The last point repeats the first.
  void Closed(std::span<const GxPoint> points) {
    if (IsCovering(points, /*closed=*/true)) return;
    Measure(points);
    const size_t count = points.size() - 1;
    drawing_ = false;
    for (size_t i = 0, before = count - 1; i < count; before = i++)
      Join(points[before], points[i], points[i + 1], lengths_[before], lengths_[i]);
    drawing_ = false;
    for (size_t i = count; i-- > 0;) {
      const size_t before = (i == 0 ? count : i) - 1;
      Join(points[i + 1], points[i], points[before], lengths_[i], lengths_[before]);
    }
  }

 private:
  static agg::vertex_dist Vertex(GxPoint point) { return {point.x, point.y}; }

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

  void Join(GxPoint from, GxPoint corner, GxPoint to, double length_in, double length_out) {
    const double turn_cosine =
        length_in > 0 && length_out > 0
            ? veltrip::Dot(corner - from, to - corner) / (length_in * length_out)
            : -1;
    math_.approximation_scale(ArcScale(corner, std::sqrt(std::max(0.0, (1 + turn_cosine) / 2))));
    math_.calc_join(*this, Vertex(from), Vertex(corner), Vertex(to), length_in, length_out);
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
  bool drawing_ = false;
  bool covers_ = false;
  int point_count_ = 0;
};

// Cuts polylines into dashes, and passes over the stretches that lie outside a rectangle. Where a
// dash is cut, and how its points round, depends on that rectangle, so it is one that every band of
// the page shares; only the dashes that reach the band's own rectangle are drawn.
class Dasher {
 public:
  Dasher(const StrokePen& pen, const GxRect& walked, const GxRect& drawn, Outliner& outliner,
         std::vector<GxPoint>& dash)
      : pen_(pen),
        period_(std::accumulate(pen.dashes.begin(), pen.dashes.end(), 0.0)),
        visible_(walked),
        drawn_(drawn),
        outliner_(outliner),
        dash_(dash) {}

  bool IsSolid() const {
    return !(period_ >= kMinDashPeriod) || !std::isfinite(period_) ||
           !std::isfinite(pen_.dash_phase) || std::ranges::min(pen_.dashes) < 0;
  }

  bool StartsOn() {
    Restart();
    return IsOn();
  }

  void Add(std::span<const GxPoint> points) {
    Restart();
    for (size_t i = 1; i < points.size(); ++i) AddSegment(points[i - 1], points[i]);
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
    dash_.clear();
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

  void AddSegment(GxPoint from, GxPoint to) {
    const double length = from.Distance(to);
    const GxPoint direction = (to - from) * (1 / length);
    double enter = 0, leave = length;
    Narrow(from.x, direction.x, visible_.x0, visible_.x1, enter, leave);
    Narrow(from.y, direction.y, visible_.y0, visible_.y1, enter, leave);
    if (!(enter < leave)) return Skip(length);
    Skip(enter);
    direction_ = direction;
    Walk(from + direction * enter, leave - enter);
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

  void Walk(GxPoint from, double length) {
    for (double done = 0;; NextEntry()) {
      const bool goes_on = left_ >= length - done;
      const double step = goes_on ? length - done : left_;
      if (IsOn()) {
        AppendDistinct(dash_, from + direction_ * done);
        AppendDistinct(dash_, from + direction_ * (done + step));
      }
      done += step;
      left_ -= step;
      if (goes_on) return;
      EndDash();
      if (++count_ > kMaxDashCount) ERR_RaiseMsg(Error::LimitCheck, "too many dashes");
    }
  }

  void EndDash() {
    // The outline of a dash that lies wholly outside the drawn rectangle adds nothing to it.
    const bool shows = !dash_.empty() && tk_RectIntersect(GxRect::BBox(dash_), drawn_);
    if (shows && dash_.size() == 1) outliner_.Dot(dash_[0], direction_);
    if (shows && dash_.size() > 1) outliner_.Open(dash_);
    dash_.clear();
  }

  const StrokePen& pen_;
  const double period_;
  const GxRect visible_;
  const GxRect drawn_;
  Outliner& outliner_;
  std::vector<GxPoint>& dash_;
  GxPoint direction_;
  size_t entry_ = 0;
  double left_ = 0;  // of the entry
  int count_ = 0;
};

// Flattens the subpath that starts at `nodes[first]`, moved back by `shift`, and answers its last
// node. Segments that follow a close are a subpath of their own, which starts at that close.
size_t FlattenSubpath(std::span<const tk_PathNode> nodes, size_t first, GxPoint shift,
                      const GxRect& visible, std::vector<GxPoint>& points) {
  const auto line_to = [&](GxPoint point) { AppendDistinct(points, point); };
  points.clear();
  line_to(nodes[first].point - shift);
  size_t last = first;
  while (last + 1 < nodes.size() && nodes[last + 1].kind != PthKind::kMove) {
    if (nodes[++last].kind == PthKind::kCurve) {
      FlattenCurve(CurveAt(nodes, last, shift), visible, line_to, /*cut_runs=*/false,
                   /*keep_ends=*/true);
      last += 2;
    } else {
      line_to(nodes[last].point - shift);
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
  Dasher dasher(pen, rasterizer.FramedPageBox().Inflated(pen.Reach()), visible, outliner, dash_);
  const bool solid = dasher.IsSolid();

  for (size_t first = 0; first + 1 < nodes.size() && !outliner.Covers();) {
    // Hidden curves still count toward the length along which dashes are laid.
    const size_t last =
        FlattenSubpath(nodes, first, shift, solid ? visible : kEverywhere, subpath_);
    if (last == first) {
      ++first;
      continue;
    }
    first = last;
    if (subpath_.empty() || !tk_RectIntersect(GxRect::BBox(subpath_), visible)) continue;
    if (subpath_.size() == 1) {
      // A subpath of no length has no direction, which only a round cap can do without.
      if (pen.style.cap == LineCap::kRound && (solid || dasher.StartsOn()))
        outliner.Dot(subpath_[0], {1, 0});
    } else if (!solid) {
      dasher.Add(subpath_);
    } else if (nodes[last].kind == PthKind::kClose && subpath_.size() >= kFewestClosedPoints) {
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
