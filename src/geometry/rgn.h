// An area of whole device pixels: everything, nothing, a rectangle, or rows of spans.
// A region is an immutable value whose copies share their rows, so copying one is cheap.
#pragma once

#include <cstdint>
#include <memory>

#include "geometry/int_path.h"
#include "geometry/paint_style.h"
#include "geometry/rect.h"

namespace veltrip {

class SpanRows;

enum class RgnKind : uint8_t { kAll = 0, kEmpty = 1, kRect = 2, kSpans = 3 };
enum class Visibility : int8_t { kOutside = -1, kPartly = 0, kInside = 1 };

class Rgn {
 public:
  Rgn() = default;  // everything
  static Rgn NewAll() { return {}; }
  static Rgn NewEmpty();
  // The corners may come in any order.
  static Rgn FromRect(const GxIRect& rect);
  // The pixels whose centres lie inside the path, every subpath taken as closed. A path without a
  // subpath, or of fewer than three points, gives the empty region. Raises RangeCheck for a curve
  // that is cut short, and LimitCheck for a shape that is too intricate.
  static Rgn FromPolygon(const IntPath& path, FillRule rule);

  RgnKind GetKind() const { return kind_; }
  // The box around the pixels of a kRect or kSpans region.
  const GxIRect& GetBounds() const { return bounds_; }

  [[nodiscard]] Rgn Intersect(const Rgn& other) const;
  // A rectangle that only touches the region's edge counts as partly inside.
  Visibility TestRect(const GxIRect& rect) const;
  // For a kRect region only points strictly inside count.
  bool ContainsPoint(GxIPt point) const;
  // The pieces of a path without curves that lie inside the region.
  IntPath ClipPolyline(const IntPath& polyline) const;
  // Closed outlines through the boundary pixels; none for kAll and kEmpty.
  IntPath ToPolygons() const;
  // Rectangles of the same turn that together cover the squares of its pixels, where pixel (x, y)
  // is the square from (x, y) to (x + 1, y + 1), so that the pixels whose centres they enclose are
  // those of the region. Rows alike share theirs. None for kAll and kEmpty.
  IntPath ToSquares() const;

 private:
  // Takes the simplest kind that holds the rows.
  static Rgn Compact(SpanRows rows);

  RgnKind kind_ = RgnKind::kAll;
  GxIRect bounds_;
  std::shared_ptr<const SpanRows> rows_;  // kSpans only
};

}  // namespace veltrip
