#include "raster/agg/blender.h"

#include <algorithm>
#include <cstring>

#include "raster/agg/rgba_kernels.h"

namespace veltrip {
namespace {

uint8_t CoverAt(const uint8_t* covers, int index) { return covers ? covers[index] : kFullCover; }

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
  if (mask) colorants_ = *mask;
  settings_.colorants = mask ? &colorants_ : nullptr;
}

void Blender::PaintCoverage(const GxIRect& area, const RasterView& coverage,
                            const PackedColor& color) const {
  // The rows of a glyph lie far apart, so the processor does not foresee them by itself.
  constexpr int kRowsAhead = 64;
  for (int y = area.y0; y < std::min(area.y1, area.y0 + kRowsAhead); ++y)
    __builtin_prefetch(surface_.pixels().At(area.x1 - 1, y), 1);
  for (int y = area.y0; y < area.y1; ++y) {
    kernels_.paint_covers(surface_.pixels().At(area.x0, y), coverage.At(area.x0, y), area.Width(),
                          color.bytes(), values_);
  }
}

void Blender::Blend(int x, int y, int count, const SourceSpan& source) const {
  if (surface_.IsKnockout()) return KnockOut(x, y, count, source);
  Combine(surface_.pixels().At(x, y), count, source);
  if (surface_.shape()) RecordShape(x, y, count, ShapeOf(source));
  if (surface_.group_alpha()) RecordAlpha(x, y, count, source);
}

SourceSpan Blender::Advanced(SourceSpan source, int pixels) const {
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
  const auto takes = [&](int i) {
    const uint8_t cover = CoverAt(covers, i);
    return cover != 0 && cover >= shape[i] &&
           (alpha_is_opacity || !IsTransparent(settings_.format, Advanced(source, i).pixels));
  };
  for (int first = 0, end = 0; first < count; first = end + 1) {
    for (end = first; end < count && takes(end);) ++end;
    if (end == first) continue;
    const int taken = end - first, left = x + first;
    const SourceSpan part = Advanced(source, first);
    uint8_t* const pixels = surface_.pixels().At(left, y);
    // Replacing with covers that hold a soft mask would keep some of what was there before.
    if (const RasterView* backdrop = surface_.KnockoutBackdrop())
      std::memcpy(pixels, backdrop->At(left, y), taken * backdrop->pixel_bytes);
    else if (part.shape)
      std::memset(pixels, 0, taken * settings_.format.PixelBytes());
    Combine(pixels, taken, part);
    RecordShape(left, y, taken, ShapeOf(part));
    if (surface_.group_alpha()) RecordAlpha(left, y, taken, part);
  }
}

void Blender::Combine(uint8_t* pixels, int count, const SourceSpan& source) const {
  if (settings_.op == BlendOp::kSrcOver) return PaintOver(pixels, count, source);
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
    std::memcpy(pixels, source.pixels, count * settings_.format.PixelBytes());
  } else {
    kernels_.paint_pixels(pixels, source.covers, count, source.pixels, values_);
  }
}

void Blender::RecordShape(int x, int y, int count, const uint8_t* covers) const {
  uint8_t* const shape = surface_.shape().At(x, y);
  for (int i = 0; i < count; ++i) shape[i] = std::max(shape[i], CoverAt(covers, i));
}

void Blender::RecordAlpha(int x, int y, int count, const SourceSpan& source) const {
  const bool replace = surface_.IsKnockout() || settings_.op == BlendOp::kReplace;
  const int done = !replace && UsesRgbaKernels(settings_.format)
                       ? UniteRgbaAlphas(surface_.group_alpha().At(x, y), source, count)
                       : 0;
  const int step = source.solid ? 0 : values_;
  WithChannelType(settings_.format, [&]<typename Channel>(Channel) {
    auto* const group = reinterpret_cast<Channel*>(surface_.group_alpha().At(x, y));
    const auto* const alphas = reinterpret_cast<const Channel*>(source.pixels) + values_ - 1;
    for (int i = done; i < count; ++i) {
      const uint32_t painted = ApplyCover(alphas[i * step], CoverAt(source.covers, i));
      const uint32_t before = replace ? 0 : group[i];
      group[i] = static_cast<Channel>(painted + before - MulChannels<Channel>(painted, before));
    }
  });
}

}  // namespace veltrip
