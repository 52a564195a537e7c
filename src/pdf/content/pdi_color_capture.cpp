/*
 * Collects up to two colours, measures the share of an image that the second one covers, and
 * blends them into one. Colour calls fill the first slot and then the second, while DrawImage sets
 * the coverage and may replace both colours. GetColor only reads what has gathered, so it belongs
 * after the whole stream has run.
 */
#include "pdf/content/pdi_color_capture.h"

#include <vector>

#include "image/packed_samples.h"
#include "pdf/content/pdf_pattern.h"

namespace veltrip {
namespace {

constexpr int kRgbComponents = 3;

// The count of values picks the space: one for gray, three for RGB, four for CMYK.
Ref<Clr> DeviceColor(std::span<const double> values) {
  Ref<Clr> color = CLR_GetDeviceSpace(static_cast<int>(values.size()));
  color->SetValues(values);
  return color;
}

Ref<Clr> RgbOfSample(const Clr& space, double sample) {
  const Ref<Clr> color = space.Clone();
  color->SetValues({sample});
  return DeviceColor(color->GetRgb());
}

// The mean of each component's samples, in 0..1.
RgbColor AverageSamples(ImageSource& image) {
  const size_t components = image.NComponents();
  const int bits = image.BitsPerComponent();
  RgbColor means = {};
  std::vector<uint8_t> row(image.RowSize());
  while (image.ReadRows(row.data(), 1) == 1) {
    for (size_t i = 0; i < components * image.Width(); ++i) {
      // Components are interleaved, so index 4 of an RGB row is the green of the second pixel.
      means[i % components] += GetSample(row.data(), i, bits);
    }
  }
  // A 2 by 2 gray image of 8 bits with two samples of 255 and two of 0 gives 510 / (4 * 255) =
  // 0.5.
  for (double& mean : means) mean /= 1.0 * image.Width() * image.Height() * MaxSample(bits);
  return means;
}

Ref<Clr> Mix(const Clr& first, const Clr& second, double share) {
  // With equal counts the result stays in the second colour's space; otherwise both go through
  // RGB, so that gray can be mixed with CMYK.
  const bool alike = first.GetNComponents() == second.GetNComponents();
  const Ref<Clr> from = alike ? first.Clone() : DeviceColor(first.GetRgb());
  Ref<Clr> mixed = alike ? second.Clone() : DeviceColor(second.GetRgb());
  ColorValues values = {};
  for (int i = 0; i < mixed->GetNComponents(); ++i) {
    values[i] = std::min(Interval{from->GetValues()[i], mixed->GetValues()[i]}.At(share), 1.0);
  }
  mixed->SetValues(values);
  return mixed;
}

}  // namespace

Ref<Clr> PDiColorCapture::GetColor() const {
  if (painted_since_image_ || pattern_seen_ || images_ != 1) return nullptr;
  // An image that was not measured also has coverage 0, so the first colour stands for it, or null
  // if none was set.
  if (!second_color_ || coverage_ == 0) return first_color_;
  return coverage_ >= 1 ? second_color_ : Mix(*first_color_, *second_color_, coverage_);
}

void PDiColorCapture::SetGray(double gray, PaintTarget target) {
  SetColorSpace({}, DeviceColor({&gray, 1}), target);
}

void PDiColorCapture::SetRGB(std::span<const double, 3> rgb, PaintTarget target) {
  SetColorSpace({}, DeviceColor(rgb), target);
}

void PDiColorCapture::SetCMYK(std::span<const double, 4> cmyk, PaintTarget target) {
  SetColorSpace({}, DeviceColor(cmyk), target);
}

void PDiColorCapture::SetColorSpace(std::string_view, Ref<Clr> space, PaintTarget target) {
  if (target == PaintTarget::kStroke) return;
  if (space->GetType() == ClrType::kPattern) {
    pattern_seen_ = true;
    return;
  }
  (first_color_ ? second_color_ : first_color_) = std::move(space);
}

void PDiColorCapture::SetColorN(std::span<const double> values, std::string_view, Ref<PdfPattern>,
                                PaintTarget) {
  if (!first_color_) return;
  // A further set of values starts a second colour in the first one's space, leaving the first
  // intact for mixing.
  if (std::exchange(values_seen_, true)) second_color_ = first_color_->Clone();
  (second_color_ ? second_color_ : first_color_)->SetValues(values);
}

void PDiColorCapture::DrawImage(Image& image) {
  ++images_;
  painted_since_image_ = false;
  coverage_ = 0;
  const Ref<ImageSource> source = image.OpenSource();
  if (!source) return;
  const Clr* space = image.GetColorSpace();
  if (image.BitsPerPixel() == 1) {
    MeasureOneBit(*source);
  } else if (image.BitsPerComponent() == 8 && image.NComponents() == kRgbComponents &&
             (!space || space->GetType() == ClrType::kRgb)) {
    MeasureRgb(*source);
  }
}

void PDiColorCapture::MeasureOneBit(ImageSource& image) {
  const double ones = AverageSamples(image)[0];
  const bool inverted = image.IsDecodeInverted();
  const int mask_type = image.GetInfo().MaskType;
  // A stencil paints where its samples are 0 unless Decode is inverted, so a quarter of ones gives
  // coverage 0.75. In other images the ones count, which gives 0.25.
  const bool counts_ones = mask_type == kStencilMask ? inverted : !inverted;
  coverage_ = counts_ones ? ones : 1 - ones;
  if (mask_type == kNoMask && image.GetColorSpace()) {
    first_color_ = RgbOfSample(*image.GetColorSpace(), 0);
    second_color_ = RgbOfSample(*image.GetColorSpace(), 1);
  }
}

void PDiColorCapture::MeasureRgb(ImageSource& image) {
  first_color_ = DeviceColor(AverageSamples(image));
  // Without a second colour GetColor returns the mean unmixed.
  second_color_ = nullptr;
  coverage_ = 1;
}

}  // namespace veltrip
