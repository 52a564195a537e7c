// Delivers one image of DvPsi to the driver in the best form that it takes: still compressed, as an
// object that it reads itself, row by row, or as polygons. For use by DvPsi only.
#pragma once

#include "driver/dv_psi.h"
#include "image/image.h"
#include "runtime/bytes.h"

namespace veltrip {

class RecordedImageSource;

class ImageSender {
 public:
  ImageSender(DvPsi& device, Image& image, const ImageQuad& quad);
  ~ImageSender();

  void Draw();

 private:
  // How much of the conversion of colours is left to the driver.
  enum class DriverConverts { kNothing, kDirectSpaces, kAllSpaces };
  enum class Offer { kTaken, kRefused, kFinished };

  bool IsStencil() const { return source_->GetInfo().MaskType == kStencilMask; }
  bool FillsWithPattern() const;
  void SeparateMask();
  void TurnStencilIntoImage();
  ImageSize CommonSize() const;
  // False when nothing of the image at that size can be seen.
  bool Place(ImageSize size);

  Offer OfferImage();
  bool IsSendable() const;
  void DescribePlacement();
  void DescribeSamples();
  bool DescribeTwoColors();
  bool IsReduced(const Image& image) const;
  void DescribeBitLevels();
  bool PassCompressed();

  Ref<ImageSource> Prepare();
  Ref<ImageSource> ConvertColors(const Ref<ImageSource>& source) const;
  Ref<ImageSource> ConvertMask(const Ref<ImageSource>& mask) const;
  Ref<ImageSource> Fit(Ref<ImageSource> source, bool levels,
                       FunctionRef<Ref<ImageSource>(const Ref<ImageSource>&)> convert) const;
  Ref<ImageSource> Reduce(const Ref<ImageSource>& converted, bool levels) const;
  Ref<ImageSource> Crop(const Ref<ImageSource>& whole) const;
  Ref<ImageSource> FitSamples();
  std::optional<ReducedImages::Key> SamplesKey();
  Ref<ImageSource> FitMask();
  void KeepReduced();

  void SendSamples();
  void SendRows(ImageSource& source);
  void SendPolygons();
  void SendRun(const Pth& outline, ByteView pixel);

  DvPsi& device_;
  const DvCaps& caps_;
  GxMatrix matrix_;  // the unit square onto the device
  Ref<ImageSource> source_;
  Ref<ImageSource> mask_;
  bool soft_mask_ = false;
  int32_t mask_object_ = 0;  // the number of the mask's object, where it has one
  ReducedMasks::Key mask_key_;
  Ref<RecordedImageSource> recorded_mask_;  // to be kept once it has been read whole
  ReducedImages::Key samples_key_;
  Ref<RecordedImageSource> recorded_samples_;  // the same
  Ref<Clr> space_;                             // of the samples, or a stencil's colour
  DriverConverts converts_ = DriverConverts::kNothing;

  ImageSize size_;   // of the whole image as it is sent
  GxIRect visible_;  // the part of it that is sent
  DvImageArgs args_;
  bool bit_levels_ = false;  // one-bit samples go as bytes of their mean
};

}  // namespace veltrip
