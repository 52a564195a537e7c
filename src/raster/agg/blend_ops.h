// The operations that combine source pixels with the pixels of a target: the Porter-Duff set, the
// blend modes of PDF, and overprint. These loops define the results; faster ones must equal them.
#pragma once

#include <array>
#include <span>

#include "color/color_types.h"
#include "raster/agg/pixel.h"

namespace veltrip {

enum class BlendOp : uint8_t {
  kClear,
  kSrc,
  kDst,
  kSrcOver,
  kDstOver,
  kSrcIn,
  kDstIn,
  kSrcOut,
  kDstOut,
  kSrcAtop,
  kDstAtop,
  kXor,
  kPlus,
  kMinus,
  kMultiply,
  kScreen,
  kOverlay,
  kDarken,
  kLighten,
  kColorDodge,
  kColorBurn,
  kHardLight,
  kSoftLight,
  kDifference,
  kExclusion,
  kContrast,
  kInvert,
  kInvertRgb,
  kReplace,  // the last that treats each channel on its own
  kHue,
  kSaturation,
  kColor,
  kLuminosity,
  kOverprint,
};

// The operation for a blend mode in the numbering of PDF's list; Normal for an unknown one.
BlendOp BlendOpForMode(int mode);

// Takes the colours of a target that is not RGB to where hue and luminosity are defined, and back.
class RGBConverter {
 public:
  virtual ~RGBConverter() = default;
  virtual RgbColor ToRGB(std::span<const double> channels) = 0;
  virtual void FromRGB(const RgbColor& rgb, std::span<double> channels) = 0;
};

// One byte for each channel; overprint paints the channels whose byte is not 0.
using ColorantMask = std::array<uint8_t, kMaxPixelValues>;

struct BlendSettings {
  PixelFormat format;
  BlendOp op = BlendOp::kSrcOver;
  const ColorantMask* colorants = nullptr;
  RGBConverter* converter = nullptr;  // null when the first three channels are RGB
};

// Source pixels for a stretch of a row, in the target's format.
struct SourceSpan {
  const uint8_t* pixels = nullptr;
  bool solid = false;               // one pixel stands for all
  const uint8_t* covers = nullptr;  // one for each pixel; null for full coverage
  bool opaque = false;              // every pixel is known to have full alpha
  // A soft mask is opacity, not shape. Where it has lowered the covers, these are the covers
  // without it; where it has lowered the alpha of a solid colour's pixels, that alpha is opacity.
  const uint8_t* shape = nullptr;
  bool masked_solid = false;
};

// Blends `count` pixels in place. A subtractive target is blended on complemented values.
void ApplyBlendOp(const BlendSettings& settings, uint8_t* target, const SourceSpan& source,
                  int count);

}  // namespace veltrip
