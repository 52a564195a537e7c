#include "geometry/stroke.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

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

  void DashSubpath(std::span<const GxPoint> vertices) {
    GxPoint pen = vertices.front();
    vertices = vertices.subspan(1);
    for (size_t stretch = first_stretch_; !vertices.empty(); ++stretch) {
      if (++stretches_ > kMaxDashStretches) ERR_Raise(GXE::LimitCheck);
      const bool drawn = stretch % 2 == 0;
      double left = stretch == first_stretch_ ? first_length_ : Length(stretch);
      // A line far longer than the page would be cut into dashes that cannot be seen. Whole
      // periods are passed over, which leaves the next stretch where it was in the pattern.
      if (const double hidden = HiddenAhead(pen, vertices.front()); hidden > left + period_) {
        const double periods = std::floor((hidden - left) / period_);
        pen = pen + Direction(pen, vertices.front()) * (left + periods * period_);
        continue;
      }
      if (drawn) {
        laid_();
        out_.MoveTo(pen);
      }
      if (drawn && left == 0 && pen.Distance(vertices.front()) > 0) {
        out_.LineTo(pen + Direction(pen, vertices.front()) * kDotLength);
        continue;
      }
      do {
        const double distance = pen.Distance(vertices.front());
        if (distance > left) {
          pen = Lerp(pen, vertices.front(), left / distance);
        } else {
          pen = vertices.front();
          vertices = vertices.subspan(1);
        }
        left -= distance;
        if (drawn) out_.LineTo(pen);
      } while (left > 0 && !vertices.empty());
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
  Outliner(const StrokeStyle& style, Pth& out)
      : style_(style), radius_(std::fabs(style.width) / 2), out_(out) {}

  void OutlineSubpath(std::span<const GxPoint> points) {
    if (points.size() < 2) return;
    vertices_.clear();
    std::ranges::unique_copy(points, std::back_inserter(vertices_),
                             [](GxPoint a, GxPoint b) { return a.IsNear(b); });
    if (vertices_.size() == 1) return AddDot(vertices_[0]);

    const size_t last = vertices_.size() - 1;
    const bool closed = vertices_[0].IsNear(vertices_[last]);
    for (size_t i = 0; i < last; ++i) {
      FFS_CountWork(kWorkPerOutlinePoint);  // so that a long outline can be stopped part way
      const GxPoint* before = i > 0 ? &vertices_[i - 1] : closed ? &vertices_[last - 1] : nullptr;
      const GxPoint* after = i + 1 < last ? &vertices_[i + 2] : closed ? &vertices_[1] : nullptr;
      const GxPoint direction = Direction(vertices_[i], vertices_[i + 1]);
      out_.MoveTo(vertices_[i] + RightOf(direction) * radius_);
      AddEnd(vertices_[i], direction, before);
      out_.LineTo(vertices_[i + 1] - RightOf(direction) * radius_);
      AddEnd(vertices_[i + 1], -direction, after);
      out_.ClosePath();
    }
  }

 private:
  // A subpath without length has no direction, so only a round cap shows it.
  void AddDot(GxPoint at) {
    constexpr GxPoint kAlongX = {1, 0};
    if (style_.cap != LineCap::kRound) return;
    out_.MoveTo(at + RightOf(kAlongX) * radius_);
    AddCap(at, kAlongX, style_.cap);
    AddCap(at, -kAlongX, style_.cap);
    out_.ClosePath();
  }

  void AddEnd(GxPoint at, GxPoint inward, const GxPoint* neighbour) {
    if (!neighbour) return AddCap(at, inward, style_.cap);
    if (style_.join == LineJoin::kRound) return AddCap(at, inward, LineCap::kRound);
    AddHalfJoin(at, inward, Direction(at, *neighbour));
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

  void AddHalfJoin(GxPoint at, GxPoint inward, GxPoint to_neighbour) {
    const bool outer_is_right = inward.x * to_neighbour.y - inward.y * to_neighbour.x >= 0;
    const GxPoint own_edge = outer_is_right ? RightOf(inward) : -RightOf(inward);
    const GxPoint other_edge = outer_is_right ? -RightOf(to_neighbour) : RightOf(to_neighbour);
    // The square of the sine of half the angle between the segments.
    const double openness = (1 + own_edge.x * other_edge.x + own_edge.y * other_edge.y) / 2;
    const bool mitred = style_.join == LineJoin::kMiter && openness >= kGxEpsilon * kGxEpsilon &&
                        style_.miter_limit * std::sqrt(openness) >= 1;

    if (!outer_is_right) out_.LineTo(at + other_edge * radius_);
    if (mitred) out_.LineTo(at + (own_edge + other_edge) * (radius_ / (2 * openness)));
    if (outer_is_right) out_.LineTo(at + other_edge * radius_);
    out_.LineTo(at - RightOf(inward) * radius_);
  }

  const StrokeStyle& style_;
  double radius_ = 0;
  Pth& out_;
  std::vector<GxPoint> vertices_;
};

}  // namespace

Ref<Pth> Pth_Dash(const Pth& path, std::span<const double> lengths, double phase,
                  const std::optional<GxRect>& visible, FunctionRef<void()> laid) {
  // After an odd number of entries dashes and gaps have changed places.
  const double period =
      std::accumulate(lengths.begin(), lengths.end(), 0.0) * (lengths.size() % 2 == 0 ? 1 : 2);
  if (!(period > 0) || std::ranges::min(lengths) < 0) return path.Copy();

  Ref<Pth> dashes = Pth::New();
  Dasher dasher(lengths, period, phase, visible, laid, *dashes);
  path.ForEachSubpath(
      [&](size_t first, size_t count) { dasher.DashSubpath(path.Points().subspan(first, count)); });
  return dashes;
}

Ref<Pth> Pth_StrokeOutline(const Pth& path, const StrokeStyle& style) {
  Ref<Pth> outline = Pth::New();
  Outliner outliner(style, *outline);
  path.ForEachSubpath([&](size_t first, size_t count) {
    outliner.OutlineSubpath(path.Points().subspan(first, count));
  });
  return outline;
}

}  // namespace veltrip
