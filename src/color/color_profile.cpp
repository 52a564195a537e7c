/*
 * Holds the fallback answers for profiles that cannot be saved, and treats placeholders of the
 * same device model as equal.
 */
#include "color/color_profile.h"

namespace veltrip {

// Every model not listed counts as subtractive: kCmyk, kCmy and also kUnknown.
bool ColorProfile::IsSubtractive() const {
  return model_ != ColorModel::kGray && model_ != ColorModel::kRgb && model_ != ColorModel::kLab &&
         model_ != ColorModel::kXyz;
}

bool ColorProfile::SaveToFile(const std::string&) const { return false; }

bool ColorProfile::SaveToMemory(std::span<uint8_t>) const { return false; }

StdProfile::StdProfile(ColorModel device_model)
    : ColorProfile(device_model, ComponentsOf(device_model)) {
  RT_ASSERT(IsDeviceModel(device_model));
}

bool StdProfile::IsSame(const ColorProfile& other) const {
  return Cast<StdProfile>(&other) && other.GetModel() == GetModel();
}

}  // namespace veltrip
