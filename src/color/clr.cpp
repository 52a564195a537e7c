/*
 * Holds what all colour spaces share: the current values, their ranges and the comparison of
 * colours. SetValues stores new values and then calls Resolve, through which a derived space
 * updates what it computes from them, and GetColor reads the result back in a chosen model. The
 * functions at the end make spaces, either plain ones or through the colour manager of the thread.
 */
#include "color/clr.h"

#include <algorithm>
#include <utility>

#include "color/color_mgr.h"
#include "color/device_spaces.h"
#include "color/samples.h"

namespace veltrip {
namespace {

// Fills the whole array, so white and black are right for any number of components.
ColorValues Filled(double value) {
  ColorValues values;
  values.fill(value);
  return values;
}

// Entries of the output beyond the count are left alone. An output that is too short fails the
// assertion.
int CopyOut(std::span<const double> values, std::span<double> out) {
  RT_ASSERT(values.size() <= out.size());
  std::ranges::copy(values, out.begin());
  return static_cast<int>(values.size());
}

bool IsGrayOrRgb(const Clr& space) {
  return space.GetType() == ClrType::kGray || space.GetType() == ClrType::kRgb;
}

ColorModel CheckedDeviceModel(int n_components) {
  const ColorModel model = DeviceModelOf(n_components);
  if (model == ColorModel::kUnknown) ERR_Raise(Error::RangeCheck);
  return model;
}

}  // namespace

Clr::Clr(ClrType type, int n_components) : type_(type), n_components_(n_components) {
  // The limit keeps the views of the current values inside their fixed array. A space without
  // components is allowed.
  if (n_components < 0 || n_components > kMaxColorComponents) ERR_Raise(Error::RangeCheck);
}

// Passes the number of the type as a component count, so gray, RGB and CMYK must be numbered 1, 3
// and 4, and no other type may use these numbers.
ColorModel Clr::GetDeviceFamily() const { return DeviceModelOf(static_cast<int>(type_)); }

Interval Clr::GetRange(int) const { return {}; }

// Three components with the default range give 0 1 0 1 0 1.
std::vector<double> Clr::GetRanges() const {
  std::vector<double> ends;
  for (int i = 0; i < n_components_; ++i)
    ends.insert(ends.end(), {GetRange(i).low, GetRange(i).high});
  return ends;
}

bool Clr::HasRanges() const {
  for (int i = 0; i < n_components_; ++i) {
    if (GetRange(i) != Interval{}) return true;
  }
  return false;
}

void Clr::SetValues(std::span<const double> values) {
  // The limit is the size of the array, not the component count: three values for a gray space are
  // accepted and the first is used.
  if (values.size() > values_.size()) ERR_Raise(Error::RangeCheck);
  const size_t count = std::min<size_t>(values.size(), n_components_);
  for (size_t i = 0; i < count; ++i) values_[i] = values[i];
  // Runs even when no value was given, so derived state always matches the stored values
  // afterwards.
  Resolve();
}

ColorValues Clr::InitialValues() const {
  if (type_ == ClrType::kCmyk) return {0, 0, 0, 1};
  // The braces set the first component and leave the rest at zero. A separation starts at full
  // tint.
  return {type_ == ClrType::kSeparation ? 1.0 : 0.0};
}

int Clr::GetColor(ColorModel model, std::span<double> out) const {
  switch (model) {
    case ColorModel::kGray:
      return CopyOut(std::array{GetGray()}, out);
    case ColorModel::kRgb:
      return CopyOut(GetRgb(), out);
    case ColorModel::kCmyk:
      return CopyOut(GetCmyk(), out);
    default:
      // The count answered here is that of the resolved values, which can differ from the
      // component count of this space.
      return CopyOut(GetResolvedValues(), out);
  }
}

ColorValues Clr::GetWhite() const { return Filled(IsSubtractive() ? 0 : 1); }

ColorValues Clr::GetBlack() const { return Filled(IsSubtractive() ? 1 : 0); }

bool Clr::IsSameColor(const Clr& other) const {
  // Two colours of "None" are the same whatever their values, since neither paints.
  if (IsNone() || other.IsNone()) return IsNone() == other.IsNone();
  if (type_ == other.type_) return std::ranges::equal(GetValues(), other.GetValues());
  if (!IsGrayOrRgb(*this) || !IsGrayOrRgb(other)) return false;
  // Gray and RGB are compared as 8-bit RGB samples, so gray 0.5 equals RGB 0.5 0.5 0.5, and
  // differences too small to change a sample are ignored.
  return std::ranges::equal(GetRgb(), other.GetRgb(), {}, TruncateToSample<uint8_t>,
                            TruncateToSample<uint8_t>);
}

ColorModel CLR_ModelOfColors(const Clr& space) {
  switch (space.GetType()) {
    case ClrType::kGray:
    case ClrType::kRgb:
    case ClrType::kCmyk:
    case ClrType::kCalGray:
    case ClrType::kCalRgb:
    case ClrType::kIccBased:
      return DeviceModelOf(space.GetNComponents());
    case ClrType::kDeviceN:
      // Without colorant names the space is judged by its component count, so three components
      // count as RGB.
      return space.GetColorantNames().empty() ? DeviceModelOf(space.GetNComponents())
                                              : ColorModel::kUnknown;
    default:
      return ColorModel::kUnknown;
  }
}

// The parameter itself holds one reference, so the caller has to move its own in. If it passes a
// copy, the count is at least 2 and the space is cloned. Null comes back as null.
Ref<Clr> CLR_Unshared(Ref<Clr> space) {
  return space && space->RefCount() != 1 ? space->Clone() : std::move(space);
}

Ref<Clr> CLR_GetDeviceSpace(int n_components) {
  return ColorMgr::Current().GetDeviceSpace(CheckedDeviceModel(n_components));
}

Ref<Clr> CLR_NewDeviceSpace(int n_components) {
  switch (CheckedDeviceModel(n_components)) {
    case ColorModel::kGray:
      return ClrGray::New();
    case ColorModel::kRgb:
      return ClrRgb::New();
    // Other counts have already raised, so what remains here is CMYK.
    default:
      return ClrCmyk::New();
  }
}

Ref<Clr> CLR_NewDeviceN(std::span<const std::string> names, Ref<Clr> alternate,
                        Ref<Function> tint) {
  return ColorMgr::Current().NewDeviceN(names, std::move(alternate), std::move(tint));
}

Ref<Clr> CLR_NewSeparation(std::string_view name, Ref<Clr> alternate, Ref<Function> tint) {
  return ColorMgr::Current().NewSeparation(name, std::move(alternate), std::move(tint));
}

}  // namespace veltrip
