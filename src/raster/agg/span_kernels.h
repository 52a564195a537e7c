// The inner loops of ordinary painting: source-over and its helpers, specialised by pixel format.
// Each gives exactly the values of the general operation in blend_ops.h.
#pragma once

#include <span>

#include "raster/agg/blend_ops.h"

namespace veltrip {

#ifdef __SSE2__
inline constexpr bool kHasVectorKernels = true;
#else
inline constexpr bool kHasVectorKernels = false;
#endif

// `values` is the number of values in a pixel; `covers` has one entry for each pixel.
struct SpanKernels {
  // Stores one colour without blending.
  void (*store)(uint8_t* pixels, int count, const uint8_t* color, int values);
  // Paints one colour under runs; `pixels` is the column `x0` of their row.
  void (*paint_runs)(uint8_t* pixels, int x0, std::span<const CoverRun> runs, const uint8_t* color,
                     int values);
  void (*paint_covers)(uint8_t* pixels, const uint8_t* covers, int count, const uint8_t* color,
                       int values);
  // The same for `rows` rows of `count` pixels, as of a glyph; the strides are in bytes.
  void (*paint_cover_box)(uint8_t* pixels, size_t stride, const uint8_t* covers,
                          size_t cover_stride, int count, int rows, const uint8_t* color,
                          int values);
  // `covers` may be null for full coverage.
  void (*paint_pixels)(uint8_t* pixels, const uint8_t* covers, int count, const uint8_t* source,
                       int values);
  // Applies another operation to as many of the first pixels as it has a fast way for, and answers
  // how many those are.
  int (*blend)(BlendOp op, uint8_t* pixels, const SourceSpan& source, int count);
};

const SpanKernels& KernelsFor(const PixelFormat& format);

// A box painted as its rows, for formats without a loop of their own.
template <auto kPaintCovers>
void PaintCoverRows(uint8_t* pixels, size_t stride, const uint8_t* covers, size_t cover_stride,
                    int count, int rows, const uint8_t* color, int values) {
  for (int y = 0; y < rows; ++y, pixels += stride, covers += cover_stride)
    kPaintCovers(pixels, covers, count, color, values);
}

// Copies `count` pixels, made translucent by an alpha in the format's range.
void ScalePixels(const PixelFormat& format, const uint8_t* source, int count, uint32_t alpha,
                 uint8_t* out);

// Copies `count` pixels that lack alpha into opaque pixels of the format.
void AppendAlpha(const PixelFormat& format, const uint8_t* source, int count, uint8_t* out);

}  // namespace veltrip
