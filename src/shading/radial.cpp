#include "shading/radial.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrip {
namespace {

constexpr double kCoincident = 1e-8;
// How near, as a share of the larger radius, one circle must come to the other's side from inside
// to be taken as touching it.
constexpr double kTouching = 1e-5;
// In steps of the page's work, beside the piece painted and the function evaluated.
constexpr uint64_t kRingCost = 1;

double NearestDistance(GxPoint point, const GxRect& rect) {
  return point.Distance(
      {Interval{rect.x0, rect.x1}.Clamp(point.x), Interval{rect.y0, rect.y1}.Clamp(point.y)});
}

double FarthestDistance(GxPoint point, const GxRect& rect) {
  double farthest = 0;
  for (const GxPoint corner : rect.Corners()) farthest = std::max(farthest, point.Distance(corner));
  return farthest;
}

GxRect BoxOf(const ShadeCircle& circle) {
  return GxRect::BBox(std::span(&circle.center, 1)).Inflated(circle.radius);
}

}  // namespace

bool Radial::Prepare() {
  const std::vector<double> coords = Spec().GetNumbersOr("Coords", 6);
  const std::vector<double> domain = Spec().GetNumbersOr("Domain", 2);
  const std::vector<double> extend = Spec().GetNumbersOr("Extend", 2);
  circles_ = {{{{coords[0], coords[1]}, std::max(coords[2], 0.0)},
               {{coords[3], coords[4]}, std::max(coords[5], 0.0)}}};
  domain_ = {domain[0], domain[1]};
  extend_ = {extend[0] != 0, extend[1] != 0};
  area_ = Spec().GetExtent().rect;

  const GxRect all = area_.Union(BoxOf(circles_[0])).Union(BoxOf(circles_[1]));
  return Spec().GetExtent().IsBounded() && circles_[0].radius + circles_[1].radius > 0 &&
         std::isfinite(all.Width() * all.Height());
}

void Radial::PaintPieces() {
  if (extend_[0]) PaintExtension(0);
  PaintRings();
  if (extend_[1] && CountWork(0)) PaintExtension(1);
}

ShadeCircle Radial::CircleAt(double fraction) const {
  return {Lerp(circles_[0].center, circles_[1].center, fraction),
          Interval{circles_[0].radius, circles_[1].radius}.At(fraction)};
}

int Radial::CountRings(Interval fractions) const {
  const double travel = circles_[0].center.Distance(circles_[1].center) +
                        std::fabs(circles_[1].radius - circles_[0].radius);
  return CountSteps({}, {travel * fractions.Width(), 0});
}

Interval Radial::VisibleFractions() const {
  const Interval radii = {circles_[0].radius, circles_[1].radius};
  if (radii.Width() == 0) return {};
  const GxPoint center = circles_[0].center;
  const double drift = center.Distance(circles_[1].center);
  const Interval reach = Interval{radii.Fraction(NearestDistance(center, area_) - drift),
                                  radii.Fraction(FarthestDistance(center, area_) + drift)}
                             .Sorted();
  return {Interval{}.Clamp(reach.low), Interval{}.Clamp(reach.high)};
}

// A ring is what one of its two discs covers and the other does not.
bool Radial::IsVisible(const ShadeCircle& a, const ShadeCircle& b) const {
  const auto misses = [this](const ShadeCircle& c) {
    return NearestDistance(c.center, area_) > c.radius;
  };
  const auto covers = [this](const ShadeCircle& c) {
    return FarthestDistance(c.center, area_) < c.radius;
  };
  return !(misses(a) && misses(b)) && !(covers(a) && covers(b));
}

// The rings are laid over the whole shading where they can be, so that they fall in the same places
// whichever part of it is visible.
void Radial::PaintRings() {
  const Interval fractions = CountRings({}) < kMaxSteps ? Interval{} : VisibleFractions();
  const int n_rings = CountRings(fractions);
  ShadeCircle previous = CircleAt(fractions.low);
  for (int ring = 0; ring < n_rings && CountWork(kRingCost); ++ring) {
    const ShadeCircle circle = CircleAt(fractions.At((ring + 1.0) / n_rings));
    if (IsVisible(previous, circle)) {
      const double middle = fractions.At((ring + 0.5) / n_rings);
      Output().FillRing(&previous, &circle, Used(Spec().EvaluateColor(domain_.At(middle))));
    }
    previous = circle;
  }
}

void Radial::PaintExtension(int end) {
  const ShadeCircle& circle = circles_[end];
  const ShadeCircle& other = circles_[1 - end];
  const ShadeColor color = Spec().EvaluateColor(end == 0 ? domain_.low : domain_.high);
  const double growth = circle.radius - other.radius;
  const double distance = circle.center.Distance(other.center);
  if (distance > std::fabs(growth) + kCoincident) {
    PaintCone(circle, other, Used(color));
  } else if (growth > 0 && distance > kCoincident &&
             growth - distance <= kTouching * circle.radius) {
    PaintHalfPlane(circle, (circle.center - other.center) * (1 / distance), Used(color));
  } else if (std::fabs(growth) < kCoincident ? end == 1 : growth > 0) {
    // The rectangle must hold the circle, or the even-odd fill would paint what sticks out.
    const GxRect around =
        area_.Union(BoxOf(circle)).Inflated(std::min(area_.Width(), area_.Height()));
    Output().FillCirclePolygon(circle, around.Corners(), Used(color));
  } else if (circle.radius > 0) {
    Output().FillRing(&circle, nullptr, Used(color));
  }
}

// Circles that grow away from the point where they all touch sweep the half-plane beyond their
// common tangent there, outside the first of them.
void Radial::PaintHalfPlane(const ShadeCircle& circle, GxPoint ahead,
                            std::span<const double> color) {
  const GxPoint touch = circle.center - ahead * circle.radius;
  const GxPoint side =
      GxPoint{-ahead.y, ahead.x} * (FarthestDistance(touch, area_) + 2 * circle.radius);
  const GxPoint beyond = ahead * side.Length();
  const std::array polygon = {touch - side, touch - side + beyond, touch + side + beyond,
                              touch + side};
  Output().FillCirclePolygon(circle, polygon, color);
}

// The circle `from`, and what lies between the two common tangents on its side away from `other`:
// up to where they meet, or else to beyond the extent.
void Radial::PaintCone(const ShadeCircle& from, const ShadeCircle& other,
                       std::span<const double> color) {
  const double distance = from.center.Distance(other.center);
  const GxPoint ahead = (from.center - other.center) * (1 / distance);
  const GxPoint left = {-ahead.y, ahead.x};
  const double sine = (from.radius - other.radius) / distance;
  const double cosine = std::sqrt(1 - sine * sine);
  if (from.radius == 0) return;  // the tangents meet in it

  double length = 2 * (FarthestDistance(from.center, area_) + from.radius);
  if (sine < 0) length = std::min(length, from.radius * cosine / -sine);
  const auto on_tangent = [&](double side, double advance) {
    return from.center + (left * side * cosine - ahead * sine) * from.radius +
           (ahead * cosine + left * side * sine) * advance;
  };
  // The far edge of a wide cone would cut across the extent.
  const GxPoint cap = ahead * (sine > 0 ? length : 0);
  const std::array points = {
      on_tangent(-1, 0),           on_tangent(-1, length), on_tangent(-1, length) + cap,
      on_tangent(1, length) + cap, on_tangent(1, length),  on_tangent(1, 0)};
  Output().FillArcPolygon(from, points, false, color);
}

}  // namespace veltrip
