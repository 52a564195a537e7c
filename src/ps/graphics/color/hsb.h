// Hue, saturation and brightness, each in 0..1, as another way to state an RGB colour.
#pragma once

#include "color/color_types.h"

namespace veltrip {

using HsbColor = std::array<double, 3>;

RgbColor PSCOLOR_HsbToRgb(const HsbColor& hsb);
HsbColor PSCOLOR_RgbToHsb(const RgbColor& rgb);

}  // namespace veltrip
