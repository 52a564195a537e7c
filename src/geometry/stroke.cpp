#include "geometry/stroke.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "geometry/curve.h"
#include "stream/progress.h"

namespace veltrip {
namespace {

// Dashes and gaps in one path. The outline of each dash may take a kilobyte to paint.
constexpr int kMaxDashStretches = 1 << 19;
// The length given to a dash of no length, so that its caps know which way the path runs.
constexpr double kDotLength = 1e-4;
// The work of outlining one point of a centre line, in the units of decoding a byte.
constexpr uint64_t kWorkPerOutlinePoint = 64;

GxPoint RightOf(GxPoint direction) { return {direction.y, -direction.x}; }

GxPoint Direction(GxPoint from, GxPoint to) { return (to - from) * (1 / from.Distance(to)); }

// Walks along subpaths, drawing every second stretch of a dash pattern.
class Dasher {
 public:
  Dasher(std::span<const double> lengths, double period, double phase,
         const std::optional<GxRect>& visible, FunctionRef<void()> laid, Pth& out)
      : lengths_(lengths), period_(period), visible_(visible), laid_(laid), out_(out) {
    phase = std::isfinite(phase) ? std::fmod(phase, period) : 0;
    if (phase < 0) phase += period;
    for (; phase > 0 && phase >= Length(first_stretch_); ++first_stretch_) {
      phase -= Length(first_stretch_);
    }
    first_length_ = Length(first_stretch_) - phase;
  }

  // The subpath of `count` elements from `first`. A dash that goes on across a smooth point of
  // the path is smooth there too.
  void DashSubpath(const Pth& path, size_t first, size_t count) {
    const std::span<const GxPoint> points = path.Points().subspan(first, count);
    GxPoint pen = points.front();
    size_t next = 1;  // the point that the pen goes to
    for (size_t stretch = first_stretch_; next < points.size(); ++stretch) {
      if (++stretches_ > kMaxDashStretches) ERR_Raise(GXE::LimitCheck);
      const bool drawn = stretch % 2 == 0;
      double left = stretch == first_stretch_ ? first_length_ : Length(stretch);
      // A line far longer than the page would be cut into dashes that cannot be seen. Whole
      // periods are passed over, which leaves the next stretch where it was in the pattern.
      if (const double hidden = HiddenAhead(pen, points[next]); hidden > left + period_) {
        const double periods = std::floor((hidden - left) / period_);
        pen = pen + Direction(pen, points[next]) * (left + periods * period_);
        continue;
      }
      if (drawn) {
        laid_();
        out_.MoveTo(pen);
      }
      if (drawn && left == 0 && pen.Distance(points[next]) > 0) {
        out_.LineTo(pen + Direction(pen, points[next]) * kDotLength);
        continue;
      }
      do {
        const double distance = pen.Distance(points[next]);
        bool smooth = false;
        if (distance > left) {
          pen = Lerp(pen, points[next], left / distance);
        } else {
          pen = points[next];
          smooth = path.IsSmooth(first + next++);
        }
        left -= distance;
        if (drawn && smooth) {
          out_.SmoothLineTo(pen);
        } else if (drawn) {
          out_.LineTo(pen);
        }
      } while (left > 0 && next < points.size());
    }
  }

 private:
  double Length(size_t stretch) const { return lengths_[stretch % lengths_.size()]; }

  // How far the line from `from` to `to` runs outside the visible box before it enters it, or to
  // its end when it never does.
  double HiddenAhead(GxPoint from, GxPoint to) const {
    if (!visible_) return 0;
    const GxPoint along = to - from;
    double enter = 0, leave = 1;
    const auto narrow = [&](double origin, double speed, double low, double high) {
      if (speed == 0) {
        if (origin < low || origin > high) leave = -1;
        return;
      }
      const double at_low = (low - origin) / speed, at_high = (high - origin) / speed;
      enter = std::max(enter, std::min(at_low, at_high));
      leave = std::min(leave, std::max(at_low, at_high));
    };
    narrow(from.x, along.x, visible_->x0, visible_->x1);
    narrow(from.y, along.y, visible_->y0, visible_->y1);
    const double length = from.Distance(to);
    return enter <= leave ? enter * length : length;
  }

  std::span<const double> lengths_;
  double period_;
  std::optional<GxRect> visible_;
  FunctionRef<void()> laid_;
  Pth& out_;
  size_t first_stretch_ = 0;
  double first_length_ = 0;
  int stretches_ = 0;
};

// Each end of a patch runs from the right of its segment round the back to the left, as seen from
// the end point `at` looking along the segment in the direction `inward`.
class Outliner {
 public:
  // `stray` is how far in the path's space the outline may stray from the pen's sweep at a smooth
  // point, where a miter that strays less stands for the round turn of the pen.
  Outliner(const StrokeStyle& style, double stray, Pth& out)
      : style_(style), radius_(std::fabs(style.width) / 2), stray_(stray), out_(out) {}

  void OutlineSubpath(const Pth& path, size_t first, size_t count) {
    if (count < 2) return;
    TakeVertices(path, first, count);
    if (vertices_.size() == 1) {
      if (style_.cap == LineCap::kRound) AddDisc(vertices_[0]);
      return;
    }

    const size_t last = vertices_.size() - 1;
    const bool closed = vertices_[0].IsNear(vertices_[last]);
    for (size_t i = 0; i < last; ++i) {
      FFS_CountWork(kWorkPerOutlinePoint);  // so that a long outline can be stopped part way
      const GxPoint* before = i > 0 ? &vertices_[i - 1] : closed ? &vertices_[last - 1] : nullptr;
      const GxPoint* after = i + 1 < last ? &vertices_[i + 2] : closed ? &vertices_[1] : nullptr;
      const GxPoint direction = Direction(vertices_[i], vertices_[i + 1]);
      out_.MoveTo(vertices_[i] + RightOf(direction) * radius_);
      AddEnd(vertices_[i], direction, before, smooth_[i] != 0);
      out_.LineTo(vertices_[i + 1] - RightOf(direction) * radius_);
      AddEnd(vertices_[i + 1], -direction, after, smooth_[i + 1] != 0);
      out_.ClosePath();
    }
    AddCusps();
    if (!closed) AddDiscsNearEnds();
  }

 private:
  // The distinct points of the subpath, and whether each is smooth: a point that nearly repeats
  // the one before is left out, and makes that one a corner unless both are smooth. The ends of
  // the subpath are never smooth.
  void TakeVertices(const Pth& path, size_t first, size_t count) {
    vertices_.clear();
    smooth_.clear();
    const std::span<const GxPoint> points = path.Points().subspan(first, count);
    for (size_t i = 0; i < points.size(); ++i) {
      const bool smooth = path.IsSmooth(first + i);
      if (!vertices_.empty() && vertices_.back().IsNear(points[i])) {
        smooth_.back() = smooth_.back() != 0 && smooth;
        continue;
      }
      vertices_.push_back(points[i]);
      smooth_.push_back(smooth);
    }
    smooth_.front() = smooth_.back() = 0;
  }

  // Where a curve turns back on itself within one of its lines, at a cusp or a bend far tighter
  // than the pen, the pen turns half round about that point, whichever way the lines turn: the
  // ends of the two lines there cover only the side of it that they face.
  void AddCusps() {
    for (size_t i = 1; i + 1 < vertices_.size(); ++i) {
      if (smooth_[i] != 0 && TurnsBack(vertices_[i - 1], vertices_[i], vertices_[i + 1]))
        AddDisc(vertices_[i]);
    }
  }

  // A round join next to an end keeps the part of its disc that reaches past the end. The patch of
  // the join's other line holds the whole disc where that line is at least the pen's half width
  // long, and one disc more would only paint the edge of the first twice.
  void AddDiscsNearEnds() {
    const size_t last = vertices_.size() - 1;
    if (style_.join != LineJoin::kRound || last < 2) return;
    const bool round_cap = style_.cap == LineCap::kRound;
    const auto needs_disc = [&](size_t end, size_t join, size_t beyond) {
      return smooth_[join] == 0 &&
             JoinReachesPastEnd(vertices_[end], vertices_[join], vertices_[beyond], radius_,
                                round_cap) &&
             vertices_[join].Distance(vertices_[beyond]) < radius_;
    };
    const bool first = needs_disc(0, 1, 2);
    if (first) AddDisc(vertices_[1]);
    if (needs_disc(last, last - 1, last - 2) && (last > 2 || !first)) AddDisc(vertices_[last - 1]);
  }

  // A subpath without length has no direction, so only a round cap shows it.
  void AddDisc(GxPoint at) {
    constexpr GxPoint kAlongX = {1, 0};
    out_.MoveTo(at + RightOf(kAlongX) * radius_);
    AddCap(at, kAlongX, LineCap::kRound);
    AddCap(at, -kAlongX, LineCap::kRound);
    out_.ClosePath();
  }

  // A smooth point is joined as the pen turns along a curve, round, or mitred where the miter
  // strays from that by less than `stray_`.
  void AddEnd(GxPoint at, GxPoint inward, const GxPoint* neighbour, bool smooth) {
    if (!neighbour) return AddCap(at, inward, style_.cap);
    const GxPoint to_neighbour = Direction(at, *neighbour);
    if (smooth) {
      const double half_turn_cosine = std::sqrt(std::max(0.0, (1 - Dot(inward, to_neighbour)) / 2));
      if (!MiterStandsForArc(radius_, half_turn_cosine, stray_))
        return AddCap(at, inward, LineCap::kRound);
      return AddHalfJoin(at, inward, to_neighbour, /*mitred=*/true);
    }
    if (style_.join == LineJoin::kRound) return AddCap(at, inward, LineCap::kRound);
    AddHalfJoin(at, inward, to_neighbour, style_.join == LineJoin::kMiter);
  }

  void AddCap(GxPoint at, GxPoint inward, LineCap cap) {
    const GxPoint right = RightOf(inward) * radius_;
    const GxPoint back = -inward * radius_;
    if (cap == LineCap::kRound) {
      AddQuarterCircle(at, right, back);
      AddQuarterCircle(at, back, -right);
      return;
    }
    if (cap == LineCap::kSquare) {
      out_.LineTo(at + right + back);
      out_.LineTo(at - right + back);
    }
    out_.LineTo(at - right);
  }

  void AddQuarterCircle(GxPoint centre, GxPoint from, GxPoint to) {
    constexpr double kHandle = 0.55;
    out_.CurveTo(centre + from + to * kHandle, centre + to + from * kHandle, centre + to);
  }

  // With `mitred`, the miter limit still holds.
  void AddHalfJoin(GxPoint at, GxPoint inward, GxPoint to_neighbour, bool mitred) {
    const bool outer_is_right = inward.x * to_neighbour.y - inward.y * to_neighbour.x >= 0;
    const GxPoint own_edge = outer_is_right ? RightOf(inward) : -RightOf(inward);
    const GxPoint other_edge = outer_is_right ? -RightOf(to_neighbour) : RightOf(to_neighbour);
    // The square of the sine of half the angle between the segments.
    const double openness = (1 + own_edge.x * other_edge.x + own_edge.y * other_edge.y) / 2;
    mitred = mitred && openness >= kGxEpsilon * kGxEpsilon &&
             style_.miter_limit * std::sqrt(openness) >= 1;

    if (!outer_is_right) out_.LineTo(at + other_edge * radius_);
    if (mitred) out_.LineTo(at + (own_edge + other_edge) * (radius_ / (2 * openness)));
    if (outer_is_right) out_.LineTo(at + other_edge * radius_);
    out_.LineTo(at - RightOf(inward) * radius_);
  }

  const StrokeStyle& style_;
  double radius_ = 0;
  double stray_ = 0;
  Pth& out_;
  std::vector<GxPoint> vertices_;
  std::vector<uint8_t> smooth_;
};

// The most that a unit length in the matrix's space becomes.
double LargestStretch(const GxMatrix& m) {
  const double sum = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d;
  const double determinant = m.Determinant();
  return std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * determinant * determinant))) / 2);
}

}  // namespace

Ref<Pth> Pth_Dash(const Pth& path, std::span<const double> lengths, double phase,
                  const std::optional<GxRect>& visible, FunctionRef<void()> laid) {
  // After an odd number of entries dashes and gaps have changed places.
  const double period =
      std::accumulate(lengths.begin(), lengths.end(), 0.0) * (lengths.size() % 2 == 0 ? 1 : 2);
  if (!(period > 0) || std::ranges::min(lengths) < 0) return path.Copy();

  Ref<Pth> dashes = Pth::New();
  Dasher dasher(lengths, period, phase, visible, laid, *dashes);
  path.ForEachSubpath([&](size_t first, size_t count) { dasher.DashSubpath(path, first, count); });
  return dashes;
}

Ref<Pth> Pth_StrokeOutline(const Pth& path, const StrokeStyle& style, const GxMatrix& to_device) {
  const double stretch = LargestStretch(to_device);
  Ref<Pth> outline = Pth::New();
  Outliner outliner(style, stretch > 0 ? kSmoothJoinStray / stretch : 0, *outline);
  path.ForEachSubpath(
      [&](size_t first, size_t count) { outliner.OutlineSubpath(path, first, count); });
  return outline;
}

}  // namespace veltrip
