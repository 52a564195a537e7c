// The settings that configure colour management. Their keys name a stage, a device model and a
// colour mode in brackets, as in "ColorProfile[Output][CMYK][All]".
#pragma once

#include <string_view>

#include "color/color_mgr.h"

namespace veltrip {

// "Gray", "RGB" or "CMYK".
std::string_view ColorModelName(ColorModel device_model);
// "Fill", "Stroke", "Image" or "Text".
std::string_view ColorModeName(ColorMode mode);

// "Intent", "ProofIntent", "BlackPointCompensation" and "SmarterTransform".
void ApplyRenderingSettings(ColorMgr& manager);
// "ColorProfile". A profile of the wrong model raises TypeError.
void ApplyProfileSettings(ColorMgr& manager);

// "PdfBlockICC": whether a document's own profile for the model is to be ignored.
bool IsIccBlocked(ColorModel device_model, ColorMode mode);

}  // namespace veltrip
