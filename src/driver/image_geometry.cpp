/*
 * Compares an image's samples with the device pixels they land on, to keep needless samples from
 * being sent. ReduceImageSize halves sides against configurable limits, PolygonImageSize scales
 * both sides by one factor, and VisibleSamples maps the clip back into sample coordinates. They
 * share no state, and the window from VisibleSamples is in samples of the size passed in, so a
 * reduced size has to be settled first.
 */
#include "driver/image_geometry.h"

#include <algorithm>

#include "runtime/settings.h"

namespace veltrip {
namespace {

// Measured along the image's own side, so rotation does not matter: a row that spans (30, 40) is
// 50 pixels long.
int64_t RowLength(const GxMatrix& matrix) {
  return TruncateToPixel(matrix.DTransform({1, 0}).Length());
}

int64_t ColumnLength(const GxMatrix& matrix) {
  return TruncateToPixel(matrix.DTransform({0, 1}).Length());
}

bool IsTooFine(int64_t samples, int64_t pixels, int dpi, const ImageLimits& limits) {
  // A side of no whole pixel is never too fine, which also keeps the division below from dividing
  // by zero.
  if (samples <= limits.min_size || pixels == 0) return false;
  // At 600 dpi, 1000 samples on 400 pixels are 1500 to the inch: above a limit of 720, though
  // within 8 to a pixel.
  return (limits.max_oversample != 0 && pixels * limits.max_oversample < samples) ||
         (limits.max_resolution != 0 && limits.max_resolution < dpi * samples / pixels);
}

int SmallestSide(int samples, const ImageLimits& limits) {
  constexpr int kGreatestReduction = 128;
  // At least 1 even without a minimum, so no side is halved away to nothing.
  return std::max({samples / kGreatestReduction, limits.min_size, 1});
}

}  // namespace

ImageLimits ImageLimits::FromSettings() {
  constexpr int64_t kMegabyte = 1 << 20;
  // The 64-bit factor keeps settings of 2048 and more from overflowing an int.
  return {.max_bytes = ini_GetInt("ImageResizerMaxMB", 512) * kMegabyte,
          .min_size = ini_GetInt("ImageResizerMinWH", 32),
          .max_oversample = ini_GetInt("ImageResizerMaxOversample", 8),
          .max_resolution = ini_GetInt("ImageResizerMaxResolution", 720)};
}

// One side at a time, tested again after each step: the side that is too fine, else the longer
// side of an image that is too large, else both. A side within its own limits is reduced only while
// the image is too large.
ImageSize ReduceImageSize(ImageSize size, bool one_bit, const GxMatrix& matrix,
                          const ImageLimits& limits, const DvCaps& caps) {
  const int64_t max_pixels =
      limits.max_bytes * (one_bit ? 8 : 1) / std::max(ComponentsOf(caps.img_native_color), 1);
  // Taken from the original size, before the loop, so that the floor does not sink with each
  // halving.
  const ImageSize smallest = {SmallestSide(size.width, limits), SmallestSide(size.height, limits)};
  const auto halve = [](int& side, int floor) { side = std::max(side / 2, floor); };
  // Ends because every step shrinks a side that is above its floor. With limits of 8 and 720, 3000
  // samples on 200 pixels at 72 dpi become 1500, which is 540 to the inch, and stay there.
  for (;;) {
    const int64_t width = size.width;
    const int64_t height = size.height;
    const bool too_large = limits.max_bytes != 0 && width * height > max_pixels;
    const bool too_wide = IsTooFine(width, RowLength(matrix), caps.xdpi, limits);
    const bool too_tall = IsTooFine(height, ColumnLength(matrix), caps.ydpi, limits);
    const bool width_above = size.width > smallest.width;
    const bool height_above = size.height > smallest.height;
    if (width_above && (too_wide || (too_large && width > 2 * height))) {
      halve(size.width, smallest.width);
    } else if (height_above && (too_tall || (too_large && height > 2 * width))) {
      halve(size.height, smallest.height);
    } else if (too_large && (width_above || height_above)) {
      if (width_above) halve(size.width, smallest.width);
      if (height_above) halve(size.height, smallest.height);
    } else {
      return size;
    }
  }
}

ImageSize PolygonImageSize(ImageSize size, const GxMatrix& matrix, const DvCaps& caps) {
  constexpr int64_t kFineResolution = 256;
  constexpr int64_t kCoarseResolution = 100;
  const int64_t length = RowLength(matrix);
  const int64_t resolution = length == 0 ? 0 : int64_t{caps.xdpi} * size.width / length;
  if (resolution < kFineResolution) return size;
  const auto reduced = [&](int samples) {
    // At 600 dpi, 3000 samples on 1500 pixels are 1200 to the inch and become 250. The height
    // shrinks by the same ratio, whatever its own resolution.
    return std::max(static_cast<int>(samples * kCoarseResolution / resolution), 1);
  };
  return {reduced(size.width), reduced(size.height)};
}

GxIRect VisibleSamples(ImageSize size, const GxMatrix& matrix, const GxRect& clip) {
  // A driver may move the image onto whole pixels, and filter it.
  constexpr double kMarginPixels = 3;
  constexpr double kMarginSamples = 2;
  const GxIRect whole = {0, 0, size.width, size.height};
  const GxRect reach = clip.Normalized().Inflated(kMarginPixels);
  if (!tk_RectIntersect(reach, matrix.TransformBBox({0, 0, 1, 1}))) return {};
  // A flattened image offers no way back from pixels to samples, so nothing is cut off.
  if (!matrix.IsInvertible()) return whole;

  const GxMatrix to_samples = matrix.Inverse() * GxMatrix::Scaling(size.width, size.height);
  GxIRect visible =
      GxIRect::Enclosing(to_samples.TransformBBox(reach).Inflated(kMarginSamples)).Intersect(whole);
  // A start at column 13 moves back to 8, where a row of one-bit samples has a byte boundary.
  if (!visible.IsEmpty()) visible.x0 -= visible.x0 % 8;
  return visible;
}

}  // namespace veltrip
