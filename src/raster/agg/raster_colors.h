// The colours of a raster: its model, its pixel format, and the conversions into them.
#pragma once

#include "color/clr.h"
#include "raster/agg/blend_ops.h"
#include "raster/canvas/tk_canvas.h"

namespace veltrip {

class RasterColors final : public RGBConverter {
 public:
  // Without a space there are 1, 3 or 4 channels of gray, RGB or CMYK. Raises RangeCheck for other
  // counts, for a space that does not fit, and for a depth other than 8 or 16.
  RasterColors(const Clr* space, int channels, int bits);

  const PixelFormat& format() const { return format_; }
  ColorModel model() const { return model_; }
  // A space that reads the raster's channels as a colour, to be converted elsewhere.
  Ref<Clr> NewChannelSpace() const;
  tk_ImageCaps ImageCaps() const { return {model_, format_.channels, format_.bits}; }
  // What the blend modes need to get to RGB; null when the channels are that already.
  RGBConverter* Converter() { return model_ == ColorModel::kRgb ? nullptr : this; }

  ColorValues White() const { return space_->GetWhite(); }
  // Writes the raster's channels for a colour. `space` is left holding that colour.
  void ConvertColor(Clr& space, std::span<const double> values, std::span<double> channels);

  RgbColor ToRGB(std::span<const double> channels) override;
  void FromRGB(const RgbColor& rgb, std::span<double> channels) override;

 private:
  bool HasBlack() const { return format_.black_channel != PixelFormat::kNoBlack; }

  const Ref<const Clr> given_space_;
  const Ref<Clr> space_;  // a private one, to convert with
  const ColorModel model_;
  PixelFormat format_;
};

}  // namespace veltrip
