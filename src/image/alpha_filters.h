// The filters that give rows an alpha sample, last in the pixel and premultiplied.
// 16-bit samples are in the machine's byte order here.
#pragma once

#include <span>

#include "image/row_filter.h"

namespace veltrip {

// Expands a 1-bit image to 8-bit pixels of two colours, each given as one value in 0..1 for every
// output sample.
class ImageFromMono final : public ImageSourceRow {
  GCO_CLASS(ImageFromMono, ImageSourceRow);

 public:
  ImageFromMono(const Ref<ImageSource>& source, std::span<const double> color_one,
                std::span<const double> color_zero);

 private:
  void ConvertRow(const uint8_t* in, uint8_t* out) override;

  std::array<std::array<uint8_t, kImageMaxComponents>, 2> colors_{};  // by bit
};

// Paints a colour, without alpha, through 8- or 16-bit coverage.
class ImageFromSoftStencil final : public ImageSourceRow {
  GCO_CLASS(ImageFromSoftStencil, ImageSourceRow);

 public:
  ImageFromSoftStencil(const Ref<ImageSource>& source, std::span<const double> color);

 private:
  void ConvertRow(const uint8_t* in, uint8_t* out) override;

  std::array<uint16_t, kImageMaxComponents> color_{};
};

// Takes the alpha from a mask of the image's size. A set bit of a 1-bit mask hides its pixel;
// deeper masks hold opacities, which go through `table` when one is given.
class ImageAlphaFromExplicit final : public ImageSourceRow {
  GCO_CLASS(ImageAlphaFromExplicit, ImageSourceRow);

 public:
  ImageAlphaFromExplicit(const Ref<ImageSource>& source, const Ref<ImageSource>& mask,
                         const SampleTable* table = nullptr);

  int SkipRows(int count) override;

 private:
  void ConvertRow(const uint8_t* in, uint8_t* out) override;

  Ref<ImageSource> mask_;  // 8 bits deep
  SampleTable opacities_{};
  Buffer<uint8_t> mask_row_;
};

// Appends one alpha to every pixel.
class ImageAlphaFromImage final : public ImageSourceRow {
  GCO_CLASS(ImageAlphaFromImage, ImageSourceRow);

 public:
  ImageAlphaFromImage(const Ref<ImageSource>& source, double opacity);

 private:
  void ConvertRow(const uint8_t* in, uint8_t* out) override;

  uint16_t alpha_ = 0;
};

}  // namespace veltrip
