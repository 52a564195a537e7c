// Turns rows of spans back into polygons, by walking from span end to span end.
#include <algorithm>
#include <cmath>

#include "geometry/rect.h"
#include "geometry/span_rows.h"

namespace veltrip {
namespace {

// Appends one polygon to a path, leaving out points within half a pixel of a straight run.
class PolygonWriter {
 public:
  PolygonWriter(IntPath& path, GxIPt start) : path_(path), first_(path.size()), anchor_(first_) {
    path_.Append(PthKind::kMove, start);
  }

  void Add(GxIPt point) {
    if (point == path_.points.back()) return;
    if (!ContinuesRun(point)) EndRun();
    path_.Append(PthKind::kLine, point);
  }

  // A polygon of a single point is dropped.
  void Close() {
    Add(path_.points[first_]);
    EndRun();
    if (path_.size() == first_ + 1) Truncate(first_);
  }

 private:
  static constexpr size_t kLongestRun = 1024;  // each new point is checked against the whole run
  static constexpr double kTolerance = 0.5;

  bool ContinuesRun(GxIPt next) const {
    const GxPoint from = path_.points[anchor_].ToPoint();
    const GxPoint to = next.ToPoint();
    if (from == to || path_.size() - anchor_ > kLongestRun) return false;
    const GxRect box = GxRect{from.x, from.y, to.x, to.y}.Normalized();
    const double extent = std::max(box.Width(), box.Height());
    return std::ranges::all_of(std::span(path_.points).subspan(anchor_ + 1), [&](GxIPt point) {
      return box.Inflated(kTolerance).Contains(point.ToPoint()) &&
             std::fabs(tk_Orientation(from, point.ToPoint(), to)) <= kTolerance * extent;
    });
  }

  // Keeps only the ends of the run; its last point starts the next one.
  void EndRun() {
    if (path_.size() == anchor_ + 1) return;
    const GxIPt last = path_.points.back();
    path_.points[++anchor_] = last;
    Truncate(anchor_ + 1);
  }

  void Truncate(size_t size) {
    path_.points.resize(size);
    path_.kinds.resize(size);
  }

  IntPath& path_;
  size_t first_ = 0;
  size_t anchor_ = 0;
};

struct SpanEnd {
  int32_t y = 0;
  size_t span = 0;  // within the row
  bool right = false;
};

class Tracer {
 public:
  explicit Tracer(const SpanRows& rows) : rows_(rows), visited_(2 * rows.AllSpans().size()) {}

  IntPath TraceAll() && {
    for (int32_t y = rows_.FirstRow(); y < rows_.EndOfRows(); ++y) {
      for (size_t i = 0; i < rows_.Row(y).size(); ++i) {
        if (!visited_[IndexOf({y, i, false})] && !TakeRectangle(y, i)) Trace({y, i, false});
        if (!visited_[IndexOf({y, i, true})]) Trace({y, i, true});
      }
    }
    return std::move(outlines_);
  }

 private:
  size_t IndexOf(SpanEnd end) const {
    return 2 * (rows_.SpansBefore(end.y) + end.span) + (end.right ? 1 : 0);
  }
  GxIPt PointOf(SpanEnd end) const {
    const PixelSpan span = rows_.Row(end.y)[end.span];
    return {end.right ? span.last : span.first, end.y};
  }

  // The spans of row y that share a column with a span.
  std::span<const PixelSpan> Neighbours(int32_t y, PixelSpan span) const {
    const std::span<const PixelSpan> row = rows_.Row(y);
    return {std::ranges::lower_bound(row, span.first, {}, &PixelSpan::last),
            std::ranges::upper_bound(row, span.last, {}, &PixelSpan::first)};
  }
  size_t PlaceInRow(int32_t y, const PixelSpan& span) const { return &span - rows_.Row(y).data(); }

  // Writes a stack of equal spans that overlaps nothing else as one rectangle.
  bool TakeRectangle(int32_t top, size_t index) {
    const PixelSpan span = rows_.Row(top)[index];
    if (!Neighbours(top - 1, span).empty()) return false;
    int32_t bottom = top;
    for (auto below = Neighbours(top + 1, span); !below.empty();
         below = Neighbours(++bottom + 1, span)) {
      if (below.front() != span) return false;
    }
    for (int32_t y = top; y <= bottom; ++y) {
      const size_t place = PlaceInRow(y, Neighbours(y, span).front());
      visited_[IndexOf({y, place, false})] = visited_[IndexOf({y, place, true})] = true;
    }
    outlines_.Append(PthKind::kMove, {span.first, top});
    for (const GxIPt corner :
         {GxIPt{span.last, top}, {span.last, bottom}, {span.first, bottom}, {span.first, top}}) {
      outlines_.Append(PthKind::kLine, corner);
    }
    return true;
  }

  void Trace(SpanEnd start) {
    PolygonWriter polygon(outlines_, PointOf(start));
    for (SpanEnd end = start; !visited_[IndexOf(end)];) {
      visited_[IndexOf(end)] = true;
      polygon.Add(PointOf(end));
      end = end.right ? StepDown(end, polygon) : StepUp(end, polygon);
    }
    polygon.Close();
  }

  // From a right end: down the right side, back along the span's underside, or over a notch.
  SpanEnd StepDown(SpanEnd end, PolygonWriter& polygon) const {
    const std::span<const PixelSpan> row = rows_.Row(end.y);
    const std::span<const PixelSpan> below = Neighbours(end.y + 1, row[end.span]);
    if (below.empty()) return {end.y, end.span, false};
    if (end.span + 1 < row.size() && below.back().last >= row[end.span + 1].first) {
      polygon.Add({row[end.span].last + 1, end.y + 1});
      polygon.Add({row[end.span + 1].first - 1, end.y + 1});
      return {end.y, end.span + 1, false};
    }
    return {end.y + 1, PlaceInRow(end.y + 1, below.back()), true};
  }

  // From a left end: the mirror image of StepDown.
  SpanEnd StepUp(SpanEnd end, PolygonWriter& polygon) const {
    const std::span<const PixelSpan> row = rows_.Row(end.y);
    const std::span<const PixelSpan> above = Neighbours(end.y - 1, row[end.span]);
    if (above.empty()) return {end.y, end.span, true};
    if (end.span > 0 && above.front().first <= row[end.span - 1].last) {
      polygon.Add({row[end.span].first - 1, end.y - 1});
      polygon.Add({row[end.span - 1].last + 1, end.y - 1});
      return {end.y, end.span - 1, true};
    }
    return {end.y - 1, PlaceInRow(end.y - 1, above.front()), false};
  }

  const SpanRows& rows_;
  std::vector<bool> visited_;
  IntPath outlines_;
};

}  // namespace

IntPath TraceOutlines(const SpanRows& rows) { return Tracer(rows).TraceAll(); }

}  // namespace veltrip
