/*
 * Makes calibrated spaces out of profile bytes or of white points, gammas and primaries, in each
 * case through a ColorProfile from the current colour manager. All paths end in NewUsable, which
 * answers null for a null profile or one that cannot be converted from, so the results of the
 * profile builders are passed on unchecked. Spaces other than Lab then have their modes blocked as
 * the settings say.
 */
#include "color/clr_icc.h"

#include <utility>

#include "color/color_settings.h"
#include "color/profile_bounds.h"
#include "stream/progress.h"

namespace veltrip {

namespace {

// Reading a profile, and its tables, takes about as long as decoding its bytes.
constexpr size_t kProfileBytesPerStep = 2;

}  // namespace

Ref<ClrCms> ClrIcc::New(std::span<const uint8_t> profile_data, int n_components) {
  // Charged before the data is examined, so rejected profiles count too: 3000 bytes cost 1500
  // steps.
  FFS_ChargeWork(profile_data.size() / kProfileBytesPerStep);
  if (!AcceptsDocumentProfile(profile_data)) return nullptr;
  Ref<ColorProfile> profile = ColorMgr::Current().OpenProfileFromMemory(profile_data);
  // The null test must come first, as the count is read from the profile. A stated count of 0
  // accepts whatever the profile has.
  if (!profile || (n_components != 0 && n_components != profile->GetNComponents())) return nullptr;
  // Lab needs a class of its own because its components do not all share one range.
  if (profile->GetModel() == ColorModel::kLab) return ClrIccLab::New(std::move(profile));
  return NewBlockable(std::move(profile), ClrType::kIccBased);
}

Ref<ClrCms> ClrIcc::NewCalGray(const CieColor& white_point, double gamma) {
  return NewBlockable(ColorMgr::Current().NewGrayProfile(white_point, gamma), ClrType::kCalGray);
}

Ref<ClrCms> ClrIcc::NewCalRgb(const CieColor& white_point, std::span<const double, 9> matrix,
                              const std::array<double, 3>& gammas) {
  std::array<CieColor, 3> primaries;
  // Three numbers for each primary in turn: i = 5 lands in primaries[1][2], the Z of green.
  for (size_t i = 0; i < matrix.size(); ++i) primaries[i / 3][i % 3] = matrix[i];
  return NewBlockable(ColorMgr::Current().NewRgbProfile(white_point, primaries, gammas),
                      ClrType::kCalRgb);
}

Ref<ClrCms> ClrIcc::NewBlockable(Ref<ColorProfile> profile, ClrType type) {
  Ref<ClrIcc> space = NewUsable<ClrIcc>(ColorMgr::Current(), std::move(profile), type);
  // Blocking replaces the profile by a device space, so it is considered only for profiles of a
  // device model.
  if (!space || !IsDeviceModel(space->GetProfile().GetModel())) return space;
  for (const ColorMode mode : kColorModes) {
    if (IsIccBlocked(space->GetProfile().GetModel(), mode)) space->SetBlocked(mode, true);
  }
  return space;
}

Ref<Clr> ClrIcc::Clone() const { return Make<ClrIcc>(*this); }

Ref<ClrIccLab> ClrIccLab::New(const CieColor& white_point) {
  return New(ColorMgr::Current().NewLabProfile(white_point));
}

Ref<ClrIccLab> ClrIccLab::New(Ref<ColorProfile> lab_profile) {
  return NewUsable<ClrIccLab>(ColorMgr::Current(), std::move(lab_profile), ClrType::kLab);
}

Ref<Clr> ClrIccLab::Clone() const { return Make<ClrIccLab>(*this); }

// Resolve scales values by these ranges before the transform: an L* of 50 becomes 0.5, and an a*
// of 0 becomes 128 / 255, about 0.502.
Interval ClrIccLab::GetRange(int component) const {
  constexpr Interval kLightness = {0, 100};
  constexpr Interval kOpponentAxis = {-128, 127};
  return component == 0 ? kLightness : kOpponentAxis;
}

}  // namespace veltrip
