/*
 * Holds a set of pixels as nothing, everything, one rectangle or rows of spans, and clips, tests
 * and outlines with it. A polygon that is a plain rectangle skips scanning; others are scanned
 * into rows, which Compact turns into the simplest form that fits. Intersect also ends in Compact
 * when either side has rows, so a result that comes out rectangular loses them. The queries choose
 * by kind and by whether rows_ is set. Bounds end one past the last pixel, while a span's last is
 * a pixel it holds, so conversions add or take one.
 */
#include "geometry/rgn.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "geometry/span_rows.h"

namespace veltrip {
namespace {

// The box of a closed five-point path along the axes, at least one pixel each way.
std::optional<GxIRect> AsRectangle(const IntPath& path) {
  const std::vector<GxIPt>& p = path.points;
  if (p.size() != 5 || p[0] != p[4] || path.kinds[0] != PthKind::kMove) return std::nullopt;
  const auto is_straight = [](PthKind kind) {
    return kind == PthKind::kLine || kind == PthKind::kClose;
  };
  if (!std::all_of(path.kinds.begin() + 1, path.kinds.end(), is_straight)) return std::nullopt;
  // The second and fourth points must be the other two corners, in either order, so both
  // directions of travel pass.
  const GxIPt across = {p[2].x, p[0].y};
  const GxIPt down = {p[0].x, p[2].y};
  if (!(p[1] == across && p[3] == down) && !(p[1] == down && p[3] == across)) return std::nullopt;
  const GxIRect box = GxIRect::BBox(p);
  // A flat box is widened: x from 3 to 3 becomes 3 to 4.
  return GxIRect{box.x0, box.y0, std::max(box.x1, box.x0 + 1), std::max(box.y1, box.y0 + 1)};
}

void AddCommonSpans(std::span<const PixelSpan> a, std::span<const PixelSpan> b, SpanRows& rows) {
  for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    rows.AddSpan({std::max(a[i].first, b[j].first), std::min(a[i].last, b[j].last)});
    ++(a[i].last < b[j].last ? i : j);
  }
}

// The first span of the row that ends at or after x.
const PixelSpan* FindSpan(std::span<const PixelSpan> row, int32_t x) {
  // The span found may still start to the right of x, so callers check it again.
  const auto found = std::ranges::lower_bound(row, x, {}, &PixelSpan::last);
  return found == row.end() ? nullptr : &*found;
}

// `meets` records that some row touches the rectangle, `misses` that some of it is uncovered. Both
// together settle the answer at once, so if `misses` still holds after the loop, nothing was met.
Visibility TestRows(const SpanRows& rows, const GxIRect& bounds, const GxIRect& rect) {
  bool misses = rect.y0 < bounds.y0 || rect.y1 > bounds.y1;
  bool meets = false;
  const int32_t top = std::max(rect.y0, bounds.y0);
  // A rectangle without height still has one row tested.
  const int32_t bottom = std::max(std::min(rect.y1, bounds.y1), top + 1);
  for (int32_t y = top; y < bottom; ++y) {
    const PixelSpan* span = FindSpan(rows.Row(y), rect.x0);
    meets = meets || (span && span->first <= rect.x1);
    // A span has no gaps, so finding both ends in the same one covers everything between them.
    misses = misses || !span || !span->Contains(rect.x0) || !span->Contains(rect.x1);
    if (meets && misses) return Visibility::kPartly;
  }
  return misses ? Visibility::kOutside : Visibility::kInside;
}

// A part of a line segment, as fractions of the way along it.
struct Stretch {
  double from = 0;
  double to = 1;

  // Keeps the part where `start + t * delta` lies in low..high.
  void Confine(double start, double delta, double low, double high) {
    if (delta == 0) {
      // `from` starts at 0 and never falls, and `to` never rises, so -1 leaves the stretch empty
      // whatever the other axis does.
      if (start < low || start > high) to = -1;
      return;
    }
    // With a negative delta the high limit is met first, hence the min and max below. From 10 with
    // delta -10, the range 2..5 gives 0.8 and 0.5, which keeps 0.5 to 0.8.
    const double at_low = (low - start) / delta;
    const double at_high = (high - start) / delta;
    from = std::max(from, std::min(at_low, at_high));
    to = std::min(to, std::max(at_low, at_high));
  }
};

std::optional<Stretch> StretchWithin(const GxRect& box, GxIPt from, GxIPt to) {
  Stretch stretch;
  stretch.Confine(from.x, to.x - from.x, box.x0, box.x1);
  stretch.Confine(from.y, to.y - from.y, box.y0, box.y1);
  // Equal fractions pass: the segment then touches the box at a single point.
  if (stretch.from > stretch.to) return std::nullopt;
  return stretch;
}

// Adds a segment, continuing the polyline when it starts where the last one ended.
void AddSegment(IntPath& path, GxIPt from, GxIPt to) {
  if (path.empty() || path.points.back() != from) path.Append(PthKind::kMove, from);
  path.Append(PthKind::kLine, to);
}

void ClipSegmentToRect(const GxIRect& rect, GxIPt from, GxIPt to, IntPath& out) {
  const std::optional<Stretch> inside = StretchWithin(rect.ToRect(), from, to);
  if (!inside) return;
  const GxIPt start = GxIPt::Round(Lerp(from.ToPoint(), to.ToPoint(), inside->from));
  const GxIPt end = GxIPt::Round(Lerp(from.ToPoint(), to.ToPoint(), inside->to));
  // A piece whose ends round to the same pixel is dropped.
  if (start != end) AddSegment(out, start, end);
}

// Walks the segment pixel by pixel, but only where it is near the region.
void ClipSegmentToSpans(const Rgn& region, GxIPt from, GxIPt to, IntPath& out) {
  // The margin keeps rounding near the edge of the bounds from cutting off pixels of the region.
  const std::optional<Stretch> near =
      StretchWithin(region.GetBounds().ToRect().Inflated(2), from, to);
  if (!near) return;
  // One step for each pixel along the longer axis. The two points must differ, or `position` would
  // divide by zero.
  const int32_t steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
  const auto position = [&](int64_t step) {
    return GxIPt::Round(Lerp(from.ToPoint(), to.ToPoint(), static_cast<double>(step) / steps));
  };
  const auto last = static_cast<int64_t>(near->to * steps);
  for (auto step = static_cast<int64_t>(near->from * steps); step <= last; ++step) {
    const GxIPt start = position(step);
    if (!region.ContainsPoint(start)) continue;
    while (step < steps && region.ContainsPoint(position(step))) ++step;
    // The piece ends at the first pixel found outside, or at the segment's end. If steps 3 to 6
    // are inside, it runs from position 3 to position 7, and the walk resumes at 8.
    if (position(step) != start) AddSegment(out, start, position(step));
  }
}

}  // namespace

Rgn Rgn::NewEmpty() {
  Rgn region;
  region.kind_ = RgnKind::kEmpty;
  return region;
}

Rgn Rgn::FromRect(const GxIRect& rect) {
  // A rectangle flat in just one direction is not empty here: 3 to 3 across and 0 to 5 down stays
  // a kRect.
  if (rect.x0 == rect.x1 && rect.y0 == rect.y1) return NewEmpty();
  Rgn region;
  region.kind_ = RgnKind::kRect;
  region.bounds_ = GxIRect::Truncate(rect.Normalized().ToRect());
  return region;
}

Rgn Rgn::FromPolygon(const IntPath& path, FillRule rule) {
  if (const std::optional<GxIRect> rect = AsRectangle(path)) return FromRect(*rect);
  // A lone segment encloses nothing, though its crossings may fall on pixel centres.
  if (path.size() < 3 && std::ranges::count(path.kinds, PthKind::kCurve) == 0) return NewEmpty();
  return Compact(ScanPolygon(path, rule));
}

Rgn Rgn::Compact(SpanRows rows) {
  const std::span<const PixelSpan> spans = rows.AllSpans();
  if (spans.empty()) return NewEmpty();
  // Empty rows at either end are trimmed next; those loops stop because at least one span exists.
  GxIRect bounds = {std::ranges::min(spans, {}, &PixelSpan::first).first, rows.FirstRow(),
                    std::ranges::max(spans, {}, &PixelSpan::last).last + 1, rows.EndOfRows()};
  while (rows.Row(bounds.y0).empty()) ++bounds.y0;
  while (rows.Row(bounds.y1 - 1).empty()) --bounds.y1;
  // A full-width span leaves no room for another in its row, so as many of them as rows means a
  // solid rectangle. Three rows of 5..9 from row 2 have bounds 5, 2, 10, 5 and three such spans.
  if (std::ranges::count(spans, PixelSpan{bounds.x0, bounds.x1 - 1}) == bounds.Height()) {
    return FromRect(bounds);
  }
  Rgn region;
  region.kind_ = RgnKind::kSpans;
  region.bounds_ = bounds;
  // `spans` views the storage of `rows`, so the move must come after its last use.
  region.rows_ = std::make_shared<const SpanRows>(std::move(rows));
  return region;
}

Rgn Rgn::Intersect(const Rgn& other) const {
  if (kind_ == RgnKind::kEmpty || other.kind_ == RgnKind::kAll) return *this;
  if (other.kind_ == RgnKind::kEmpty || kind_ == RgnKind::kAll) return other;
  const GxIRect common = bounds_.Intersect(other.bounds_);
  if (common.IsEmpty()) return NewEmpty();
  if (!rows_ && !other.rows_) return FromRect(common);
  // Swapping puts the side with rows first, so this recurses just once.
  if (!rows_) return other.Intersect(*this);
  if (!other.rows_ && common == bounds_) return *this;

  // A rectangle on the other side acts as one span repeated in each row.
  const PixelSpan whole_row[] = {{common.x0, common.x1 - 1}};
  SpanRows rows(common.y0);
  for (int32_t y = common.y0; y < common.y1; ++y) {
    AddCommonSpans(rows_->Row(y), other.rows_ ? other.rows_->Row(y) : whole_row, rows);
    // Ended even when nothing was added, so that later rows keep their y.
    rows.EndRow();
  }
  return Compact(std::move(rows));
}

Visibility Rgn::TestRect(const GxIRect& rect) const {
  if (kind_ == RgnKind::kAll) return Visibility::kInside;
  // Touching counts as meeting, so a rectangle that only shares an edge with a kRect region is
  // kPartly.
  if (kind_ == RgnKind::kEmpty || !tk_RectIntersect(rect.ToRect(), bounds_.ToRect())) {
    return Visibility::kOutside;
  }
  if (rows_) return TestRows(*rows_, bounds_, rect);
  return bounds_.Contains(rect) ? Visibility::kInside : Visibility::kPartly;
}

bool Rgn::ContainsPoint(GxIPt point) const {
  if (kind_ == RgnKind::kRect) {
    return bounds_.x0 < point.x && point.x < bounds_.x1 && bounds_.y0 < point.y &&
           point.y < bounds_.y1;
  }
  if (!rows_) return kind_ == RgnKind::kAll;
  const PixelSpan* span = FindSpan(rows_->Row(point.y), point.x);
  return span && span->Contains(point.x);
}

IntPath Rgn::ClipPolyline(const IntPath& polyline) const {
  if (kind_ == RgnKind::kAll) return polyline;
  IntPath inside;
  if (kind_ == RgnKind::kEmpty) return inside;
  for (size_t i = 1; i < polyline.size(); ++i) {
    if (polyline.kinds[i] == PthKind::kMove) continue;
    const GxIPt from = polyline.points[i - 1];
    const GxIPt to = polyline.points[i];
    // A segment without length is kept as a dot if its point is inside, and never reaches the
    // clippers, which would drop it or divide by zero.
    if (from == to) {
      if (ContainsPoint(from)) AddSegment(inside, from, to);
    } else if (rows_) {
      ClipSegmentToSpans(*this, from, to, inside);
    } else {
      ClipSegmentToRect(bounds_, from, to, inside);
    }
  }
  return inside;
}

IntPath Rgn::ToSquares() const {
  IntPath squares;
  const auto add = [&squares](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    squares.Append(PthKind::kMove, {x0, y0});
    for (const GxIPt corner : {GxIPt{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
      squares.Append(PthKind::kLine, corner);
  };
  if (!rows_) {
    if (kind_ == RgnKind::kRect) add(bounds_.x0, bounds_.y0, bounds_.x1, bounds_.y1);
    return squares;
  }
  const auto alike = [](std::span<const PixelSpan> a, std::span<const PixelSpan> b) {
    return std::ranges::equal(a, b);
  };
  // Rows that are alike form one band. If rows 2 and 3 match and 4 differs, each span of row 2
  // gives a square from 2 to 4. At the end of the rows the comparison is skipped, which flushes
  // the last band.
  for (int32_t top = rows_->FirstRow(), y = top + 1; top < rows_->EndOfRows(); ++y) {
    if (y < rows_->EndOfRows() && alike(rows_->Row(y), rows_->Row(top))) continue;
    for (const PixelSpan span : rows_->Row(top)) add(span.first, top, span.last + 1, y);
    top = y;
  }
  return squares;
}

IntPath Rgn::ToPolygons() const {
  if (rows_) return TraceOutlines(*rows_);
  // kAll yields an empty path just as kEmpty does, so callers must tell them apart by other means.
  if (kind_ != RgnKind::kRect) return {};
  const auto [x0, y0, x1, y1] = bounds_;
  return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}},
          {PthKind::kMove, PthKind::kLine, PthKind::kLine, PthKind::kLine, PthKind::kLine}};
}

}  // namespace veltrip
