// Points in real and in whole-pixel coordinates, and the small measures taken between them.
// All are plain values.
#pragma once

#include <cmath>
#include <cstdint>

namespace veltrip {

// Coordinates, lengths and attributes closer than this count as equal.
inline constexpr double kGxEpsilon = 1e-6;

// Whole-pixel coordinates are held within this distance of the origin, so that sums and
// differences of two of them never overflow.
inline constexpr int32_t kMaxPixelCoordinate = 1 << 29;

inline bool NearlyEqual(double a, double b, double tolerance = kGxEpsilon) {
  return std::fabs(a - b) < tolerance;
}

// Truncates toward zero, saturating at kMaxPixelCoordinate. NaN gives 0.
constexpr int32_t TruncateToPixel(double value) {
  if (value >= kMaxPixelCoordinate) return kMaxPixelCoordinate;
  if (value <= -kMaxPixelCoordinate) return -kMaxPixelCoordinate;
  return value == value ? static_cast<int32_t>(value) : 0;
}
constexpr int32_t FloorToPixel(double value) {
  const int32_t whole = TruncateToPixel(value);
  return whole > value && whole > -kMaxPixelCoordinate ? whole - 1 : whole;
}
constexpr int32_t CeilToPixel(double value) { return -FloorToPixel(-value); }
// Halves go up, on both sides of the origin.
constexpr int32_t RoundToPixel(double value) { return FloorToPixel(value + 0.5); }

// A point, or a vector between two points.
struct GxPoint {
  double x = 0;
  double y = 0;

  double Length() const { return std::sqrt(x * x + y * y); }
  double Distance(GxPoint other) const { return (other - *this).Length(); }
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y); }
  // Whether both coordinates differ by less than the tolerance.
  bool IsNear(GxPoint other, double tolerance = kGxEpsilon) const {
    return NearlyEqual(x, other.x, tolerance) && NearlyEqual(y, other.y, tolerance);
  }

  friend constexpr bool operator==(GxPoint, GxPoint) = default;
  friend constexpr GxPoint operator+(GxPoint a, GxPoint b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr GxPoint operator-(GxPoint a, GxPoint b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr GxPoint operator-(GxPoint a) { return {-a.x, -a.y}; }
  friend constexpr GxPoint operator*(GxPoint a, double factor) {
    return {a.x * factor, a.y * factor};
  }
};

inline constexpr double Dot(GxPoint a, GxPoint b) { return a.x * b.x + a.y * b.y; }

// A device pixel.
struct GxIPt {
  int32_t x = 0;
  int32_t y = 0;

  static constexpr GxIPt Floor(GxPoint point) {
    return {FloorToPixel(point.x), FloorToPixel(point.y)};
  }
  static constexpr GxIPt Round(GxPoint point) {
    return {RoundToPixel(point.x), RoundToPixel(point.y)};
  }
  constexpr GxPoint ToPoint() const { return {static_cast<double>(x), static_cast<double>(y)}; }

  friend constexpr bool operator==(GxIPt, GxIPt) = default;
};

// The point at the fraction t of the way from `from` to `to`.
constexpr GxPoint Lerp(GxPoint from, GxPoint to, double t) { return from + (to - from) * t; }

// The turn made at p1: positive when clockwise with y upward, 0 when the points are in line.
constexpr double tk_Orientation(GxPoint p0, GxPoint p1, GxPoint p2) {
  return (p1.y - p0.y) * (p2.x - p1.x) - (p1.x - p0.x) * (p2.y - p1.y);
}

inline double PSUTIL_Distance(GxPoint from, GxPoint to) { return from.Distance(to); }

// Reduces an angle in degrees to 0..359.
constexpr int PSI_NormalizeAngle(int degrees) {
  constexpr int kFullTurn = 360;
  return (degrees % kFullTurn + kFullTurn) % kFullTurn;
}

}  // namespace veltrip
