// Turns what a sampler finds in an image into spans to paint: pixels with alpha, or coverage.
#pragma once

#include <memory>
#include <vector>

#include "raster/agg/image_sampler.h"
#include "raster/agg/span_source.h"
#include "raster/canvas/tk_canvas.h"

namespace veltrip {

class ImageSpans final : public SpanSource {
 public:
  // The samples are the format's channels, with or without alpha. `alpha` has a channel's range.
  static ImageSpans OfColors(const PixelFormat& format, bool has_alpha, uint32_t alpha);
  // A byte of 0 is the first colour and one of 255 the second.
  static ImageSpans OfTwoColors(const PixelFormat& format, const tk_TwoColors& colors,
                                double alpha);
  // The samples are bytes of coverage for the colour.
  static ImageSpans OfCoverage(const PixelFormat& format, const PackedColor& color);

  // The byte of which rows that an image lacks are made: white, or nothing painted.
  uint8_t Padding() const;
  // Says where the samples for the pixels of an area come from.
  void Attach(ImageRows& rows, const ImageSampling& sampling, const GxIRect& area);

  SourceSpan Generate(int x, int y, int count) override;
  // Whether every pixel that Generate gives is opaque.
  bool IsOpaque() const {
    return opaque_ && (kind_ == Kind::kOpaque || kind_ == Kind::kTwoColors) &&
           alpha_ == static_cast<uint32_t>(format_.Maximum());
  }
  // Of opaque spans: the pixels that Generate gives, written to `out`. `last` holds what this
  // wrote for the same pixels of the row before, or is null.
  void GenerateInto(int x, int y, int count, uint8_t* out, const uint8_t* last);

 private:
  enum class Kind { kOpaque, kPremultiplied, kTwoColors, kCoverage };

  ImageSpans(const PixelFormat& format, Kind kind)
      : format_(format), kind_(kind), alpha_(format.Maximum()) {}

  PixelFormat format_;
  Kind kind_;
  uint32_t alpha_;
  bool opaque_ = false;
  bool sampler_makes_pixels_ = true;  // for GenerateInto, till it cannot
  PackedColor color_;
  std::vector<uint8_t> palette_;
  std::unique_ptr<ImageSampler> sampler_;
  std::vector<uint8_t> pixels_;
};

}  // namespace veltrip
