#include "raster/agg/soft_mask.h"

#include <algorithm>
#include <cmath>

#include "raster/agg/rgba_kernels.h"

namespace veltrip {
namespace {

double EncodeSrgb(double linear) {
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

constexpr uint32_t Luminosity(uint32_t red, uint32_t green, uint32_t blue) {
  return (kRedWeight * red + kGreenWeight * green + kBlueWeight * blue) >> kLuminosityShift;
}

template <typename Channel>
uint32_t CmykLuminosity(const Channel* pixel) {
  const int light = pixel[4] - pixel[3];
  const auto left_by = [light](int ink) { return static_cast<uint32_t>(std::max(light - ink, 0)); };
  return Luminosity(left_by(pixel[0]), left_by(pixel[1]), left_by(pixel[2]));
}

// Masks are rendered in RGB or CMYK.
void SoftMaskRow(const PixelFormat& format, const uint8_t* row, int count, bool luminosity,
                 uint8_t* out) {
  const int done = luminosity && UsesRgbaKernels(format) ? RgbaLuminosities(row, count, out) : 0;
  WithChannelType(format, [&]<typename Channel>(Channel) {
    const auto convert = [=, values = format.Values()](auto measure) {
      const auto* pixel = reinterpret_cast<const Channel*>(row) + done * values;
      for (int i = done; i < count; ++i, pixel += values)
        out[i] = static_cast<uint8_t>(measure(pixel) >> (kChannelBits<Channel> - 8));
    };
    if (!luminosity)
      convert([alpha = format.channels](const Channel* pixel) { return pixel[alpha]; });
    else if (format.subtractive)
      convert([](const Channel* pixel) { return CmykLuminosity(pixel); });
    else
      convert([](const Channel* pixel) { return Luminosity(pixel[0], pixel[1], pixel[2]); });
  });
}

}  // namespace

SoftMaskMap SoftMaskMapForGamma(double gamma) {
  constexpr double kRoundingSlack = 1e-9;
  SoftMaskMap map{};
  for (size_t i = 0; i < map.size(); ++i) {
    const double value = i / double{UINT8_MAX};
    if (gamma < 0)
      map[i] = RoundCast<uint8_t>(EncodeSrgb(value) * UINT8_MAX);
    else if (gamma > 0)
      map[i] = SaturateCast<uint8_t>(std::pow(value, 1 / gamma) * UINT8_MAX + kRoundingSlack);
    else
      map[i] = static_cast<uint8_t>(i);
  }
  return map;
}

tk_AggSoftMask::tk_AggSoftMask(const Surface& surface, const PackedColor& backdrop, bool luminosity,
                               const SoftMaskMap& map) {
  const GxIRect& box = surface.touched();
  storage_ = Buffer<uint8_t>::Uninitialized(CheckedMul(box.Width(), box.Height()));
  values_ = {storage_.data(), static_cast<size_t>(box.Width()), 1, box};
  SoftMaskRow(surface.format(), backdrop.bytes(), 1, luminosity, &outside_);
  outside_ = map[outside_];
  for (int y = box.y0; y < box.y1; ++y) {
    SoftMaskRow(surface.format(), surface.pixels().At(box.x0, y), box.Width(), luminosity,
                values_.At(box.x0, y));
  }
  if (map != SoftMaskMapForGamma(0))
    for (uint8_t& value : storage_) value = map[value];
}

void tk_AggSoftMask::Apply(int x, int y, int count, uint8_t* covers) const {
  const GxIRect inside = values_.box.Intersect({x, y, x + count, y + 1});
  const int first = inside.IsEmpty() ? count : inside.x0 - x;
  const int end = inside.IsEmpty() ? count : inside.x1 - x;
  const uint8_t outside = outside_;
  for (int i = 0; i < first; ++i) covers[i] = CombineCovers(covers[i], outside);
  if (first < end) MaskCovers(covers + first, values_.At(inside.x0, y), end - first);
  for (int i = end; i < count; ++i) covers[i] = CombineCovers(covers[i], outside);
}

}  // namespace veltrip
