/*
 * Builds, edits, flattens and queries paths held as parallel arrays of points and kinds, with a
 * third array of smooth marks that may be shorter or empty. Building calls check each point
 * against the declared box, if there is one, before they append. Flattening takes the arrays out
 * and appends everything anew, so marks have to be set again as indices shift. Region tests go
 * through whole-pixel points. Much of the code relies on a path starting with a move and on each
 * close carrying its subpath's start.
 */
#include "geometry/pth.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/arc.h"
#include "geometry/curve.h"
#include "geometry/rgn.h"

namespace veltrip {
namespace {

constexpr double kRectTolerance = 0.001;
// The flattening of paths in device pixels that come with no flatness of their own.
constexpr double kDefaultFlatness = 1;
constexpr double kDefaultResolution = 1000;
constexpr double kExportNudge = 0.001;

// `fineness` turns the curve's largest second difference into the square of the line count.
int CountLines(const Bezier& curve, double fineness) {
  constexpr int kMaxLines = 499;
  // Control points at even steps along a line have no second difference, so such a curve becomes a
  // single line.
  const GxPoint first = (curve[2] - curve[1]) - (curve[1] - curve[0]);
  const GxPoint second = (curve[3] - curve[2]) - (curve[2] - curve[1]);
  const double bend =
      std::max({std::fabs(first.x), std::fabs(first.y), std::fabs(second.x), std::fabs(second.y)});
  // With a flatness of 1 and a resolution of 1000 the fineness is about 14.73, so a bend of 10
  // pixels gives the root of 147.3, cut to 12 lines.
  return std::clamp(TruncateToPixel(std::sqrt(fineness * bend)), 1, kMaxLines);
}

// Splits the point's offset into a part along the segment and a part across it. The ends are cut
// square: with a reach of 1, the segment from (0, 0) to (10, 0) takes (5, 0.8) but not (10.5, 0).
// A segment too short to have a direction borrows the x axis, which avoids dividing by zero.
bool IsNearSegment(GxPoint point, GxPoint from, GxPoint to, double reach) {
  const double length = from.Distance(to);
  const GxPoint along = length < kGxEpsilon ? GxPoint{1, 0} : (to - from) * (1 / length);
  const GxPoint offset = point - from;
  const double forward = offset.x * along.x + offset.y * along.y;
  const double sideways = offset.y * along.x - offset.x * along.y;
  return forward >= 0 && forward <= length && std::fabs(sideways) <= reach;
}

}  // namespace

Ref<Pth> Pth::New() { return Make<Pth>(); }

Ref<Pth> Pth::FromOutline(const IntPath& outline) {
  Ref<Pth> path = New();
  const auto point = [&](size_t index) { return outline.points[index].ToPoint(); };
  for (size_t i = 0; i < outline.size(); ++i) {
    if (outline.kinds[i] == PthKind::kMove) {
      path->MoveTo(point(i));
    } else if (outline.kinds[i] != PthKind::kCurve) {
      // A close also lands here and becomes a line to the start point it carries, so the new path
      // holds no kClose.
      path->LineTo(point(i));
    } else {
      if (i + 2 >= outline.size()) ERR_Raise(GXE::RangeCheck);
      path->CurveTo(point(i), point(i + 1), point(i + 2));
      i += 2;
    }
  }
  return path;
}

Ref<Pth> Pth::FromRect(const GxRect& rect) {
  Ref<Pth> path = New();
  path->Rectangle(rect);
  return path;
}

Ref<Pth> Pth::Copy() const {
  Ref<Pth> copy = New();
  copy->points_ = points_;
  copy->kinds_ = kinds_;
  copy->smooth_ = smooth_;
  copy->declared_box_ = declared_box_;
  copy->tag_ = tag_;
  return copy;
}

PthElement Pth::GetElement(size_t index) const {
  if (index >= Count()) ERR_Raise(GXE::RangeCheck);
  return {kinds_[index], points_[index]};
}

bool Pth::SamePoint(size_t i, size_t j, double tolerance) const {
  return GetElement(i).point.IsNear(GetElement(j).point, tolerance);
}

bool Pth::HasCurves() const { return std::ranges::find(kinds_, PthKind::kCurve) != kinds_.end(); }

void Pth::CheckInBox(GxPoint point) const {
  if (declared_box_ && !declared_box_->Contains(point)) ERR_Raise(GXE::RangeCheck);
}

// The test for a current point comes first, so an empty path raises nocurrentpoint even when the
// point also lies outside the box.
void Pth::CheckSegmentEnd(GxPoint point) const {
  if (IsEmpty()) ERR_Raise(GXE::nocurrentpoint);
  CheckInBox(point);
}

void Pth::MoveTo(GxPoint point) {
  CheckInBox(point);
  // A move right after a move replaces it, since the earlier one drew nothing.
  if (!IsEmpty() && kinds_.back() == PthKind::kMove) {
    points_.back() = point;
  } else {
    Append(PthKind::kMove, point);
  }
}

void Pth::SmoothLineTo(GxPoint point) {
  LineTo(point);
  MarkSmooth();
}

// Marks are stored lazily: resizing fills in 0 for points appended since the last mark, and points
// past the end of the array count as not smooth. Marking the fourth point of a path leaves four
// entries, however many points follow. The path must not be empty.
void Pth::MarkSmooth() {
  smooth_.resize(Count());
  smooth_.back() = 1;
}

void Pth::CurveTo(GxPoint control1, GxPoint control2, GxPoint end) {
  // All three points are checked before the first is appended, so an error leaves no partial curve
  // behind.
  CheckSegmentEnd(end);
  CheckInBox(control1);
  CheckInBox(control2);
  for (const GxPoint point : {control1, control2, end}) Append(PthKind::kCurve, point);
}

void Pth::ClosePath() {
  if (IsEmpty() || kinds_.back() == PthKind::kClose) return;
  // An earlier close carries the start point as well, which spares walking further back.
  size_t start = Count() - 1;
  while (kinds_[start] != PthKind::kMove && kinds_[start] != PthKind::kClose) --start;
  // The start is copied into the close, so a segment drawn next can take its own start from the
  // point before it, as after a line.
  Append(PthKind::kClose, points_[start]);
}

void Pth::Rectangle(const GxRect& rect) {
  const std::array<GxPoint, 4> corners = rect.Corners();
  MoveTo(corners[0]);
  for (const GxPoint corner : std::span(corners).subspan(1)) LineTo(corner);
  ClosePath();
}

void Pth::AppendPath(const Pth& other) {
  if (other.IsEmpty()) return;
  // Checking everything up front keeps the path unchanged when one point lies outside the box.
  for (const GxPoint point : other.points_) CheckInBox(point);
  MoveTo(other.points_.front());
  if (!other.smooth_.empty()) {
    // Count() here includes the move but not yet the other points, so padding to it lines up the
    // marks that follow. This must stay ahead of the insertions below.
    smooth_.resize(Count());
    smooth_.insert(smooth_.end(), other.smooth_.begin() + 1, other.smooth_.end());
  }
  points_.insert(points_.end(), other.points_.begin() + 1, other.points_.end());
  kinds_.insert(kinds_.end(), other.kinds_.begin() + 1, other.kinds_.end());
}

void Pth::Assign(std::span<const PthKind> kinds, std::span<const GxPoint> points) {
  RT_ASSERT(kinds.size() == points.size());
  // Clearing also drops the marks, the declared box and the tag, so the new points are not checked
  // against an old box. The spans must not view this path's own arrays, which are emptied before
  // being read.
  Clear();
  kinds_.assign(kinds.begin(), kinds.end());
  points_.assign(points.begin(), points.end());
}

void Pth::Clear() {
  points_.clear();
  kinds_.clear();
  smooth_.clear();
  declared_box_.reset();
  tag_ = 0;
}

void Pth::Swap(Pth& other) {
  std::swap(points_, other.points_);
  std::swap(kinds_, other.kinds_);
  std::swap(smooth_, other.smooth_);
  std::swap(declared_box_, other.declared_box_);
  std::swap(tag_, other.tag_);
}

// The first call declares the box, and later ones widen it. Points already in the path are not
// checked.
void Pth::ExtendBBox(const GxRect& rect) {
  declared_box_ = declared_box_ ? declared_box_->Union(rect) : rect;
}

GxRect Pth::GetBBox() const {
  if (declared_box_) return *declared_box_;
  if (IsEmpty()) ERR_Raise(GXE::nocurrentpoint);
  // A last move draws nothing and is left out: a line from (0, 0) to (10, 0) followed by a move to
  // (50, 50) still ends at x = 10. A lone move is kept, as the box needs a point.
  const bool trailing_move = Count() > 1 && kinds_.back() == PthKind::kMove;
  return GxRect::BBox(Points().first(Count() - (trailing_move ? 1 : 0)));
}

void Pth::Transform(const GxMatrix& matrix) { matrix.TransformPoints(points_); }

void Pth::Flatten(double flatness, double resolution) {
  // A lead of 0 makes ReplaceCurves cut curves at even parameter steps without adding smooth
  // marks.
  constexpr double kNoLead = 0;
  if (HasCurves()) ReplaceCurves(flatness, resolution, kNoLead, /*split_cusps=*/false);
}

// `pixel` is the size of a pixel in the path's units and must be above 0, since a lead of 0 would
// select the plain flattening.
void Pth::FlattenForStroke(double flatness, double resolution, double pixel, bool split_cusps) {
  if (HasCurves()) ReplaceCurves(flatness, resolution, kCurveTangentLead * pixel, split_cusps);
}

void Pth::ReplaceCurves(double flatness, double resolution, double lead, bool split_cusps) {
  constexpr double kErrorBound = 1.06066;  // three quarters of the root of two
  const double fineness = kErrorBound / flatness * resolution / 72;
  const std::vector<GxPoint> points = std::exchange(points_, {});
  const std::vector<PthKind> kinds = std::exchange(kinds_, {});
  const std::vector<uint8_t> smooth = std::exchange(smooth_, {});
  for (size_t i = 0; i < points.size(); ++i) {
    if (kinds[i] != PthKind::kCurve) {
      Append(kinds[i], points[i]);
      // Marks are looked up by the old index but set on the point just appended, because each
      // curve replaced so far may have changed the count.
      if (i < smooth.size() && smooth[i] != 0) MarkSmooth();
      continue;
    }
    // The point before a curve is its start, even after a close, which carries its subpath's
    // start.
    const Bezier curve = {points[i - 1], points[i], points[i + 1], points[i + 2]};
    if (lead > 0) {
      AppendStrokeCurve(curve, fineness, lead, split_cusps);
    } else {
      const int lines = CountLines(curve, fineness);
      for (int k = 1; k < lines; ++k)
        Append(PthKind::kLine, EvaluateBezier(curve, static_cast<double>(k) / lines));
      // The end is taken as given rather than evaluated, so rounding cannot part it from the next
      // segment. Four lines mean points at 0.25, 0.5 and 0.75, then this one.
      Append(PthKind::kLine, curve[3]);
    }
    i += 2;
  }
}

// A curve whose points are all one is a line of no length, which a round cap still shows.
void Pth::AppendStrokeCurve(const Bezier& curve, double fineness, double lead, bool split_cusps) {
  const auto line_to = [&](GxPoint point, bool smooth) {
    Append(PthKind::kLine, point);
    if (smooth) MarkSmooth();
  };
  const auto between = [&](const Bezier& part, const auto& give) {
    // Counted for each part, as a curve split at a cusp arrives here as two curves with bends of
    // their own.
    const int lines = CountLines(part, fineness);
    for (int k = 1; k < lines; ++k) give(EvaluateBezier(part, static_cast<double>(k) / lines));
  };
  if (!ForEachStrokePoint(curve, lead, split_cusps, /*smooth_end=*/false, between, line_to))
    line_to(curve[3], false);
}

void Pth::FlattenDefault() { Flatten(kDefaultFlatness, kDefaultResolution); }

Ref<Pth> Pth::FlattenedForStroke(bool split_cusps) const {
  constexpr double kPixel = 1;
  Ref<Pth> flat = Copy();
  flat->FlattenForStroke(kDefaultFlatness, kDefaultResolution, kPixel, split_cusps);
  return flat;
}

Ref<Pth> Pth::Flattened() const {
  Ref<Pth> flat = Copy();
  flat->FlattenDefault();
  return flat;
}

void Pth::CloseSubpathsWithLines() {
  const std::vector<GxPoint> points = std::exchange(points_, {});
  const std::vector<PthKind> kinds = std::exchange(kinds_, {});
  const std::vector<uint8_t> smooth = std::exchange(smooth_, {});
  GxPoint start;
  for (size_t i = 0; i < points.size(); ++i) {
    if (kinds[i] == PthKind::kMove) start = points[i];
    Append(kinds[i], points[i]);
    if (i < smooth.size() && smooth[i] != 0) MarkSmooth();
    // `start` is compared exactly, and a close already carries it, so closed subpaths gain
    // nothing. Move (0, 0), line (4, 0), line (4, 4) gains a line back to (0, 0).
    const bool ends_subpath = i + 1 == points.size() || kinds[i + 1] == PthKind::kMove;
    if (ends_subpath && points[i] != start) Append(PthKind::kLine, start);
  }
}

void Pth::ReverseSubpaths() {
  // Missing marks must be filled in first, or reversing a subpath's range could run past the end
  // of the array.
  if (!smooth_.empty()) smooth_.resize(Count());
  ForEachSubpath([this](size_t first, size_t count) {
    // A close stays last, and then leads back to what was the point before it.
    const bool closed = kinds_[first + count - 1] == PthKind::kClose;
    const size_t end = first + count - (closed ? 1 : 0);
    // The move stays in front and the kinds behind it are reversed apart from the points. Move A,
    // line B, curve C D E becomes move E, curve D C B, line A.
    const std::span<PthKind> segments = std::span(kinds_).subspan(first + 1, end - first - 1);
    std::ranges::reverse(std::span(points_).subspan(first, end - first));
    if (!smooth_.empty()) std::ranges::reverse(std::span(smooth_).subspan(first, end - first));
    std::ranges::reverse(segments);
    // A close inside the range would now sit on a point that is not the subpath's start.
    std::ranges::replace(segments, PthKind::kClose, PthKind::kLine);
    if (closed) points_[end] = points_[first];
  });
}

void Pth::DropDuplicatePoints(double tolerance) {
  if (!smooth_.empty()) smooth_.resize(Count());
  size_t kept = 0;
  for (size_t i = 0; i < Count(); ++i) {
    // Compares with the last point kept, not the last one read, so small steps add up: at a
    // tolerance of 1, line ends at x = 0, 0.6 and 1.2 keep 0 and 1.2. A line back onto its move
    // stays, so a subpath of no length keeps its line.
    if (kinds_[i] == PthKind::kLine && kinds_[kept - 1] == PthKind::kLine &&
        points_[i].IsNear(points_[kept - 1], tolerance)) {
      // The point kept is smooth only where both are.
      if (!smooth_.empty()) smooth_[kept - 1] &= smooth_[i];
      continue;
    }
    points_[kept] = points_[i];
    kinds_[kept] = kinds_[i];
    if (!smooth_.empty()) smooth_[kept] = smooth_[i];
    ++kept;
  }
  points_.resize(kept);
  kinds_.resize(kept);
  if (!smooth_.empty()) smooth_.resize(kept);
}

void Pth::MergeNearPoints(double distance) {
  for (size_t i = 1; i < Count(); ++i) {
    // Written as a negation so that a NaN distance also skips the point. Points marked smooth, and
    // their neighbours, stay where they are.
    if (!(points_[i].Distance(points_[i - 1]) < distance) || IsSmooth(i) || IsSmooth(i - 1))
      continue;
    if (kinds_[i] == PthKind::kLine) points_[i] = points_[i - 1];
    // The close must go on carrying the subpath's start, so here the earlier point moves instead.
    if (kinds_[i] == PthKind::kClose && kinds_[i - 1] == PthKind::kLine)
      points_[i - 1] = points_[i];
  }
}

std::optional<GxRect> Pth::GetRect() const {
  const auto is_straight = [](PthKind kind) {
    return kind == PthKind::kLine || kind == PthKind::kClose;
  };
  // Five elements are a move and four straight segments, the last of which must come back to the
  // start, by a line or a close.
  if (Count() != 5 || !std::ranges::all_of(Kinds().subspan(1), is_straight)) return std::nullopt;
  const std::vector<GxPoint>& p = points_;
  // Tests that the sides run alternately along the two axes. Called with y and x it accepts (0,
  // 0), (4, 0), (4, 3), (0, 3), whose first side is level; the swapped call takes rectangles that
  // begin with an upright side.
  const auto has_sides = [&p](double GxPoint::*first, double GxPoint::*second) {
    return NearlyEqual(p[1].*first, p[0].*first, kRectTolerance) &&
           NearlyEqual(p[2].*second, p[1].*second, kRectTolerance) &&
           NearlyEqual(p[3].*first, p[2].*first, kRectTolerance) &&
           NearlyEqual(p[3].*second, p[0].*second, kRectTolerance);
  };
  if (!p[4].IsNear(p[0], kRectTolerance)) return std::nullopt;
  if (!has_sides(&GxPoint::y, &GxPoint::x) && !has_sides(&GxPoint::x, &GxPoint::y)) {
    return std::nullopt;
  }
  return GxRect{p[0].x, p[0].y, p[2].x, p[2].y}.Normalized();
}

PthShape Pth::Classify() const {
  if (IsEmpty()) return PthShape::kEmpty;
  return GetRect() ? PthShape::kRectangle : PthShape::kGeneral;
}

uint16_t Pth::Checksum() const {
  uint32_t sum = 0;
  // Neither order nor kind counts: (1, 2) and (2, 1) both add 3. Equal sums therefore do not prove
  // equal paths.
  for (const GxPoint point : points_) sum += TruncateToPixel(point.x) + TruncateToPixel(point.y);
  return static_cast<uint16_t>(sum);
}

IntPath Pth::GetIntPoints(size_t first, size_t count) const {
  IntPath exported;
  if (IsEmpty()) return exported;
  // A start past the end falls back to the last element. Limiting `count` to what remains also
  // keeps the sum below from overflowing.
  first = std::min(first, Count() - 1);
  const size_t end = first + std::min(count, Count() - first);
  for (size_t i = first; i < end; ++i) {
    // The nudge makes up for rounding just below a whole number: 6.9995 becomes 7.0005 and is cut
    // to 7 instead of 6.
    exported.Append(kinds_[i], {TruncateToPixel(points_[i].x + kExportNudge),
                                TruncateToPixel(points_[i].y + kExportNudge)});
  }
  return exported;
}

bool Pth::ContainsPoint(GxPoint point, FillRule rule) const {
  return Rgn::FromPolygon(ExportIntPoints(), rule)
      .ContainsPoint({TruncateToPixel(point.x), TruncateToPixel(point.y)});
}

bool Pth::IsPathOutside(const Pth& other, FillRule rule) const {
  const IntPath outline = other.ExportIntPoints();
  const IntPath inside = Rgn::FromPolygon(ExportIntPoints(), rule).ClipPolyline(outline);
  // Clipping against the whole plane spells the unclipped outline the way ClipPolyline does.
  constexpr GxIRect kPlane = {-kMaxPixelCoordinate, -kMaxPixelCoordinate, kMaxPixelCoordinate,
                              kMaxPixelCoordinate};
  // True as soon as some of `other` is clipped away, not just when all of it lies outside. An
  // outline that leaves nothing after clipping, as an empty one does, also counts as outside.
  return inside.empty() || inside != Rgn::FromRect(kPlane).ClipPolyline(outline);
}

bool Pth::IsPointOnPath(GxPoint point, double width) {
  // Flattens this path itself, not a copy, so its curves are gone after the call.
  FlattenDefault();
  for (size_t i = 1; i < Count(); ++i) {
    // No segment leads to a move. A close does get tested, as the line back to the start.
    if (kinds_[i] == PthKind::kMove) continue;
    if (IsNearSegment(point, points_[i - 1], points_[i], width / 2)) return true;
  }
  return false;
}

}  // namespace veltrip
