/*
 * Holds a clone of the given colour space and carries colours between it, other spaces and RGB,
 * with a shortcut for rasters that have a black channel. Conversions through the clone change its
 * current colour, so one object cannot run two of them at once.
 */
#include "raster/agg/raster_colors.h"

#include <algorithm>

namespace veltrip {
namespace {

constexpr int kCmykBlack = 3;

}  // namespace

RasterColors::RasterColors(const Clr* space, int channels, int bits)
    : given_space_(space),
      space_(space ? space->Clone() : CLR_NewDeviceSpace(channels)),
      model_(static_cast<ColorModel>(space_->GetType())),
      format_{.channels = channels, .bits = bits, .subtractive = space_->IsSubtractive()} {
  // Alpha takes one of the kMaxPixelValues places, so a channel count equal to it is refused too.
  if ((bits != 8 && bits != 16) || channels < 1 || channels >= kMaxPixelValues ||
      channels != space_->GetNComponents())
    ERR_Raise(Error::RangeCheck);
  const ClrType type = space_->GetType();
  if (type == ClrType::kCmyk || (type == ClrType::kIccBased && channels == kCmykBlack + 1))
    format_.black_channel = kCmykBlack;
}

Ref<Clr> RasterColors::NewChannelSpace() const {
  return IsDeviceModel(model_) ? CLR_GetDeviceSpace(format_.channels) : space_->Clone();
}

void RasterColors::ConvertColor(Clr& space, std::span<const double> values,
                                std::span<double> channels) {
  // When the raster's model is not a device one, a space must be the very object given at
  // construction to have its values copied unconverted.
  const bool own =
      IsDeviceModel(model_) ? space.GetType() == space_->GetType() : given_space_ == &space;
  if (own) {
    std::ranges::copy(values, channels.begin());
    return;
  }
  space.SetValues(values);
  if (IsDeviceModel(model_))
    space.GetColor(model_, channels);
  else
    FromRGB(space.GetRgb(), channels);
}

RgbColor RasterColors::ToRGB(std::span<const double> channels) {
  if (HasBlack()) {
    // Ink 0.2 with black 0.3 leaves light 0.5; sums above 1 clamp to 0.
    const auto light = [&](int ink) { return ClampUnit(1 - channels[ink] - channels[kCmykBlack]); };
    return {light(0), light(1), light(2)};
  }
  space_->SetValues(channels);
  return space_->GetRgb();
}

void RasterColors::FromRGB(const RgbColor& rgb, std::span<double> channels) {
  if (HasBlack()) {
    std::ranges::copy(CmykColor{1 - rgb[0], 1 - rgb[1], 1 - rgb[2], 0}, channels.begin());
    return;
  }
  space_->SetRgb(rgb);
  const std::span<const double> values = space_->GetResolvedValues();
  std::copy_n(values.begin(), std::min(values.size(), channels.size()), channels.begin());
}

}  // namespace veltrip
