// The codes and small value types that colour spaces, profiles, managers and drivers share.
// The numbers of the enumerations are visible to hosts and must not change.
#pragma once

#include <array>
#include <cstdint>

#include "veltrip/color.h"

namespace veltrip {

inline constexpr int kMaxColorComponents = MAX_COLOR_COMPONENTS;

enum class ClrType : int32_t {
  kUnknown = 0,
  kGray = 1,
  kRgb = 3,
  kCmyk = 4,
  kCalGray = 10,
  kCalRgb = 11,
  kLab = 12,
  kIccBased = 13,
  kCieA = 14,
  kCieAbc = 15,
  kCieDef = 16,
  kCieDefg = 17,
  kDeviceN = 18,  // also the managed and working spaces that have no code of their own
  kSeparation = 19,
  kIndexed = 21,
  kPattern = 22,
};

// The code of a device model is its number of components.
enum class ColorModel : int32_t {
  kUnknown = 0,
  kGray = 1,
  kRgb = 3,
  kCmyk = 4,
  kLab = 12,
  kXyz = 13,
  kCmy = 14,
};

inline constexpr std::array kDeviceModels = {ColorModel::kGray, ColorModel::kRgb,
                                             ColorModel::kCmyk};

constexpr bool IsDeviceModel(ColorModel model) {
  return model == ColorModel::kGray || model == ColorModel::kRgb || model == ColorModel::kCmyk;
}

// The components of a device model; 0 for any other.
constexpr int ComponentsOf(ColorModel model) {
  return IsDeviceModel(model) ? static_cast<int>(model) : 0;
}

// The device model of 1, 3 or 4 components; kUnknown for any other count.
constexpr ColorModel DeviceModelOf(int n_components) {
  const auto model = static_cast<ColorModel>(n_components);
  return IsDeviceModel(model) ? model : ColorModel::kUnknown;
}

// The kind of painting a colour serves. Profiles and intents are chosen by it.
enum class ColorMode : int32_t { kFill = 0, kStroke = 1, kImage = 2, kText = 3 };

inline constexpr std::array kColorModes = {ColorMode::kFill, ColorMode::kStroke, ColorMode::kImage,
                                           ColorMode::kText};

enum class RenderingIntent : int32_t {
  kPerceptual = 0,
  kRelative = 1,
  kSaturated = 2,
  kAbsolute = 3,
};

using RgbColor = std::array<double, 3>;
using CmykColor = std::array<double, 4>;
// Room for a colour of any space.
using ColorValues = std::array<double, kMaxColorComponents>;

// A CIE triple: X Y Z, x y Y, or L* a* b*.
using CieColor = std::array<double, 3>;

}  // namespace veltrip
