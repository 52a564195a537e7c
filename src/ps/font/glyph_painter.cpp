/*
 * Puts glyphs on the device one at a time, as a mask image sent to the driver or as a filled path.
 * A call first chooses between skipping, imaging and filling from the glyph's box, the clip and
 * the depth of image that the driver takes. For an image, the mask is made or found in the cache,
 * then sent in the text colour. Whatever the driver refuses is filled as a path instead, so a
 * refusal costs time but not the glyph. The depth, the image scale and the colour last as long as
 * the painter, and a stencil refused at its start turns later glyphs to filling.
 */
#include "ps/font/glyph_painter.h"

#include <algorithm>

#include "color/clr_pat.h"
#include "font/ft_outline.h"
#include "ps/graphics/paint.h"
#include "ps/graphics/ps_color.h"

namespace veltrip {
namespace {

// In device pixels, measured before the image scale is applied. A glyph wider or higher than this
// is filled.
constexpr double kMaxMaskSize = 256;
// Masks are made for origins on a grid of this many steps to the pixel.
constexpr int kPhaseBits = 2;
constexpr int kPhases = 1 << kPhaseBits;
// Keeps origins that lie exactly between two steps from falling differently in different bands.
constexpr double kTieBreaker = 1.0 / 4096;
constexpr int kStencilRowAlignment = 2;

// Kinds and points share an index, and a curve takes up three of them, which is why the loop then
// skips two more.
GlyphOutline ToFixedPoint(const Pth& path, const GxMatrix& matrix) {
  const std::span<const PthKind> kinds = path.Kinds();
  const auto point = [&](size_t index) {
    return GxIPt::Round(matrix.Transform(path.Points()[index]) * kGlyphSubpixels);
  };
  GlyphOutline outline;
  outline.points.reserve(kinds.size());
  outline.tags.reserve(kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] == PthKind::kMove) outline.MoveTo(point(i));
    if (kinds[i] == PthKind::kLine) outline.LineTo(point(i));
    if (kinds[i] != PthKind::kCurve) continue;
    outline.CurveTo(point(i), point(i + 1), point(i + 2));
    i += 2;
  }
  outline.CloseContour();
  outline.UpdateBox();
  return outline;
}

}  // namespace

bool PSTEXT_PaintsPattern(PsiContext& ctx) {
  return Cast<ClrPat>(PSGX_Block(ctx).color_space) != nullptr;
}

std::optional<DvColor> PSTEXT_Color(PsiContext& ctx) {
  if (PSTEXT_PaintsPattern(ctx)) return std::nullopt;
  const ScopedValue as_text(PSGX(ctx).rendering_glyphs, true);
  return PSCOLOR_FillColor(ctx);
}

GlyphPainter::GlyphPainter(PsiContext& ctx)
    : ctx_(ctx), graphics_(PSGX(ctx)), clip_bounds_(graphics_.Block().clip.Bounds()) {
  const DvCaps& caps = ctx.device.caps;
  // With a pattern the depth stays 0, so ChooseMethod sends visible glyphs to Fill, which needs no
  // single colour.
  if (!PSTEXT_PaintsPattern(ctx)) depth_ = caps.gray_glyphs ? 8 : caps.glyph_bitmaps ? 1 : 0;
  const int resolution = std::max(caps.xdpi, caps.ydpi);
  // At a glyph_dpi of 300 on a 600 dpi device the scale is 0.5, so a glyph 40 device pixels wide
  // gets a mask of 20. A zero in either number leaves the scale at 1 and avoids a division by
  // zero.
  if (caps.glyph_dpi > 0 && resolution > 0)
    image_scale_ = static_cast<double>(caps.glyph_dpi) / resolution;
}

GlyphPainter::Method GlyphPainter::ChooseMethod(const PsGlyph& glyph, const GxMatrix& matrix) {
  if (!glyph.outline || graphics_.Block().null_device) return Method::kSkip;
  const GxRect box = matrix.TransformBBox(glyph.box);
  // The box is widened by a pixel before it is tested, since rounding can move marks slightly past
  // the exact outline.
  const bool may_cull = clip_bounds_ && graphics_.device_glyph_nesting == 0;
  if (graphics_.DiscardsMarks() ||
      (may_cull && box.Inflated(1).Intersect(*clip_bounds_).IsEmpty())) {
    graphics_.CountUnseenMark();
    return Method::kSkip;
  }
  const auto fits = [](double size) { return size >= 1 && size <= kMaxMaskSize; };
  // A box of 0.6 by 12 pixels is filled, as is one of 300 by 12; one of 8 by 12 becomes an image
  // if the depth is not 0.
  if (depth_ == 0 || !fits(box.Width()) || !fits(box.Height())) return Method::kFill;
  // This may run PostScript, so it comes before anything is taken from the mask cache.
  if (!std::exchange(has_color_, true)) color_ = PSTEXT_Color(ctx_);
  return Method::kImage;
}

// The origin is dropped because it is passed on separately, which lets one mask serve the same
// glyph at many places.
GxMatrix GlyphPainter::ToImagePixels(const GxMatrix& matrix) const {
  GxMatrix linear = matrix.Linear();
  linear.Scale(image_scale_, image_scale_);
  return linear;
}

void GlyphPainter::Paint(const PsGlyph& glyph, const GxMatrix& matrix) {
  const Method method = ChooseMethod(glyph, matrix);
  if (method == Method::kSkip) return;
  if (method == Method::kImage) {
    // An x of 10.3 gives 41 quarter steps: phase 41 & 3 = 1 at pixel 41 >> 2 = 10. It holds below
    // zero too: -0.3 gives -1, which is phase 3 at pixel -1.
    const GxIPt steps = GxIPt::Round(matrix.Origin() * kPhases + GxPoint{kTieBreaker, kTieBreaker});
    const GlyphBitmap* mask =
        MaskOf(glyph, ToImagePixels(matrix), {steps.x & (kPhases - 1), steps.y & (kPhases - 1)});
    if (mask && SendGlyphImage(*mask, {steps.x >> kPhaseBits, steps.y >> kPhaseBits})) return;
  }
  Fill(glyph, matrix);
}

void GlyphPainter::PaintHinted(const PsGlyph& glyph, const GxMatrix& matrix, HintedSource source) {
  const Method method = ChooseMethod(glyph, matrix);
  if (method == Method::kSkip) return;
  if (method == Method::kImage) {
    const GlyphBitmapPtr bitmap = source(ToImagePixels(matrix), depth_);
    // The bitmap is already fitted to whole pixels, so the origin is rounded to a whole pixel and
    // has no phase.
    const GxIPt origin = GxIPt::Round(matrix.Origin() + GxPoint{kTieBreaker, kTieBreaker});
    if (bitmap && SendGlyphImage(*bitmap, origin)) return;
  }
  Fill(glyph, matrix);
}

const GlyphBitmap* GlyphPainter::MaskOf(const PsGlyph& glyph, const GxMatrix& matrix, GxIPt phase) {
  PsFonts& fonts = PSFONT(ctx_);
  // Depth and phase are packed into one number: depth 8 with phase x 2 and y 1 gives (8 * 4 + 1) *
  // 4 + 2 = 134.
  const GlyphKey key = {glyph.identity,
                        static_cast<uint32_t>((depth_ * kPhases + phase.y) * kPhases + phase.x),
                        matrix};
  if (const GlyphBitmapPtr* cached = fonts.masks.Find(key)) return cached->get();
  // The phase is turned into mask pixels: at a scale of 0.5, phase 3 shifts the outline by 3 *
  // 0.125 = 0.375 of them, or 0.75 of a device pixel.
  const GxMatrix placed = matrix.WithOrigin(phase.ToPoint() * (image_scale_ / kPhases));
  const GlyphBitmapPtr mask =
      RasterizeGlyph(fonts.Rasterizer(), ToFixedPoint(*glyph.outline, placed), depth_,
                     depth_ == 1 ? kStencilRowAlignment : 1);
  // A failed rasterization is inserted as well, as a null of size 0, and the null makes Paint fill
  // the glyph.
  return fonts.masks.Insert(key, mask, mask ? mask->MemorySize() : 0).get();
}

// True means that nothing is left to do, which includes an empty bitmap and a colour that paints
// nothing. False makes the caller fill the glyph.
bool GlyphPainter::SendGlyphImage(const GlyphBitmap& bitmap, GxIPt origin) {
  if (!color_ || bitmap.IsEmpty()) return true;
  const auto on_device = [&](int pixels) { return RoundToPixel(pixels / image_scale_); };
  DvGlyphMaskArgs mask = {.width = bitmap.width,
                          .height = bitmap.rows,
                          .bytes_per_row = bitmap.pitch,
                          .data = bitmap.pixels.data(),
                          .x = origin.x + on_device(bitmap.left),
                          .y = origin.y + on_device(bitmap.top),
                          .box_width = on_device(bitmap.width),
                          .box_height = on_device(bitmap.rows),
                          .color = *color_,
                          .alpha = graphics_.Block().fill_alpha};
  if (depth_ == 1) return SendStencil(mask);
  return graphics_.Paint(DvRequest::kGlyphMask, mask) == DvAnswer::kDone;
}

// The box hangs down from mask.y, so the matrix has a negative height and takes the unit square's
// y of 1 to the bottom edge.
bool GlyphPainter::SendStencil(const DvGlyphMaskArgs& mask) {
  const int right = mask.x + mask.box_width;
  const int bottom = mask.y - mask.box_height;
  DvImageArgs image = {
      .kind = DvImageKind::kStencil,
      .color = mask.color,
      .width = mask.width,
      .height = mask.height,
      .corners = {{{mask.x, mask.y}, {right, mask.y}, {right, bottom}, {mask.x, bottom}}},
      .matrix = GxMatrix::Scaling(mask.box_width, -mask.box_height)
                    .WithOrigin(GxIPt{mask.x, mask.y}.ToPoint()),
      .color_model = ctx_.device.caps.img_native_color,
      .bits_per_component = 1,
      .components = 1,
      .alpha = mask.alpha};
  image.whole_matrix = image.matrix;
  if (graphics_.Paint(DvRequest::kImgStr, image) != DvAnswer::kDone) {
    depth_ = 0;  // it will not take the next glyph either
    return false;
  }
  bool accepted = true;
  for (int row = 0; row < mask.height && accepted; ++row) {
    DvImgRowArgs args = {.columns = mask.width, .row = mask.data + row * mask.bytes_per_row};
    accepted = ctx_.device.Send(DvRequest::kImgRow, args) == DvAnswer::kDone;
  }
  // Once the image has been started it must be ended, even after a refused row, so the end is sent
  // before `accepted` is looked at.
  return ctx_.device.Send(DvRequest::kImgEnd) == DvAnswer::kDone && accepted;
}

void GlyphPainter::Fill(const PsGlyph& glyph, const GxMatrix& matrix) {
  // Transform changes the path in place, so it works on a copy and the glyph's own outline stays
  // in glyph space.
  const Ref<Pth> path = glyph.outline->Copy();
  path->Transform(matrix);
  const ScopedValue as_text(graphics_.rendering_glyphs, true);
  PSFILL_Fill(ctx_, *path, FillRule::kNonZero);
}

}  // namespace veltrip
