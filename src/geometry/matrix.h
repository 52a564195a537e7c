// The affine matrix that every drawing layer passes around, as a plain value.
// Points are row vectors: `first * second` applies first, then second.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "geometry/point.h"
#include "geometry/rect.h"

namespace veltrip {

// Maps (x, y) to (a x + c y + e, b x + d y + f). The default is the identity.
struct GxMatrix {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double e = 0;
  double f = 0;

  static constexpr GxMatrix Identity() { return {}; }
  static constexpr GxMatrix Scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static constexpr GxMatrix Translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
  // Anticlockwise with y upward. Pi is taken to ten digits, so a quarter turn is not exact.
  static GxMatrix Rotation(double degrees);
  static constexpr GxMatrix FromFloats(std::span<const float, 6> v) {
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
  }
  static constexpr GxMatrix FromDoubles(std::span<const double, 6> v) {
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
  }
  std::array<float, 6> ToFloats() const;
  constexpr std::array<double, 6> ToDoubles() const { return {a, b, c, d, e, f}; }

  constexpr GxPoint Origin() const { return {e, f}; }
  constexpr GxMatrix WithOrigin(GxPoint origin) const { return {a, b, c, d, origin.x, origin.y}; }
  // The matrix without its translation.
  constexpr GxMatrix Linear() const { return WithOrigin({}); }
  constexpr double Determinant() const { return a * d - b * c; }
  bool IsFinite() const;
  // Whether all entries differ by less than kGxEpsilon.
  bool Equal(const GxMatrix& other) const;

  // Stricter than Inverse(): also refuses a matrix that is only nearly singular.
  bool IsInvertible() const;
  // Raises UndefinedResult for a singular matrix.
  GxMatrix Inverse() const;
  std::optional<GxMatrix> TryInverse() const;

  // Rotate and Translate act in the matrix's own space, Scale in the space it maps to. Rotate and
  // Scale leave the translation alone.
  void Rotate(double degrees);
  void Scale(double sx, double sy);
  constexpr void Translate(double tx, double ty) { *this = WithOrigin(Transform({tx, ty})); }

  constexpr GxPoint Transform(GxPoint p) const {
    return {a * p.x + c * p.y + e, b * p.x + d * p.y + f};
  }
  // Maps a distance: the translation is left out.
  constexpr GxPoint DTransform(GxPoint v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  // Through the inverse; these raise as Inverse() does.
  GxPoint ITransform(GxPoint p) const { return Inverse().Transform(p); }
  GxPoint IDTransform(GxPoint v) const { return Inverse().DTransform(v); }
  void TransformPoints(std::span<GxPoint> points) const;
  // The bounding box of the rectangle's mapped corners.
  GxRect TransformBBox(const GxRect& rect) const;

  friend constexpr bool operator==(const GxMatrix&, const GxMatrix&) = default;
};

GxMatrix operator*(const GxMatrix& first, const GxMatrix& second);

constexpr void tk_TransformPoint(const GxMatrix& matrix, GxPoint& point) {
  point = matrix.Transform(point);
}

// The length of a vector after it went through the matrix.
inline double PsDvTk_TransformedLength(const GxMatrix& matrix, GxPoint vector) {
  return matrix.DTransform(vector).Length();
}

}  // namespace veltrip
