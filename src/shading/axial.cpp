/*
 * Paints a shading whose colour varies along one axis, either as bands of constant colour or as
 * ramps in device space. Prepare must answer true first: it reads the geometry, projects the
 * extent onto the axis and gets the slices that both ways work from. Positions `along` run from 0
 * at the axis's start to 1 at its end, and `across` is at right angles in the same unit. For
 * ramps, slices are cut where the converted colour bends, and then joined again where one line
 * will do.
 */
#include "shading/axial.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <tuple>

#include "runtime/numeric.h"

namespace veltrip {
namespace {

// A colour that is linear in the shading's space need not be so in the device's. Such a slice is
// cut up, and the parts halved while their middle is visibly off.
constexpr int kConvertedParts = 3;
// Five halvings cut a part into at most 32 pieces, which also bounds the work at a jump in colour.
constexpr int kMaxHalvings = 5;
constexpr double kRampTolerance = 1.5 / 255;
// In steps of the page's work, beside the pieces painted and the functions evaluated.
constexpr uint64_t kBandCost = 1;

ShadeColor Mix(const ShadeColor& from, const ShadeColor& to, double fraction) {
  ShadeColor mixed;
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = Interval{from[i], to[i]}.At(fraction);
  return mixed;
}

// Neighbouring parts get their common edge from the same expression, so both have the same double.
// StraightJoiner needs this, as it compares edges exactly.
Interval Part(Interval whole, int index, int count) {
  return {whole.At(static_cast<double>(index) / count),
          whole.At(static_cast<double>(index + 1) / count)};
}

// Joins neighbouring stretches for as long as one line passes near the colours on both sides of
// every breakpoint that it replaces, so that a curve sampled finely is painted in few ramps.
class StraightJoiner {
 public:
  // Only so many channels of the colours are in use; the others are 0.
  explicit StraightJoiner(size_t channels) : channels_(channels) {}

  template <typename Stretch>
  std::vector<Stretch> Join(std::span<const Stretch> stretches) {
    std::vector<Stretch> joined;
    joined.reserve(stretches.size());
    for (const Stretch& next : stretches) {
      if (!joined.empty() && Continues(joined.back(), next)) {
        joined.back().along.high = next.along.high;
        joined.back().last = next.last;
        continue;
      }
      // A new run starts with no limit on its slopes. This also discards what the failed Continues
      // has just narrowed.
      slopes_.fill({-HUGE_VAL, HUGE_VAL});
      joined.push_back(next);
    }
    return joined;
  }

 private:
  // Narrows the slopes to those that pass the breakpoint between the run and the next stretch.
  template <typename Stretch>
  bool Continues(const Stretch& run, const Stretch& next) {
    // Invisible stretches are left out of the list, so two neighbours in it need not touch.
    if (run.along.high != next.along.low) return false;
    const double to_break = run.along.Width();
    const double to_end = next.along.high - run.along.low;
    for (size_t i = 0; i < channels_; ++i) {
      const auto [lower, upper] = std::minmax(run.last[i], next.first[i]);
      Interval& allowed = slopes_[i];
      // The line from the run's first colour must pass within the tolerance of both colours at the
      // breakpoint. If a run goes from 0 to 0.5 over the first half of the axis, slopes from about
      // 0.988 to 1.012 remain. A next stretch that ends at 1 has slope 1 and joins; one that ends
      // at 0.9 does not.
      allowed.low = std::max(allowed.low, (upper - kRampTolerance - run.first[i]) / to_break);
      allowed.high = std::min(allowed.high, (lower + kRampTolerance - run.first[i]) / to_break);
      const double slope = (next.last[i] - run.first[i]) / to_end;
      // Written as a negation so that a NaN slope, from stretches without width, ends the run.
      if (!(slope >= allowed.low && slope <= allowed.high)) return false;
    }
    return true;
  }

  const size_t channels_;
  std::array<Interval, std::tuple_size_v<ShadeColor>> slopes_;  // that the run may still take
};

}  // namespace

// Converts colours of the axis to the device's. Neighbouring slices most often meet in one colour,
// so the last conversion is remembered.
class Axial::DeviceColors {
 public:
  explicit DeviceColors(const Axial& axial) : axial_(axial) {}

  ShadeColor At(const FuncDigEntry& slice, double along) {
    const ShadeColor color = axial_.ColorAt(slice, along);
    if (has_last_ && color == last_from_) return last_to_;
    last_from_ = last_to_ = color;
    const int count = axial_.Spec().ConvertColor(last_to_, axial_.model_);
    // The conversion works in place, so components of the shading's space could be left behind the
    // device's channels and would disturb later comparisons.
    std::fill(last_to_.begin() + count, last_to_.end(), 0);
    channels_ = std::max(channels_, static_cast<size_t>(count));
    has_last_ = true;
    return last_to_;
  }

  // How many channels the device's colours have; the others are 0.
  size_t channels() const { return channels_; }

 private:
  const Axial& axial_;
  ShadeColor last_from_ = {};
  ShadeColor last_to_ = {};
  bool has_last_ = false;
  size_t channels_ = 0;
};

// False means that there is nothing to paint, while a shading without functions raises an error.
bool Axial::Prepare() {
  if (!Spec().GetExtent().IsBounded()) return false;
  const std::vector<double> coords = Spec().GetNumbersOr("Coords", 4);
  const std::vector<double> domain = Spec().GetNumbersOr("Domain", 2);
  const std::vector<double> extend = Spec().GetNumbersOr("Extend", 2);
  if (Spec().NFunctions() == 0) ERR_Raise(ShaderError::SyntaxError);

  start_ = {coords[0], coords[1]};
  axis_ = GxPoint{coords[2], coords[3]} - start_;
  domain_ = {domain[0], domain[1]};
  extend_ = {extend[0] != 0, extend[1] != 0};
  // An axis without length has no direction, and ProjectExtent would divide by zero.
  if (axis_ == GxPoint{}) return false;
  ProjectExtent();
  // The sum is infinite or NaN as soon as either width is, so one test covers both.
  if (!std::isfinite(along_.Width() + across_.Width())) return false;
  // The extent lies wholly before the start or after the end, on a side that is not extended.
  if ((along_.high <= 0 && !extend_[0]) || (along_.low >= 1 && !extend_[1])) return false;

  // Slices depend on the functions and the domain but not on the colour model, so they are kept
  // when SetupFor is called again.
  if (!slices_) slices_ = FuncDig::Combine(Spec().GetFunctions(), domain_);
  return true;
}

void Axial::ProjectExtent() {
  const double squared = axis_.x * axis_.x + axis_.y * axis_.y;
  const GxPoint unit = axis_ * (1 / squared);
  const GxMatrix onto_axis = {unit.x, -unit.y, unit.y, unit.x, 0, 0};
  const GxRect box = onto_axis.TransformBBox(Spec().GetExtent().rect.Translated(-start_));
  along_ = {box.x0, box.x1};
  across_ = {box.y0, box.y1};
}

// An interval outside the extent collapses to zero width, which is what the callers test for.
Interval Axial::Visible(Interval along) const {
  return {along_.Clamp(along.low), along_.Clamp(along.high)};
}

// Undoes ProjectExtent: the second direction is the axis turned by a right angle, with its length
// kept.
GxPoint Axial::PointAt(double along, double across) const {
  return start_ + axis_ * along + GxPoint{-axis_.y, axis_.x} * across;
}

std::vector<GxPoint> Axial::Band(Interval along) const {
  return {PointAt(along.low, across_.low), PointAt(along.high, across_.low),
          PointAt(along.high, across_.high), PointAt(along.low, across_.high)};
}

std::optional<AxialFill> Axial::ExtendPolygon(int end) const {
  // If the extent begins at 0.2, the stretch before the start is clamped to 0.2 at both ends and
  // there is no polygon.
  const Interval beyond = Visible(end == 0 ? Interval{along_.low, 0} : Interval{1, along_.high});
  if (!extend_.at(end) || beyond.Width() <= 0) return std::nullopt;
  return AxialFill{Band(beyond), Spec().EvaluateColor(end == 0 ? domain_.low : domain_.high)};
}

ShadeColor Axial::ColorAt(const FuncDigEntry& slice, double along) const {
  // An exact slice is evaluated anew at each position, mapped into the domain: 0.25 in a domain of
  // 0 to 2 is 0.5. Other slices answer from the values they hold.
  if (slice.exact) return Spec().EvaluateColor(domain_.At(along));
  ShadeColor color = {};
  for (size_t i = 0; i < slice.c0.size(); ++i) color[i] = slice.ValueAt(i, along);
  return color;
}

void Axial::PaintPieces() {
  const auto paint_end = [this](int end) {
    if (const std::optional<AxialFill> fill = ExtendPolygon(end))
      Output().FillPolygon(fill->points, Used(fill->color), false);
  };
  paint_end(0);
  for (const FuncDigEntry& slice : slices_->Entries()) {
    // When the work is used up, the remaining slices and the extension past the end are left out.
    if (!CountWork(kBandCost)) return;
    if (Visible(slice.t).Width() > 0) PaintSlice(slice);
  }
  paint_end(1);
}

// The bands are laid over the whole slice where they can be, so that they fall in the same places
// whichever part of it is visible.
void Axial::PaintSlice(const FuncDigEntry& slice) {
  const auto count_bands = [this](Interval along) {
    // At least two, because the colours are spaced by one less than the number of bands.
    return std::max(CountSteps(PointAt(along.low, 0), PointAt(along.high, 0)), 2);
  };
  // A slice that needs too many steps is divided over its visible part alone.
  const Interval whole = count_bands(slice.t) < kMaxSteps ? slice.t : Visible(slice.t);
  const int n_bands = count_bands(whole);
  const double tolerance = Output().Convergence(ShadingType::kAxial);

  double run_start = whole.low;
  ShadeColor run_color = ColorAt(slice, whole.low);
  // Colours are spread so that the first and last band get the slice's end colours: five bands
  // take theirs at 0, 0.25, 0.5, 0.75 and 1, though their edges lie at 0, 0.2, 0.4 and so on. The
  // extra round at `n_bands` paints the run still open.
  for (int next = 1; next <= n_bands && run_start < along_.high && CountWork(kBandCost); ++next) {
    const bool is_last = next == n_bands;
    const ShadeColor color = is_last ? run_color : ColorAt(slice, whole.At(next / (n_bands - 1.0)));
    // Compared with the colour that the run is painted in, not with the previous band, so that a
    // slow drift cannot add up unnoticed.
    if (!is_last && SHADE_ColorsClose(Used(run_color), Used(color), tolerance)) continue;
    const double run_end = is_last ? whole.high : Part(whole, next, n_bands).low;
    if (const Interval run = Visible({run_start, run_end}); run.Width() > 0) {
      Output().FillPolygon(Band(run), Used(run_color), false);
    }
    run_start = run_end;
    run_color = color;
  }
}

bool Axial::SetupFor(ColorModel model) {
  model_ = model;
  return Prepare();
}

bool Axial::HasExactSlice() const {
  return std::ranges::any_of(slices_->Entries(), [this](const FuncDigEntry& slice) {
    return slice.exact && Visible(slice.t).Width() > 0;
  });
}

std::optional<AxialFill> Axial::GetDeviceExtendPolygon(int end) const {
  std::optional<AxialFill> fill = ExtendPolygon(end);
  if (fill) {
    // ExtendPolygon answers in the shading's own coordinates and colours, so both are converted
    // here.
    Spec().GetMatrix().TransformPoints(fill->points);
    Spec().ConvertColor(fill->color, model_);
  }
  return fill;
}

std::vector<AxialRamp> Axial::GetDeviceRamps(double min_length) const {
  const GxMatrix to_device = Spec().GetMatrix();
  // The least length as a fraction of the axis: 1 on an axis that is 200 long in the device gives
  // 0.005.
  const double shortest = min_length / to_device.DTransform(axis_).Length();
  const std::span<const FuncDigEntry> slices = slices_->Entries();
  DeviceColors colors(*this);
  std::vector<Stretch> stretches;
  stretches.reserve(std::min<size_t>(slices.size(), SaturateCast<size_t>(2 / shortest)));
  for (size_t first = 0, last = 0; first < slices.size(); first = ++last) {
    // Short slices are joined before any of their colours is converted.
    Interval along = slices[first].t;
    // With a limit of 0.005, slices of width 0.002 are gathered in threes. A long slice is never
    // drawn into a group, and `last` ends on the group's final slice.
    while (along.Width() < shortest && last + 1 < slices.size() &&
           slices[last + 1].t.Width() < shortest) {
      along.high = slices[++last].t.high;
    }
    if (!(Visible(along).Width() > 0)) continue;
    if (last == first && along.Width() >= shortest) {
      AddSliceStretches(slices[first], shortest, colors, stretches);
    } else {
      // A group, or a lone short slice, becomes one stretch between its outer colours. What lies
      // between is too short to show.
      const ShadeColor low = colors.At(slices[first], along.low);
      stretches.push_back({along, low, colors.At(slices[last], along.high)});
    }
  }
  std::vector<AxialRamp> ramps;
  ramps.reserve(stretches.size());
  // Made after the loop, because the number of channels is known only once colours have been
  // converted.
  StraightJoiner joiner(colors.channels());
  for (const Stretch& stretch : joiner.Join(std::span<const Stretch>(stretches))) {
    AxialRamp& ramp = ramps.emplace_back(Ramp(stretch.along, stretch.first, stretch.last));
    for (GxPoint* point : {&ramp.a0, &ramp.a1, &ramp.b0, &ramp.b1})
      *point = to_device.Transform(*point);
  }
  return ramps;
}

void Axial::AddSliceStretches(const FuncDigEntry& slice, double shortest, DeviceColors& colors,
                              std::vector<Stretch>& stretches) const {
  // Cutting first catches curves that a single test in the middle would miss, such as an S shape
  // that crosses the straight line just there. It is done only if the parts stay long enough.
  const bool is_cut = ComponentsOf(model_) != Spec().GetNComponents() &&
                      slice.t.Width() >= kConvertedParts * shortest;
  const int n_parts = is_cut ? kConvertedParts : 1;
  ShadeColor first = colors.At(slice, slice.t.low);
  for (int i = 0; i < n_parts; ++i) {
    const Interval part = Part(slice.t, i, n_parts);
    const ShadeColor last = colors.At(slice, part.high);
    // The smallest normal double keeps the limit above zero, so that a part without width is not
    // halved when `shortest` is 0 as well.
    const double finest = std::max(
        {std::ldexp(part.Width(), -kMaxHalvings), shortest, std::numeric_limits<double>::min()});
    AddStretches(slice, part, first, last, finest, colors, stretches);
    // The shared colour is handed on, so that neighbouring parts meet in exactly the same colour.
    first = last;
  }
}

void Axial::AddStretches(const FuncDigEntry& slice, Interval along, const ShadeColor& first,
                         const ShadeColor& last, double finest, DeviceColors& colors,
                         std::vector<Stretch>& stretches) const {
  // Halves outside the extent are dropped before any colour is converted for them.
  if (!(Visible(along).Width() > 0)) return;
  // Twice the limit, so that neither half falls below it.
  if (along.Width() >= 2 * finest) {
    const ShadeColor middle = colors.At(slice, along.At(0.5));
    if (!SHADE_ColorsClose(Mix(first, last, 0.5), middle, kRampTolerance)) {
      AddStretches(slice, Part(along, 0, 2), first, middle, finest, colors, stretches);
      AddStretches(slice, Part(along, 1, 2), middle, last, finest, colors, stretches);
      return;
    }
  }
  stretches.push_back({along, first, last});
}

AxialRamp Axial::Ramp(Interval along, const ShadeColor& first, const ShadeColor& last) const {
  const Interval visible = Visible(along);
  // The corners are cut to the extent, and the colours must follow: if a stretch from 0 to 0.5 is
  // visible from 0.25 on, its first colour becomes the even mix of both ends.
  return {PointAt(visible.low, across_.high),
          PointAt(visible.high, across_.high),
          PointAt(visible.low, across_.low),
          PointAt(visible.high, across_.low),
          Mix(first, last, along.Fraction(visible.low)),
          Mix(first, last, along.Fraction(visible.high))};
}

}  // namespace veltrip
