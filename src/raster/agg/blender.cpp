/*
 * Paints source pixels onto a surface and keeps its records of shape and group alpha in step.
 * Blend combines a row and updates the records that exist or, on a knockout surface, hands it to
 * KnockOut, which cuts it into the runs that the object takes. Combine tries the fast kernels and
 * leaves the remaining pixels to ApplyBlendOp. The blend operation and colorant mask are set
 * beforehand and stay in force for later calls.
 */
#include "raster/agg/blender.h"

#include <algorithm>
#include <cstring>

#include "raster/agg/rgba_kernels.h"

namespace veltrip {
namespace {

uint8_t CoverAt(const uint8_t* covers, int index) { return covers ? covers[index] : kFullCover; }

// The end of the run of full coverage that starts at `first`, looked at eight pixels at a time.
int FullCoverEnd(const uint8_t* covers, int first, int count) {
  constexpr uint64_t kAllFull = ~uint64_t{0};
  static_assert(kFullCover == 0xff);
  int end = first;
  // Whole words are compared first, and the byte loop finishes both the tail and a word that
  // failed. With the first gap at index 10 of 20, the first word moves `end` to 8, the second
  // stops this loop, and the bytes lead to 10.
  for (uint64_t word = 0; end + 8 <= count; end += 8) {
    std::memcpy(&word, covers + end, sizeof word);
    if (word != kAllFull) break;
  }
  while (end < count && covers[end] == kFullCover) ++end;
  return end;
}

const uint8_t* ShapeOf(const SourceSpan& source) {
  return source.shape ? source.shape : source.covers;
}

bool IsTransparent(const PixelFormat& format, const uint8_t* pixel) {
  return WithChannelType(format, [&]<typename Channel>(Channel) {
    return reinterpret_cast<const Channel*>(pixel)[format.channels] == 0;
  });
}

}  // namespace

Blender::Blender(Surface& surface, RGBConverter* converter)
    : surface_(surface),
      kernels_(KernelsFor(surface.format())),
      values_(surface.format().Values()),
      settings_{.format = surface.format(), .converter = converter} {}

void Blender::SetBlendOp(BlendOp op) {
  settings_.op = op;
  if (op != BlendOp::kSrcOver) surface_.NeedBackdrop();
}

void Blender::SetColorantMask(const ColorantMask* mask) {
  // A copy, so that the caller's mask need not outlive the call.
  if (mask) colorants_ = *mask;
  settings_.colorants = mask ? &colorants_ : nullptr;
}

// Goes past the blend operation, the colorant mask, knockout and the records of shape and alpha,
// so the caller must know that none of them applies. The area must not be empty, as its last
// column is addressed.
void Blender::PaintCoverage(const GxIRect& area, const RasterView& coverage,
                            const PackedColor& color) const {
  // The rows of a glyph lie far apart, so the processor does not foresee them by itself.
  constexpr int kRowsAhead = 64;
  const RasterView& pixels = surface_.pixels();
  const uint8_t* last = pixels.At(area.x1 - 1, area.y0);
  for (int y = std::min(area.Height(), kRowsAhead); y > 0; --y, last += pixels.stride)
    __builtin_prefetch(last, 1);
  kernels_.paint_cover_box(pixels.At(area.x0, area.y0), pixels.stride,
                           coverage.At(area.x0, area.y0), coverage.stride, area.Width(),
                           area.Height(), color.bytes(), values_);
}

void Blender::Blend(int x, int y, int count, const SourceSpan& source) const {
  if (surface_.IsKnockout()) return KnockOut(x, y, count, source);
  Combine(surface_.pixels().At(x, y), count, source);
  // Shape takes the coverage without the soft mask, but alpha takes the source as painted, so a
  // mask lowers opacity and leaves the shape whole.
  if (surface_.shape()) RecordShape(x, y, count, ShapeOf(source));
  if (surface_.group_alpha()) RecordAlpha(x, y, count, source);
}

SourceSpan Blender::Advanced(SourceSpan source, int pixels) const {
  // Pixels step by the format's size, covers and shape by one byte: with five one-byte values,
  // three pixels on is 15 bytes here and 3 below.
  if (!source.solid) source.pixels += pixels * settings_.format.PixelBytes();
  if (source.covers) source.covers += pixels;
  if (source.shape) source.shape += pixels;
  return source;
}

// An object takes a pixel unless an earlier one covered more of it. A pixel of no alpha in a
// picture may lie outside the picture's shape, unless the whole object has no alpha.
void Blender::KnockOut(int x, int y, int count, const SourceSpan& source) const {
  const uint8_t* const shape = surface_.shape().At(x, y);
  const bool alpha_is_opacity = source.solid || source.masked_solid || invisible_object_;
  const uint8_t* const covers = ShapeOf(source);
  // Full coverage is never less than what an earlier object covered.
  if (alpha_is_opacity && !covers) return KnockOutRun(x, y, count, source);
  // A tie goes to the later object: over a recorded 128, a cover of 128 takes the pixel and 127
  // does not. Zero coverage takes nothing, even where nothing is recorded.
  const auto covered = [&](int i) {
    const uint8_t cover = CoverAt(covers, i);
    return cover != 0 && cover >= shape[i];
  };
  if (alpha_is_opacity) {
    // The pixel at `end` has just been refused, so the next run starts after it.
    for (int first = 0, end = 0; first < count; first = end + 1) {
      for (end = first; end < count;) {
        // Full coverage beats or ties any record, so such a stretch joins the run without a look
        // at `shape`.
        if (const int full = FullCoverEnd(covers, end, count); full > end) {
          end = full;
        } else if (covers[end] != 0 && covers[end] >= shape[end]) {
          ++end;
        } else {
          break;
        }
      }
      if (end > first) KnockOutRun(x + first, y, end - first, Advanced(source, first));
    }
    return;
  }
  const auto takes = [&](int i) {
    return covered(i) && !IsTransparent(settings_.format, Advanced(source, i).pixels);
  };
  for (int first = 0, end = 0; first < count; first = end + 1) {
    for (end = first; end < count && takes(end);) ++end;
    if (end > first) KnockOutRun(x + first, y, end - first, Advanced(source, first));
  }
}

// Paints pixels that the object takes from those painted before it.
void Blender::KnockOutRun(int x, int y, int count, const SourceSpan& source) const {
  uint8_t* const pixels = surface_.pixels().At(x, y);
  // Replacing with covers that hold a soft mask would keep some of what was there before.
  if (const RasterView* backdrop = surface_.KnockoutBackdrop())
    std::memcpy(pixels, backdrop->At(x, y), count * backdrop->pixel_bytes);
  else if (source.shape)
    std::memset(pixels, 0, count * settings_.format.PixelBytes());
  if (settings_.op == BlendOp::kReplace) {
    Replace(pixels, count, source);
  } else {
    Combine(pixels, count, source);
  }
  // Pixels in the run cover at least as much as the record, so the maximum taken there is the new
  // object's own coverage.
  RecordShape(x, y, count, ShapeOf(source));
  if (surface_.group_alpha()) RecordAlpha(x, y, count, source);
}

// Where the object covers a pixel wholly, replacing stores its own value; elsewhere the formula
// fades one into the other.
void Blender::Replace(uint8_t* pixels, int count, const SourceSpan& source) const {
  const int pixel_bytes = settings_.format.PixelBytes();
  const auto store = [&](int first, int end) {
    if (source.solid) {
      kernels_.store(pixels + first * pixel_bytes, end - first, source.pixels, values_);
    } else {
      std::memcpy(pixels + first * pixel_bytes, source.pixels + first * pixel_bytes,
                  (end - first) * pixel_bytes);
    }
  };
  if (!source.covers) return store(0, count);
  // Full and partial stretches alternate. Covers of {255, 255, 128, 0, 255} store pixels 0 and 1,
  // blend 2 and 3, where the 0 changes nothing, and store 4.
  for (int first = 0, end = 0; first < count; first = end) {
    end = FullCoverEnd(source.covers, first, count);
    if (end > first) store(first, end);
    for (first = end; end < count && source.covers[end] != kFullCover;) ++end;
    if (end > first) {
      ApplyBlendOp(settings_, pixels + first * pixel_bytes, Advanced(source, first), end - first);
    }
  }
}

void Blender::Combine(uint8_t* pixels, int count, const SourceSpan& source) const {
  if (settings_.op == BlendOp::kSrcOver) return PaintOver(pixels, count, source);
  // The kernel reports how many leading pixels it has blended. With 16 of 19 done, the call below
  // takes the last 3; blending a pixel in both would apply the source twice.
  const int done = kernels_.blend(settings_.op, pixels, source, count);
  ApplyBlendOp(settings_, pixels + done * settings_.format.PixelBytes(), Advanced(source, done),
               count - done);
}

void Blender::PaintOver(uint8_t* pixels, int count, const SourceSpan& source) const {
  if (source.solid && source.covers) {
    kernels_.paint_covers(pixels, source.covers, count, source.pixels, values_);
  } else if (source.solid) {
    const CoverRun run = {0, count, kFullCover};
    kernels_.paint_runs(pixels, 0, {&run, 1}, source.pixels, values_);
  } else if (source.opaque && !source.covers) {
    // Opaque pixels alone do not allow a plain copy, since partial covers must let the target show
    // through.
    std::memcpy(pixels, source.pixels, count * settings_.format.PixelBytes());
  } else {
    kernels_.paint_pixels(pixels, source.covers, count, source.pixels, values_);
  }
}

// The surface must have a shape, which is not checked here. Overlapping objects do not add up: a
// cover of 100 over a recorded 180 leaves 180.
void Blender::RecordShape(int x, int y, int count, const uint8_t* covers) const {
  uint8_t* const shape = surface_.shape().At(x, y);
  if (!covers) return static_cast<void>(std::memset(shape, kFullCover, count));
  for (int i = 0; i < count; ++i) shape[i] = std::max(shape[i], covers[i]);
}

void Blender::RecordAlpha(int x, int y, int count, const SourceSpan& source) const {
  const bool replace = surface_.IsKnockout() || settings_.op == BlendOp::kReplace;
  // A kernel may take the leading pixels, and the last loop goes on from `done`. Replacing must
  // not go this way, as uniting would keep some of the old alpha.
  const int done = !replace && UsesRgbaKernels(settings_.format)
                       ? UniteRgbaAlphas(surface_.group_alpha().At(x, y), source, count)
                       : 0;
  const int step = source.solid ? 0 : values_;
  WithChannelType(settings_.format, [&]<typename Channel>(Channel) {
    auto* const group = reinterpret_cast<Channel*>(surface_.group_alpha().At(x, y));
    const auto* const alphas = reinterpret_cast<const Channel*>(source.pixels) + values_ - 1;
    if (replace && source.solid && !source.covers) {
      std::fill_n(group, count, alphas[0]);
    } else if (replace) {
      const uint8_t* const covers = source.covers;
      if (source.solid) {
        const uint32_t alpha = alphas[0];
        for (int i = 0; i < count; ++i)
          group[i] = static_cast<Channel>(ApplyCover(alpha, covers[i]));
      } else if (!covers) {
        for (int i = 0; i < count; ++i) group[i] = alphas[i * step];
      } else {
        for (int i = 0; i < count; ++i)
          group[i] = static_cast<Channel>(ApplyCover(alphas[i * step], covers[i]));
      }
    } else {
      for (int i = done; i < count; ++i) {
        const uint32_t painted = ApplyCover(alphas[i * step], CoverAt(source.covers, i));
        // The union of two alphas cannot pass the maximum: in 8 bits, 128 over 128 gives 256 - 64
        // = 192.
        group[i] =
            static_cast<Channel>(painted + group[i] - MulChannels<Channel>(painted, group[i]));
      }
    }
  });
}

}  // namespace veltrip
