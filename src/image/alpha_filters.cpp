/*
 * Row filters that produce images whose last component is alpha. ImageFromMono picks one of two
 * prepared pixels for each bit, while the other filters multiply colours by alpha in Premultiply,
 * taking that alpha from the samples, from a separate mask or from one constant. The constructors
 * settle the result's format and refuse unsuitable sources, and ConvertRow then turns one source
 * row into one result row. A mask is read in step with its image, so both have to advance by the
 * same number of rows.
 */
#include "image/alpha_filters.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

#include "geometry/point.h"
#include "image/image_decoder.h"
#include "image/packed_samples.h"

namespace veltrip {
namespace {

// Values outside 0 to 1 are clamped: at 8 bits 1.2 gives 255 and -0.1 gives 0.
uint16_t ToSample(double value, int bits) {
  const auto max = static_cast<int32_t>(MaxSample(bits));
  return static_cast<uint16_t>(std::clamp(TruncateToPixel(value * max), 0, max));
}

ImageInfo WithAlpha(const Image& source, size_t colors, int bits) {
  ImageInfo info = WithPixelFormat(source.GetInfo(), static_cast<int>(colors + 1), bits);
  // The decode ranges and the mask copied from the source describe its samples, not the new ones
  // with alpha, so they are cleared.
  info.NDecode = 0;
  info.MaskType = kNoMask;
  info.Mask = nullptr;
  return info;
}

// Copying the bytes avoids a misaligned 16-bit read, as the row is only known to be a byte
// pointer.
template <typename Sample>
uint32_t LoadNative(const uint8_t* row, size_t index) {
  Sample sample = 0;
  std::memcpy(&sample, row + index * sizeof sample, sizeof sample);
  return sample;
}

// Writes `width` pixels: the colours that color_at(x, k) gives, times alpha_at(x), then that alpha.
// kColors is 0 where the number of colours is only known at run time.
template <typename Sample, size_t kColors = 0, typename ColorAt, typename AlphaAt>
void Premultiply(uint8_t* out, size_t width, size_t colors, ColorAt color_at, AlphaAt alpha_at) {
  // The product is divided by a shift, with kMax added first so that both ends come out exact. At
  // 8 bits, colour 200 gives 0 under alpha 0, (200 * 128 + 255) >> 8 = 100 under 128, and 200
  // under 255. Full colour gives the alpha itself, so no colour exceeds it. At 16 bits the largest
  // sum is 65535 * 65536, which still fits in 32 bits.
  constexpr uint32_t kMax = std::numeric_limits<Sample>::max();
  const size_t count = kColors != 0 ? kColors : colors;
  const auto put = [](uint8_t* at, uint32_t value) {
    const auto sample = static_cast<Sample>(value);
    std::memcpy(at, &sample, sizeof sample);
  };
  for (size_t x = 0; x < width; ++x, out += (count + 1) * sizeof(Sample)) {
    const uint32_t alpha = alpha_at(x);
#pragma GCC unroll 4
    for (size_t k = 0; k < count; ++k)
      put(out + k * sizeof(Sample), (color_at(x, k) * alpha + kMax) >> 8 * sizeof(Sample));
    put(out + count * sizeof(Sample), alpha);
  }
}

// kColors is 0 where the number of colours is only known at run time.
template <typename Sample, size_t kColors, typename AlphaAt>
void AppendAlphaTo(const Image& result, const uint8_t* in, uint8_t* out, AlphaAt alpha_at) {
  // The result counts alpha as a component but the source row has none, so its pixels lie `colors`
  // samples apart.
  const size_t colors = kColors != 0 ? kColors : result.NComponents() - 1;
  const auto color_at = [=](size_t x, size_t k) { return LoadNative<Sample>(in, x * colors + k); };
  Premultiply<Sample, kColors>(out, result.Width(), colors, color_at, alpha_at);
}

// Pictures are mostly gray or RGB, whose loops are unrolled.
template <typename Sample, typename AlphaAt>
void AppendAlpha(const Image& result, const uint8_t* in, uint8_t* out, AlphaAt alpha_at) {
  switch (result.NComponents() - 1) {
    case 1:
      return AppendAlphaTo<Sample, 1>(result, in, out, alpha_at);
    case 3:
      return AppendAlphaTo<Sample, 3>(result, in, out, alpha_at);
    default:
      return AppendAlphaTo<Sample, 0>(result, in, out, alpha_at);
  }
}

// Paints one colour over the whole row. The input has a single sample per pixel, which becomes the
// alpha.
template <typename Sample>
void PaintThrough(const Image& result, const uint16_t* color, const uint8_t* in, uint8_t* out) {
  Premultiply<Sample>(
      out, result.Width(), result.NComponents() - 1, [=](size_t, size_t k) { return color[k]; },
      [=](size_t x) { return LoadNative<Sample>(in, x); });
}

}  // namespace

// Each colour carries its alpha as the last value, so RGB comes as four numbers and gives four
// components. The values are stored as given, without multiplying by that alpha.
ImageFromMono::ImageFromMono(const Ref<ImageSource>& source, std::span<const double> color_one,
                             std::span<const double> color_zero)
    : ImageSourceRow(source, WithAlpha(*source, color_one.size() - 1, 8)) {
  // The loop below indexes both colours by the size of the first, so the sizes have to agree.
  if (source->BitsPerPixel() != 1 || color_zero.size() != color_one.size()) {
    ERR_Raise(Error::RangeCheck);
  }
  for (size_t k = 0; k < color_one.size(); ++k) {
    colors_[0][k] = static_cast<uint8_t>(ToSample(color_zero[k], 8));
    colors_[1][k] = static_cast<uint8_t>(ToSample(color_one[k], 8));
  }
}

void ImageFromMono::ConvertRow(const uint8_t* in, uint8_t* out) {
  for (int x = 0; x < Width(); ++x) {
    // The bit selects the pixel, and copy_n returns the place where the next one goes.
    out = std::copy_n(colors_[GetSample(in, x, 1)].data(), NComponents(), out);
  }
}

ImageFromSoftStencil::ImageFromSoftStencil(const Ref<ImageSource>& source,
                                           std::span<const double> color)
    : ImageSourceRow(source, WithAlpha(*source, color.size(), source->BitsPerComponent())) {
  // ConvertRow treats any depth other than 8 as 16 bits, so unsuitable depths have to be stopped
  // here.
  RequireWholeBytes();
  if (source->NComponents() != 1) ERR_Raise(Error::RangeCheck);
  // The colour is scaled to the depth of the samples it will be multiplied with, though it is
  // stored in 16 bits either way.
  for (size_t k = 0; k < color.size(); ++k) color_[k] = ToSample(color[k], BitsPerComponent());
}

void ImageFromSoftStencil::ConvertRow(const uint8_t* in, uint8_t* out) {
  const auto paint = BitsPerComponent() == 8 ? PaintThrough<uint8_t> : PaintThrough<uint16_t>;
  paint(*this, color_.data(), in, out);
}

ImageAlphaFromExplicit::ImageAlphaFromExplicit(const Ref<ImageSource>& source,
                                               const Ref<ImageSource>& mask,
                                               const SampleTable* table)
    : ImageSourceRow(source, WithAlpha(*source, source->NComponents(), source->BitsPerComponent())),
      mask_(mask),
      mask_row_(Width()) {
  RequireWholeBytes();
  // Pixels are paired by position with no scaling, so one mask sample is needed for each pixel.
  if (mask->NComponents() != 1 || mask->Width() != Width() || mask->Height() != Height()) {
    ERR_RaiseMsg(Error::RangeCheck, "mask does not match its image");
  }
  // From here on mask_ yields one byte per pixel, which is what mask_row_ has room for and what
  // indexes the table.
  if (mask->BitsPerComponent() != 8) {
    mask_ = Make<ImageDecoder>(mask, 8, false, std::span<const double>());
  }
  // This asks the mask as it was passed in, since mask_ may now be the 8-bit decoder. In a one-bit
  // mask 0 means opaque, and a table is ignored.
  if (mask->BitsPerComponent() == 1) {
    opacities_[0] = UINT8_MAX;
  } else if (table) {
    opacities_ = *table;
  } else {
    // Without a table a sample is its own opacity: 77 stays 77.
    std::iota(opacities_.begin(), opacities_.end(), 0);
  }
}

int ImageAlphaFromExplicit::SkipRows(int count) {
  const int done = ImageSourceRow::SkipRows(count);
  // The mask skips what the image really skipped, not what was asked. If 10 rows are wanted and 4
  // are left, both move by 4; otherwise later rows would get the wrong mask.
  mask_->SkipRows(done);
  return done;
}

void ImageAlphaFromExplicit::ConvertRow(const uint8_t* in, uint8_t* out) {
  uint8_t* const mask = mask_row_.data();
  // An unreadable mask row counts as samples of 0, which still go through the table: opaque for a
  // one-bit mask, transparent where samples are their own opacity.
  if (mask_->ReadRows(mask, 1) != 1) std::fill_n(mask, Width(), 0);
  const uint8_t* const opacities = opacities_.data();
  if (BitsPerComponent() == 8) {
    AppendAlpha<uint8_t>(*this, in, out, [=](size_t x) { return opacities[mask[x]]; });
  } else {
    // The factor is 257, which maps 255 to exactly 65535 and 128 to 32896.
    constexpr uint32_t kWiden = UINT16_MAX / UINT8_MAX;
    AppendAlpha<uint16_t>(*this, in, out, [=](size_t x) { return opacities[mask[x]] * kWiden; });
  }
}

ImageAlphaFromImage::ImageAlphaFromImage(const Ref<ImageSource>& source, double opacity)
    : ImageSourceRow(source, WithAlpha(*source, source->NComponents(), source->BitsPerComponent())),
      alpha_(ToSample(opacity, BitsPerComponent())) {
  RequireWholeBytes();
}

void ImageAlphaFromImage::ConvertRow(const uint8_t* in, uint8_t* out) {
  // The lambda holds a copy of alpha_. Read through `this`, it might have to be loaded again for
  // each pixel, since writes through a byte pointer may alias any member.
  const auto alpha_at = [alpha = alpha_](size_t) { return alpha; };
  if (BitsPerComponent() == 8) {
    AppendAlpha<uint8_t>(*this, in, out, alpha_at);
  } else {
    AppendAlpha<uint16_t>(*this, in, out, alpha_at);
  }
}

}  // namespace veltrip
