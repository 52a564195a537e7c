/*
 * Computes products, inverses and mapped boxes of affine matrices. Inversion rests on one routine
 * that answers with nothing for a singular matrix, and the raising form wraps it. Matrices whose b
 * and c are 0 take a path of their own in both the product and the inverse. Changes in place work
 * on the linear part and then put the old origin back.
 */
#include "geometry/matrix.h"

#include <cmath>

#include "runtime/error.h"

namespace veltrip {
namespace {

constexpr double kRadiansPerDegree = 3.141592654 / 180;
constexpr double kSmallestDeterminant = 1e-10;

// A product in which a zero coefficient wins over an infinite value.
constexpr double Term(double value, double coefficient) {
  // Infinity times 0 is NaN, which would spread through the sums of the product.
  return coefficient == 0 ? 0 : value * coefficient;
}

}  // namespace

GxMatrix GxMatrix::Rotation(double degrees) {
  const double cos = std::cos(degrees * kRadiansPerDegree);
  const double sin = std::sin(degrees * kRadiansPerDegree);
  return {cos, sin, -sin, cos, 0, 0};
}

std::array<float, 6> GxMatrix::ToFloats() const {
  return {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
          static_cast<float>(d), static_cast<float>(e), static_cast<float>(f)};
}

bool GxMatrix::IsFinite() const {
  return GxPoint{a, b}.IsFinite() && GxPoint{c, d}.IsFinite() && Origin().IsFinite();
}

bool GxMatrix::Equal(const GxMatrix& other) const {
  return NearlyEqual(a, other.a) && NearlyEqual(b, other.b) && NearlyEqual(c, other.c) &&
         NearlyEqual(d, other.d) && NearlyEqual(e, other.e) && NearlyEqual(f, other.f);
}

// Scaling by 1e-6 both ways has a determinant of 1e-12 and is refused here, though TryInverse
// still inverts it.
bool GxMatrix::IsInvertible() const { return std::fabs(Determinant()) >= kSmallestDeterminant; }

std::optional<GxMatrix> GxMatrix::TryInverse() const {
  // The axes are independent here, so a and d are tested singly: 1e-200 for both has a reciprocal,
  // while their product underflows to 0.
  if (b == 0 && c == 0) {
    if (a == 0 || d == 0) return std::nullopt;
    return GxMatrix{1 / a, 0, 0, 1 / d, -e / a, -f / d};
  }
  const double det = Determinant();
  if (det == 0) return std::nullopt;
  return GxMatrix{
      d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
}

GxMatrix GxMatrix::Inverse() const {
  const std::optional<GxMatrix> inverse = TryInverse();
  if (!inverse) ERR_Raise(Error::UndefinedResult);
  return *inverse;
}

void GxMatrix::Rotate(double degrees) {
  *this = (Rotation(degrees) * Linear()).WithOrigin(Origin());
}

void GxMatrix::Scale(double sx, double sy) {
  *this = (Linear() * Scaling(sx, sy)).WithOrigin(Origin());
}

void GxMatrix::TransformPoints(std::span<GxPoint> points) const {
  for (GxPoint& point : points) point = Transform(point);
}

// Turning or shearing can make any corner the outermost, so all four are mapped.
GxRect GxMatrix::TransformBBox(const GxRect& rect) const {
  std::array<GxPoint, 4> corners = rect.Corners();
  TransformPoints(corners);
  return GxRect::BBox(corners);
}

GxMatrix operator*(const GxMatrix& first, const GxMatrix& second) {
  // An infinite scale or offset in `first` may meet zeros in `second` here, and Term makes those
  // cross terms 0.
  if (first.b == 0 && first.c == 0) {
    return {first.a * second.a,
            Term(first.a, second.b),
            Term(first.d, second.c),
            first.d * second.d,
            first.e * second.a + second.e + Term(first.f, second.c),
            first.f * second.d + second.f + Term(first.e, second.b)};
  }
  const GxPoint x_axis = second.DTransform({first.a, first.b});
  const GxPoint y_axis = second.DTransform({first.c, first.d});
  const GxPoint origin = second.Transform(first.Origin());
  return {x_axis.x, x_axis.y, y_axis.x, y_axis.y, origin.x, origin.y};
}

}  // namespace veltrip
