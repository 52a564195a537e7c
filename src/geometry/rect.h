// Axis-parallel rectangles in real and in whole-pixel coordinates, as plain values.
// A rectangle is normalised when x0 <= x1 and y0 <= y1.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "geometry/point.h"

namespace veltrip {

struct GxRect {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;

  // The bounding box of the points; all zeros when there are none.
  static constexpr GxRect BBox(std::span<const GxPoint> points) {
    if (points.empty()) return {};
    GxRect box = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (const GxPoint point : points.subspan(1)) box.Include(point);
    return box;
  }

  constexpr double Width() const { return x1 - x0; }
  constexpr double Height() const { return y1 - y0; }
  // Whether it has no area. A rectangle that is not normalised, or holds a NaN, is empty.
  constexpr bool IsEmpty() const { return !(x0 < x1 && y0 < y1); }
  // Edges included.
  constexpr bool Contains(GxPoint p) const {
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
  }
  bool Equal(const GxRect& other) const {
    return NearlyEqual(x0, other.x0) && NearlyEqual(y0, other.y0) && NearlyEqual(x1, other.x1) &&
           NearlyEqual(y1, other.y1);
  }

  constexpr GxRect Normalized() const {
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  }
  constexpr std::array<GxPoint, 4> Corners() const {
    return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
  }
  // The common part of two normalised rectangles; IsEmpty() when they only touch, or miss.
  constexpr GxRect Intersect(const GxRect& other) const {
    return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
            std::min(y1, other.y1)};
  }
  constexpr GxRect Union(const GxRect& other) const {
    return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1),
            std::max(y1, other.y1)};
  }
  constexpr GxRect Inflated(double margin) const {
    return {x0 - margin, y0 - margin, x1 + margin, y1 + margin};
  }
  constexpr GxRect Translated(GxPoint by) const {
    return {x0 + by.x, y0 + by.y, x1 + by.x, y1 + by.y};
  }
  // Widens the rectangle to hold the point.
  constexpr void Include(GxPoint p) { *this = Union({p.x, p.y, p.x, p.y}); }

  friend constexpr bool operator==(const GxRect&, const GxRect&) = default;
};

// The pixels x0 <= x < x1, y0 <= y < y1, unless a user says otherwise.
struct GxIRect {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;

  // The smallest and largest coordinates of the points; all zeros when there are none.
  static constexpr GxIRect BBox(std::span<const GxIPt> points) {
    if (points.empty()) return {};
    GxIRect box = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (const GxIPt p : points) box = box.Union({p.x, p.y, p.x, p.y});
    return box;
  }
  // A normalised rectangle rounded outward.
  static constexpr GxIRect Enclosing(const GxRect& r) {
    return {FloorToPixel(r.x0), FloorToPixel(r.y0), CeilToPixel(r.x1), CeilToPixel(r.y1)};
  }
  // Each coordinate truncated toward zero.
  static constexpr GxIRect Truncate(const GxRect& r) {
    return {TruncateToPixel(r.x0), TruncateToPixel(r.y0), TruncateToPixel(r.x1),
            TruncateToPixel(r.y1)};
  }

  constexpr int32_t Width() const { return x1 - x0; }
  constexpr int32_t Height() const { return y1 - y0; }
  constexpr bool IsEmpty() const { return x0 >= x1 || y0 >= y1; }
  constexpr bool Contains(const GxIRect& other) const {
    return other.x0 >= x0 && other.x1 <= x1 && other.y0 >= y0 && other.y1 <= y1;
  }
  constexpr GxIRect Normalized() const {
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  }
  constexpr GxIRect Intersect(const GxIRect& other) const {
    return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
            std::min(y1, other.y1)};
  }
  constexpr GxIRect Union(const GxIRect& other) const {
    return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1),
            std::max(y1, other.y1)};
  }
  constexpr GxRect ToRect() const {
    return {static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1),
            static_cast<double>(y1)};
  }

  friend constexpr bool operator==(const GxIRect&, const GxIRect&) = default;
};

constexpr void tk_NormalizeRect(GxRect& rect) { rect = rect.Normalized(); }

// The common part of two normalised rectangles. Unlike GxRect::Intersect, it takes rectangles that
// only touch as meeting.
constexpr std::optional<GxRect> tk_RectIntersect(const GxRect& a, const GxRect& b) {
  const GxRect common = a.Intersect(b);
  if (common.x0 <= common.x1 && common.y0 <= common.y1) return common;
  return std::nullopt;
}

}  // namespace veltrip
