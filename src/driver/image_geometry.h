// How much of an image is worth sending to a driver: the resolution to reduce it to, and the part
// of it that can be seen.
#pragma once

#include <cstdint>

#include "driver/dv_caps.h"
#include "geometry/matrix.h"

namespace veltrip {

struct ImageSize {
  int width = 0;
  int height = 0;

  friend bool operator==(ImageSize, ImageSize) = default;
};

// A limit of 0 does not apply.
struct ImageLimits {
  static ImageLimits FromSettings();

  int64_t max_bytes = 0;
  int min_size = 0;        // samples, below which neither side is reduced
  int max_oversample = 0;  // samples to a device pixel
  int max_resolution = 0;  // samples to an inch
};

// In all of these `matrix` maps the image's unit square to the device.

// Halves the sides of an image until it is within the limits.
ImageSize ReduceImageSize(ImageSize size, bool one_bit, const GxMatrix& matrix,
                          const ImageLimits& limits, const DvCaps& caps);

// The coarser size at which a fine image is painted as polygons.
ImageSize PolygonImageSize(ImageSize size, const GxMatrix& matrix, const DvCaps& caps);

// The samples that can affect the pixels of `clip`, starting on a multiple of 8 columns.
GxIRect VisibleSamples(ImageSize size, const GxMatrix& matrix, const GxRect& clip);

}  // namespace veltrip
