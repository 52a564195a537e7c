/*
 * Implements the gray, RGB, CMYK and "None" spaces over the value storage of Clr. Each getter
 * reads the current values and converts them on the spot, through the formulas of
 * device_conversion where a plain expression will not do. SetRgb goes the other way, reducing a
 * colour to the space's own components.
 */
#include "color/device_spaces.h"

#include "color/device_conversion.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

// Has static storage because GetColorantNames returns a span over it.
constexpr std::array<const char*, 1> kNoneColorant = {"None"};

}  // namespace

Ref<Clr> ClrGray::Clone() const { return Make<ClrGray>(*this); }
void ClrGray::SetRgb(const RgbColor& rgb) { SetValues({CLR_RgbToGray(rgb)}); }
double ClrGray::GetGray() const { return GetValues()[0]; }
RgbColor ClrGray::GetRgb() const { return {GetGray(), GetGray(), GetGray()}; }
// Gray is carried by black ink alone: gray 0.25 gives black 0.75.
CmykColor ClrGray::GetCmyk() const { return {0, 0, 0, 1 - GetGray()}; }

Ref<Clr> ClrRgb::Clone() const { return Make<ClrRgb>(*this); }
void ClrRgb::SetRgb(const RgbColor& rgb) { SetValues(rgb); }
double ClrRgb::GetGray() const { return CLR_RgbToGray(GetRgb()); }
RgbColor ClrRgb::GetRgb() const { return {GetValues()[0], GetValues()[1], GetValues()[2]}; }
CmykColor ClrRgb::GetCmyk() const { return CLR_RgbToCmyk(GetRgb()); }

// The setting is read once here, so changing it later does not affect existing spaces.
Ref<ClrCmyk> ClrCmyk::New() { return Make<ClrCmyk>(CLR_UseFastCmyk()); }
Ref<Clr> ClrCmyk::Clone() const { return Make<ClrCmyk>(*this); }
std::span<const char* const> ClrCmyk::GetColorantNames() const { return kProcessColorants; }
// Uses the plain complement whichever way GetRgb converts, and leaves black at 0.
void ClrCmyk::SetRgb(const RgbColor& rgb) { SetValues(CLR_RgbToCmyk(rgb)); }
double ClrCmyk::GetGray() const { return CLR_CmykToGray(GetCmyk()); }
ColorValues ClrCmyk::GetBlack() const { return {0, 0, 0, 1}; }

RgbColor ClrCmyk::GetRgb() const {
  return fast_cmyk_ ? CLR_CmykToRgbFast(GetCmyk()) : CLR_CmykToRgb(GetCmyk());
}

CmykColor ClrCmyk::GetCmyk() const {
  const std::span<const double> values = GetValues();
  return {values[0], values[1], values[2], values[3]};
}

bool ClrNone::IsNoneName(std::string_view colorant) {
  // Only one slash is dropped: "/NONE" matches and "//None" does not.
  if (colorant.starts_with('/')) colorant.remove_prefix(1);
  return EqualsIgnoreCase(colorant, kNoneColorant[0]);
}

Ref<Clr> ClrNone::Clone() const { return Make<ClrNone>(*this); }
std::span<const char* const> ClrNone::GetColorantNames() const { return kNoneColorant; }

}  // namespace veltrip
