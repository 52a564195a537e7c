/*
 * Each factory fixes how samples become paint, Attach then binds a sampler for an area, and
 * Generate or GenerateInto is called for runs of pixels. Attach has to come first, since both read
 * sampler_, and Generate writes into pixels_, which holds one row as wide as the area. A span from
 * Generate may point into pixels_ and lasts until the next call overwrites it.
 */
#include "raster/agg/image_spans.h"

#include <cmath>
#include <cstring>

#include "raster/agg/span_kernels.h"

namespace veltrip {

ImageSpans ImageSpans::OfColors(const PixelFormat& format, bool has_alpha, uint32_t alpha) {
  ImageSpans spans(format, has_alpha ? Kind::kPremultiplied : Kind::kOpaque);
  // alpha_ still holds the format's maximum here, put there by the constructor, so this comparison
  // must precede the assignment below.
  spans.opaque_ = !has_alpha && alpha == spans.alpha_;
  spans.alpha_ = alpha;
  return spans;
}

ImageSpans ImageSpans::OfTwoColors(const PixelFormat& format, const tk_TwoColors& colors,
                                   double alpha) {
  ImageSpans spans(format, Kind::kTwoColors);
  spans.opaque_ = alpha == 1;
  ColorValues mixed{};
  // The alpha goes into the palette while alpha_ stays at the maximum, so Generate does not apply
  // it twice.
  for (int level = 0; level <= UINT8_MAX; ++level) {
    for (int i = 0; i < format.channels; ++i)
      mixed[i] = colors[0][i] + (colors[1][i] - colors[0][i]) * level / UINT8_MAX;
    const PackedColor color(format, mixed, alpha);
    spans.palette_.insert(spans.palette_.end(), color.bytes(), color.bytes() + format.PixelBytes());
  }
  return spans;
}

ImageSpans ImageSpans::OfCoverage(const PixelFormat& format, const PackedColor& color) {
  ImageSpans spans(format, Kind::kCoverage);
  spans.color_ = color;
  return spans;
}

uint8_t ImageSpans::Padding() const {
  // Where values are amounts of colorant, 0 is already white, so such opaque samples are padded
  // with 0.
  const bool full = kind_ == Kind::kTwoColors || (kind_ == Kind::kOpaque && !format_.subtractive);
  return full ? UINT8_MAX : 0;
}

void ImageSpans::Attach(ImageRows& rows, const ImageSampling& sampling, const GxIRect& area) {
  sampler_ = ImageSampler::New(rows, sampling, area);
  if (kind_ != Kind::kCoverage) pixels_.resize(area.Width() * format_.PixelBytes());
}

SourceSpan ImageSpans::Generate(int x, int y, int count) {
  const uint8_t* const samples = sampler_->Sample(x, y, count);
  SourceSpan span = {.pixels = pixels_.data(), .opaque = opaque_};
  switch (kind_) {
    case Kind::kCoverage:
      return {color_.bytes(), true, samples};
    case Kind::kTwoColors:
      GatherPixels(palette_.data(), std::span(samples, count), format_.PixelBytes(),
                   pixels_.data());
      break;
    case Kind::kOpaque:
      AppendAlpha(format_, samples, count, pixels_.data());
      break;
    case Kind::kPremultiplied:
      span.pixels = samples;
      break;
  }
  // Kinds that filled pixels_ are scaled in place; premultiplied samples, otherwise passed on
  // uncopied, get their scaled copy there.
  if (alpha_ != static_cast<uint32_t>(format_.Maximum())) {
    ScalePixels(format_, span.pixels, count, alpha_, pixels_.data());
    span.pixels = pixels_.data();
  }
  return span;
}

void ImageSpans::GenerateInto(int x, int y, int count, uint8_t* out, const uint8_t* last) {
  RT_ASSERT(IsOpaque());
  const size_t bytes = format_.PixelBytes();
  // A sampler that cannot make the pixels itself for one row cannot for any.
  if (sampler_makes_pixels_) {
    const bool rgb = format_.channels == 3 && !format_.IsWide();
    sampler_makes_pixels_ =
        kind_ == Kind::kTwoColors
            ? sampler_->SampleThrough(x, y, count, palette_.data(), bytes, out, last)
            : rgb && sampler_->SampleOpaque(x, y, count, out, last);
    if (sampler_makes_pixels_) return;
  }
  const uint8_t* const samples = sampler_->Sample(x, y, count);
  // Equal samples give equal pixels, so the finished row is copied instead of converted again.
  // IsOpaque implies that no alpha is left to scale.
  if (last && sampler_->Repeated()) {
    std::memcpy(out, last, static_cast<size_t>(count) * bytes);
  } else if (kind_ == Kind::kTwoColors) {
    GatherPixels(palette_.data(), std::span(samples, count), bytes, out);
  } else {
    AppendAlpha(format_, samples, count, out);
  }
}

}  // namespace veltrip
