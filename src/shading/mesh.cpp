/*
 * Walks a flat run of numbers with one shared read position and gives subclasses the measures that
 * decide how far to subdivide an element. Painting first fixes the colour tolerance, the step
 * length and the device matrix, then rewinds and alternates ReadElement with DrawElement until
 * data or work runs out. The comparisons and depth limits rest on those values, so they hold only
 * once painting has begun. Corner colours come straight from the data or, with a function, from a
 * parameter through a small cache.
 */
#include "shading/mesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <span>

#include "runtime/numeric.h"
#include "shading/mesh_layout.h"

namespace veltrip {

Mesh::Mesh(ShaderSpec& spec)
    : Shader(spec),
      data_(spec.GetData().Values()),
      n_components_(spec.GetNComponents()),
      has_function_(spec.NFunctions() > 0) {}

void Mesh::PaintPieces() {
  color_tolerance_ = Output().Convergence(Spec().GetType());
  // A piece smaller than a pixel could not show its own colour.
  flatness_ = std::max(MeasureFlatness(), MeasurePixel());
  device_ = Spec().GetMatrix();
  device_.e = device_.f = 0;
  // Reading moves the same position, so elements read earlier would otherwise be left out.
  Rewind();
  while (ReadElement() && CountWork(kElementCost)) DrawElement();
}

// The length of one step in shading space, as the sum of its width and height.
double Mesh::MeasureFlatness() const {
  // A long probe keeps the rounding to whole steps small: 500 steps over a side of 10000 give 2 *
  // 10000 / 500 = 40.
  constexpr double kProbe = 10000;
  constexpr double kRescale = 1000;
  const auto steps_for = [this](double side) {
    return Output().StepsFor(Spec().GetType(), {}, {side, side});
  };
  double side = kProbe;
  const int steps = steps_for(side);
  // No steps means the probe was too short to measure, the largest int that the count was capped;
  // either way a second probe, 1000 times longer or shorter, is counted instead.
  if (steps == 0) side *= kRescale;
  if (steps == std::numeric_limits<int>::max()) side /= kRescale;
  return 2 * side / std::max(steps_for(side), 1);
}

// The same for a device pixel; 0 when the output does not say.
double Mesh::MeasurePixel() const {
  constexpr double kProbe = 10000;
  const double pixels = Output().PixelsFor({}, {kProbe, kProbe});
  return pixels > 0 && std::isfinite(pixels) ? 2 * kProbe / pixels : 0;
}

int Mesh::ReadFlag() { return SaturateCast<int>(data_[position_++]) & kMeshFlagMask; }

GxPoint Mesh::ReadPoint() {
  position_ += 2;
  return {data_[position_ - 2], data_[position_ - 1]};
}

void Mesh::ReadCorner(Corner& corner) {
  if (has_function_) {
    corner.parameter = data_[position_];
    corner.color = ColorAt(corner.parameter);
  } else {
    std::ranges::copy(data_.subspan(position_, n_components_), corner.color.begin());
  }
  position_ += ValuesPerColor();
}

// With a function the parameters are averaged and the colour made anew, since the function need
// not be linear: for a square, the middle of 0 and 1 is 0.25, not 0.5.
Mesh::Corner Mesh::Average(Corners corners) const {
  const double share = 1.0 / static_cast<double>(corners.size());
  Corner average;
  for (const Corner* corner : corners) {
    average.parameter += corner->parameter * share;
    for (size_t i = 0; i < n_components_; ++i) average.color[i] += corner->color[i] * share;
  }
  if (has_function_) average.color = ColorAt(average.parameter);
  return average;
}

ShadeColor Mesh::ColorAt(double parameter) const {
  constexpr size_t kKnownColors = 4096;
  constexpr uint64_t kNone = ~uint64_t{0};  // the bits of no parameter that the data can give
  constexpr uint64_t kSpread = 0x9E3779B97F4A7C15;
  const size_t n_values = Spec().NColorValues();
  if (known_parameters_.empty()) {
    known_parameters_.assign(kKnownColors, kNone);
    known_colors_.resize(kKnownColors * n_values);
  }
  const auto bits = std::bit_cast<uint64_t>(parameter);
  // The top 12 of 64 bits index the 4096 places, so the shift and kKnownColors must change
  // together. Parameters that share a place overwrite each other, which costs only another
  // evaluation.
  const size_t slot = (bits * kSpread) >> 52;
  const std::span<double> known = std::span(known_colors_).subspan(slot * n_values, n_values);
  ShadeColor color = {};
  if (known_parameters_[slot] == bits && bits != kNone) {
    std::ranges::copy(known, color.begin());
    return color;
  }
  color = Spec().EvaluateColor(parameter);
  known_parameters_[slot] = bits;
  std::copy_n(color.begin(), n_values, known.begin());
  return color;
}

double Mesh::Difference(const Corner& a, const Corner& b) const {
  if (has_function_) return std::fabs(a.parameter - b.parameter);
  double sum = 0;
  for (size_t i = 0; i < n_components_; ++i) sum += std::fabs(a.color[i] - b.color[i]);
  return sum;
}

// Each corner is compared with the first alone, so two others may lie up to twice the tolerance
// apart. The list must not be empty.
bool Mesh::AreClose(Corners corners) const {
  const Corner& first = **corners.begin();
  return std::all_of(corners.begin() + 1, corners.end(), [&](const Corner* corner) {
    return std::fabs(corner->parameter - first.parameter) <= color_tolerance_ &&
           SHADE_ColorsClose(Used(first.color), Used(corner->color), color_tolerance_);
  });
}

double Mesh::Spread(const Corner& a, const Corner& b) const {
  double most = std::fabs(a.parameter - b.parameter);
  const std::span<const double> first = Used(a.color);
  const std::span<const double> second = Used(b.color);
  for (size_t i = 0; i < first.size(); ++i) most = std::max(most, std::fabs(first[i] - second[i]));
  // A difference of 0.06 at a tolerance of 0.02 gives 3. Without a tolerance, unequal colours are
  // infinitely far apart and equal ones 0.
  if (color_tolerance_ > 0) return most / color_tolerance_;
  return most > 0 ? HUGE_VAL : 0;
}

double Mesh::Steps(GxPoint a, GxPoint b) const {
  return (std::fabs(a.x - b.x) + std::fabs(a.y - b.y)) / flatness_;
}

bool Mesh::IsNear(GxPoint a, GxPoint b) const {
  return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) <= flatness_;
}

// Each halving doubles the pieces, hence the logarithm: 100 by 5 pixels make 500, so 9 halvings.
// Points that all coincide count as one pixel and give 0. There must be at least one point.
int Mesh::DepthFor(std::span<const GxPoint> points) const {
  // Within the rectangle along the line from the first point to the one farthest from it, which
  // the device shows at least a pixel wide and long.
  GxPoint along = {};
  for (const GxPoint point : points) {
    const GxPoint offset = device_.DTransform(point - points.front());
    if (offset.x * offset.x + offset.y * offset.y > along.x * along.x + along.y * along.y)
      along = offset;
  }
  const double length = along.Length();
  if (!std::isfinite(length)) return kMaxDepth;
  double low = 0;
  double high = 0;
  if (length > 0) {
    along = along * (1 / length);
    for (const GxPoint point : points) {
      const GxPoint offset = device_.DTransform(point - points.front());
      // The sign tells the side of the line, so low and high together span the full width.
      const double across = offset.x * along.y - offset.y * along.x;
      low = std::min(low, across);
      high = std::max(high, across);
    }
  }
  const double pixels = std::max(length, 1.0) * std::max(high - low, 1.0);
  return std::min(static_cast<int>(std::ceil(std::log2(pixels))), kMaxDepth);
}

bool Mesh::LooksStraight(const Bezier& curve) const {
  // The renderer draws a curve as one line while its bend, the larger change of the vectors
  // between its control points, stays below about a tenth of a pixel.
  constexpr double kLeastBend = 0.1;
  // Evenly spaced control points on a line give zero here: 2 - 2 * 1 + 0.
  const GxPoint bend0 = device_.DTransform(curve[2] - curve[1] * 2 + curve[0]);
  const GxPoint bend1 = device_.DTransform(curve[3] - curve[2] * 2 + curve[1]);
  return std::max(bend0.Length(), bend1.Length()) < kLeastBend;
}

}  // namespace veltrip
