// The transforms that need no colour-management module: by formula, two in series,
// and a wrapper that keeps whites, blacks, grays and single inks exact.
#pragma once

#include "color/color_xform.h"
#include "color/device_conversion.h"

namespace veltrip {

// Goes by the component counts alone. Equal counts are copied.
class StdXform final : public ColorXform {
  GCO_CLASS(StdXform, ColorXform);

 public:
  // Null when there is no formula for the counts. Reads the setting "FastCMYK".
  static Ref<StdXform> New(PixelLayout in, PixelLayout out, RenderingIntent intent);

  void TransformRow8(const uint8_t* in, uint8_t* out, int count) override;
  void TransformSamples16(const uint16_t* in, uint16_t* out, int count) override;

 private:
  StdXform(PixelLayout in, PixelLayout out, RenderingIntent intent, bool fast_cmyk);

  RowConverter convert8_ = nullptr;
  RowConverter convert16_ = nullptr;
};

class ChainXform final : public ColorXform {
  GCO_CLASS(ChainXform, ColorXform);

 public:
  // Null when either is. A chain that ends in the model it starts from is a plain copy.
  static Ref<ColorXform> New(Ref<ColorXform> first, Ref<ColorXform> second);

  void TransformRow8(const uint8_t* in, uint8_t* out, int count) override;
  void TransformSamples16(const uint16_t* in, uint16_t* out, int count) override;

 private:
  ChainXform(Ref<ColorXform> first, Ref<ColorXform> second);

  template <typename Sample>
  void Run(void (ColorXform::*step)(const Sample*, Sample*, int), const Sample* in, Sample* out,
           int count);

  Ref<ColorXform> first_;
  Ref<ColorXform> second_;
};

class SmartXform final : public ColorXform {
  GCO_CLASS(SmartXform, ColorXform);

 public:
  explicit SmartXform(Ref<ColorXform> inner);

  void TransformRow8(const uint8_t* in, uint8_t* out, int count) override;
  void TransformSamples16(const uint16_t* in, uint16_t* out, int count) override;

 private:
  template <typename Sample>
  void KeepExactColors(const Sample* in, Sample* out, int count) const;

  Ref<ColorXform> inner_;
};

}  // namespace veltrip
