// Finds the samples of an image at the pixels of the page: the nearest one, or the mean of those
// that the pixel covers, each weighted by its share of the pixel.
#pragma once

#include <cstring>
#include <memory>
#include <span>

#include "geometry/matrix.h"
#include "raster/agg/image_rows.h"

namespace veltrip {

// Copies the pixels of `bytes` bytes that the indexes name. Pixels of three bytes are moved as
// four, so both sides need a byte to spare.
template <typename Index>
void GatherPixels(const uint8_t* row, std::span<const Index> indexes, size_t bytes, uint8_t* out) {
  const auto gather = [&](size_t step, size_t copied) __attribute__((always_inline)) {
    for (const Index index : indexes) {
      std::memcpy(out, row + index * step, copied);
      out += step;
    }
  };
  if (bytes == 1) return gather(1, 1);
  if (bytes == 2) return gather(2, 2);
  if (bytes == 3) return gather(3, 4);
  if (bytes == 4) return gather(4, 4);
  if (bytes == 5) return gather(5, 5);
  gather(bytes, bytes);
}

// Copies the entries of `bytes` bytes of a table that the samples at the indexes name.
template <typename Index>
void LookUpPixels(const uint8_t* samples, std::span<const Index> indexes, const uint8_t* table,
                  size_t bytes, uint8_t* out) {
  const auto look_up = [&](size_t step) __attribute__((always_inline)) {
    for (const Index index : indexes) {
      std::memcpy(out, table + samples[index] * step, step);
      out += step;
    }
  };
  if (bytes == 2) return look_up(2);
  if (bytes == 4) return look_up(4);
  if (bytes == 5) return look_up(5);
  if (bytes == 8) return look_up(8);
  look_up(bytes);
}

struct ImageSampling {
  GxMatrix to_image;  // from the page to the pixels of the whole image
  bool filtered = false;
  bool repeats = false;  // otherwise the edge samples go on outward
  // The pixel of the whole image at which the rows start. Positions on the whole image are the
  // same for every part of it that is drawn, so that a band gets the weights of the whole page.
  GxIPt origin;

  // Whether rows and columns of the image are those of the page.
  bool IsUpright() const { return to_image.b == 0 && to_image.c == 0; }
};

class ImageSampler {
 public:
  // For pixels within `area`. An upright image must be asked for in the order of its own rows.
  static std::unique_ptr<ImageSampler> New(ImageRows& rows, const ImageSampling& sampling,
                                           const GxIRect& area);
  virtual ~ImageSampler() = default;

  // `count` pixels in the form of the image's rows, valid until the next call.
  virtual const uint8_t* Sample(int x, int y, int count) = 0;
  // Whether the last Sample found what the one before it did, when both asked for the same
  // pixels of their rows: where an image is enlarged, the same row of it serves several.
  virtual bool Repeated() const { return false; }
  // For an image of a byte a sample: the entries of `table`, of `bytes` each, that the samples of
  // Sample name, written to `out`; `last` holds what this wrote for the same pixels of the row
  // before, or is null. False, and nothing done, where the sampler cannot do this.
  virtual bool SampleThrough(int /*x*/, int /*y*/, int /*count*/, const uint8_t* /*table*/,
                             size_t /*bytes*/, uint8_t* /*out*/, const uint8_t* /*last*/) {
    return false;
  }
  // The same for an image of three bytes a pixel: the pixels that Sample finds, each followed by
  // a byte of 255.
  virtual bool SampleOpaque(int /*x*/, int /*y*/, int /*count*/, uint8_t* /*out*/,
                            const uint8_t* /*last*/) {
    return false;
  }
};

}  // namespace veltrip
