// The text side of GfxDv. A run goes to the device as text if the device takes it, and otherwise
// glyph by glyph, as bitmaps or as outlines.
#include <algorithm>
#include <optional>
#include <utility>

#include "font/fnt_files.h"
#include "font/glyph_list.h"
#include "font/std_font.h"
#include "graphics/gfx_dv.h"
#include "runtime/scope.h"

namespace veltrip {
namespace {

constexpr double kDefaultGlyphWidth = 0.6;
// What finding and placing a glyph costs, in steps of about the time that a content operator
// takes; its painting costs more where it reaches the device.
constexpr uint64_t kGlyphCost = 6;

bool AttachProgram(Fnt& font, std::string_view name) {
  Ref<Fnt> program = FntFiles::New(name);
  if (!program) return false;
  font.LoadFontProgram(std::move(program));
  return true;
}

// Gives a font without glyph shapes those of its namesake or of a standard font.
bool AttachSubstitute(Fnt& font) {
  return font.GetKind() != FontKind::kType3 &&
         (AttachProgram(font, font.GetName()) || AttachProgram(font, font.GetSubstituteName()));
}

// Empty unless the font's codes go through an encoding.
std::string_view GlyphName(Fnt& font, const Glyph& glyph) {
  const CharEnc* encoding = font.GetCharset() == charset::kNone ? font.GetEncoding() : nullptr;
  return encoding ? encoding->GetGlyphNames()[glyph.code] : std::string_view();
}

void Collect(Ref<Pth>& collection, const Pth& glyph) {
  if (!collection) collection = Pth::New();
  collection->AppendPath(glyph);
}

}  // namespace

// What the rendering mode, the colours and the device ask to be done with a string.
struct GfxDv::TextPaint {
  bool fill = false;
  bool stroke = false;
  bool pattern_fill = false;  // in place of `fill`
  bool pattern_stroke = false;
  bool clip = false;
  bool bold = false;  // in place of a thin stroke in the fill colour

  bool device_has_font = false;
  bool device_paints_mode = false;
  bool report_text = false;
  bool brackets = false;

  bool CollectsOutlines() const { return pattern_fill || pattern_stroke || clip; }
  bool LeavesMarks() const { return fill || stroke || CollectsOutlines(); }
  bool NeedsText() const { return device_has_font || report_text || brackets; }
};

// How the glyphs of a run become pixels.
struct GfxDv::GlyphRaster {
  int depth = 0;           // of the bitmaps; 0 for outlines
  GxPoint scale = {1, 1};  // device pixels in a pixel of a bitmap
  std::optional<GxRect> visible;

  bool Misses(const GxRect& box) const { return visible && visible->Intersect(box).IsEmpty(); }
};

void GfxDv::PushFont(GxDirtyBits changed) {
  if (changed & dirty::kFont) {
    Fnt* font = GetFont();
    if (font && font->GetFontId() == 0 && !font->HasGlyphShapes() &&
        !StdFont_Find(font->GetName())) {
      AttachProgram(*font, font->GetName());
    }
    device_->SetFont(font);
  }
  if (changed & (dirty::kFont | dirty::kFontSize)) sent_text_matrix_.reset();
  if (changed & dirty::kCharSpacing) device_->SetCharSpacing(GetAttributes().char_spacing);
}

bool GfxDv::CanShowText() {
  Push(kFontBits);
  return GetAttributes().text_render == TextRender::kInvisible || DeviceCan(DvQuery::kShowsText);
}

GxMatrix GfxDv::GetTextRenderMatrix() {
  const GxMatrix matrix = ComputeTextRenderMatrix();
  SendTextMatrix(matrix.Linear());
  return matrix;
}

void GfxDv::SendTextMatrix(const GxMatrix& linear) {
  Push(kFontBits);
  if (!sent_text_matrix_ || !sent_text_matrix_->Equal(linear)) {
    Push(kPaintBits);
    sent_text_matrix_ = linear;
    device_->SetTextMatrix(linear);
  }
}

void GfxDv::BeginText() {
  GfxImpl::BeginText();
  device_->BeginText();
}

void GfxDv::EndText() {
  if (text_clip_ && GetSaveDepth() <= text_clip_depth_) AddClip({std::exchange(text_clip_, {})});
  device_->EndText();
}

bool GfxDv::BeginChar(const GlyphInfo& glyph) {
  if (glyph_brackets_) Push(kFillBits);
  return device_->BeginChar(glyph);
}

GfxDv::TextPaint GfxDv::ChooseTextPaint() const {
  constexpr int kClipBit = static_cast<int>(TextRender::kFillClip);
  constexpr double kFaintestStroke = 0.1;
  constexpr double kBoldestStroke = 2;
  const GxAttr& attrs = GetAttributes();
  const auto base = static_cast<TextRender>(static_cast<int>(attrs.text_render) & ~kClipBit);

  TextPaint paint;
  paint.clip = base != attrs.text_render;
  paint.fill = base == TextRender::kFill || base == TextRender::kFillStroke;
  paint.stroke = base == TextRender::kStroke || base == TextRender::kFillStroke;
  if (base == TextRender::kFillStroke && attrs.line.width < kBoldestStroke &&
      GxAttr_PaintsAlike(*attrs.fill_color, *attrs.stroke_color)) {
    paint.stroke = false;
    paint.bold = attrs.line.width > kFaintestStroke;
  }
  const auto settle = [](const Clr& color, bool& plain, bool& by_pattern) {
    by_pattern = plain && color.GetType() == ClrType::kPattern;
    plain = plain && !by_pattern && !color.IsNone();
  };
  settle(*attrs.fill_color, paint.fill, paint.pattern_fill);
  settle(*attrs.stroke_color, paint.stroke, paint.pattern_stroke);

  paint.device_paints_mode = all_text_modes_ && !paint.CollectsOutlines();
  paint.brackets = glyph_brackets_ && !paint.CollectsOutlines();
  paint.report_text = DeviceCan(DvQuery::kWantsTextData);
  return paint;
}

bool GfxDv::ShowText(std::string_view codes, std::u16string_view actual_text) {
  const Ref<Fnt> font = GetFont();
  if (!font) return codes.empty();
  TextPaint paint = ChooseTextPaint();
  const bool embolden = paint.bold && !font->TestFlags(font_flag::kBold);
  const auto set_bold = [&](bool bold) {
    if (!embolden) return;
    font->SetFlags(font_flag::kBold, bold);
    MarkDirty(dirty::kFont);
  };
  set_bold(true);
  const ScopeExit unbold([&] { set_bold(false); });

  const bool idle = !paint.LeavesMarks() && !paint.device_paints_mode && !paint.report_text;
  std::optional<GxMatrix> render;  // until the text moves
  // Moving the text leaves the rest of the render matrix as it is, for all the runs of the string.
  GxMatrix glyph_matrix;
  if (!idle) {
    render = GetTextRenderMatrix();
    glyph_matrix = render->Linear();
    paint.device_has_font = DeviceCan(DvQuery::kShowsText);
  }
  bool shown = true;
  while (!codes.empty()) {
    codes = layout_.Split(*font, codes);
    const std::span<const Glyph> glyphs = layout_.Glyphs();
    if (!idle && paint.NeedsText()) layout_.Describe(*font, actual_text);
    PlaceGlyphs(paint.device_has_font && DeviceCan(DvQuery::kMeasuresGlyphs),
                render ? *render : ComputeTextRenderMatrix());
    render.reset();
    if (idle) continue;
    // Glyphs whose text is of no use to the device are kept apart from those it may take.
    const bool apart =
        !paint.CollectsOutlines() && !std::ranges::all_of(glyphs, &Glyph::fits_device);
    const size_t step = apart ? 1 : glyphs.size();
    for (size_t i = 0; i < glyphs.size(); i += step)
      shown &= ShowRun(glyphs.subspan(i, step), paint, glyph_matrix);
  }
  return shown;
}

// Measures and places the glyphs of the layout, and moves the text position past them.
void GfxDv::PlaceGlyphs(bool device_measures, const GxMatrix& render) {
  Fnt& font = *GetFont();
  const bool vertical = font.GetCharset() < 0;
  // A font without widths of its own advances by those of the program that draws it.
  if (!font.HasWidths() && !font.GetProgramFont()) AttachSubstitute(font);
  const bool has_widths = font.HasWidths();
  const bool horizontal = font.GetCharset() >= 0;  // once a substitute is attached
  const GxMatrix to_device = (GetTextMatrix() * GetCTM()).WithOrigin(render.Origin());
  GxPoint advance;
  GxPoint pen = render.Origin();
  for (Glyph& glyph : layout_.Glyphs()) {
    glyph.origin = glyph.pen = pen;
    if (vertical) {
      const VerticalMetrics metrics = font.GetVerticalMetrics(glyph.code);
      glyph.width = metrics.w1;
      glyph.origin = pen - render.DTransform({metrics.vx, metrics.vy});
    } else if (has_widths) {
      glyph.width = font.GetWidthOfMapped(glyph.code);
    } else {
      glyph.width = device_measures ? device_->CharWidth(glyph.text.front()) : kDefaultGlyphWidth;
    }
    glyph.extent.end =
        to_device.Transform(advance + TextAdvance(glyph.width, false, false, horizontal));
    advance = advance + TextAdvance(glyph.width, true, glyph.IsSpace(), horizontal);
    glyph.extent.next = pen = to_device.Transform(advance);
  }
  TranslateText(advance);
}

bool GfxDv::ShowRun(std::span<const Glyph> glyphs, const TextPaint& paint,
                    const GxMatrix& glyph_matrix) {
  SetFillMode(ColorMode::kText);
  if (paint.stroke) SetStrokeMode(ColorMode::kText);
  Push(paint.device_paints_mode ? kStrokeBits : kPaintBits);
  if (paint.device_paints_mode) device_->SetTextRender(GetAttributes().text_render);
  const ScopeExit reset_mode([&] {
    if (paint.device_paints_mode) device_->SetTextRender(TextRender::kFill);
  });
  if (paint.NeedsText() && OfferRunToDevice(glyphs, paint)) return true;
  return !paint.LeavesMarks() || DrawGlyphs(glyphs, paint, glyph_matrix);
}

// Answers whether the device painted the run. A run that it does not paint is reported to it,
// unless it learns the text from the brackets around the glyphs.
bool GfxDv::OfferRunToDevice(std::span<const Glyph> glyphs, const TextPaint& paint) {
  Fnt& font = *GetFont();
  const TextRun run = layout_.MakeRun(font, glyphs);
  const bool fits = std::ranges::all_of(glyphs, &Glyph::fits_device);
  const bool meaningless =
      font.GetEncodingNumber() == EncodingNumber::kSymbol && font.CanMapToUnicode() == 0;
  const bool plain_fill = paint.fill && !paint.stroke && !paint.CollectsOutlines();
  const bool offered =
      paint.device_has_font && fits && !meaningless && (paint.device_paints_mode || plain_fill);
  if (offered) {
    device_->SetTextSpacing(DeviceSpacing());
    if (device_->ShowText(run)) return true;
  }
  const bool told_by_brackets = paint.brackets && paint.fill && fits && !offered;
  if (paint.report_text && !told_by_brackets) device_->ShowTextData(run);
  return false;
}

TextSpacing GfxDv::DeviceSpacing() const {
  const GxMatrix to_device = GetTextMatrix() * GetCTM();
  return {to_device.DTransform({GetAttributes().char_spacing, 0}), ' ',
          to_device.DTransform({GetAttributes().word_spacing, 0})};
}

bool GfxDv::DrawGlyphs(std::span<const Glyph> glyphs, const TextPaint& paint,
                       const GxMatrix& glyph_matrix) {
  if (DeviceCan(DvQuery::kDiscardsMarks)) return true;
  Fnt& font = *GetFont();
  const bool device_has_shapes = paint.device_has_font && font.GetKind() != FontKind::kType3;
  if (!font.HasGlyphShapes() && !device_has_shapes && !AttachSubstitute(font)) return false;

  const GlyphRaster raster = PrepareGlyphs(paint, glyph_matrix);
  pattern_text_ = nullptr;
  DvProgress* const progress = device_->GetProgress();
  for (const Glyph& glyph : glyphs) {
    if (progress) progress->Step(kGlyphCost);
    if (paint.brackets) {
      DrawBracketedGlyph(glyph, paint, raster);
    } else {
      DrawGlyph(glyph, paint, raster);
    }
  }
  if (pattern_text_) PaintPatternText(paint);
  return true;
}

GfxDv::GlyphRaster GfxDv::PrepareGlyphs(const TextPaint& paint, const GxMatrix& glyph_matrix) {
  GlyphRaster raster;
  const bool only_fills = !paint.stroke && !paint.CollectsOutlines();
  const double resolution = device_->Query(DvQuery::kGlyphResolution);
  if (only_fills && resolution > 0) raster.depth = device_->Query(DvQuery::kGlyphDepth);
  if (raster.depth != 0) {
    raster.scale = {device_->Query(DvQuery::kXResolution) / resolution,
                    device_->Query(DvQuery::kYResolution) / resolution};
  }
  SendTextMatrix(glyph_matrix);
  GetFont()->SetRenderMatrix(glyph_matrix *
                             GxMatrix::Scaling(1 / raster.scale.x, 1 / raster.scale.y));
  // A glyph that is only filled stays within its own box, give or take rounding to pixels.
  constexpr double kRoundingMargin = 2;
  if (const std::optional<GxRect>& clip = masking_.clip->box; clip && only_fills) {
    raster.visible = clip->Inflated(kRoundingMargin);
  }
  return raster;
}

void GfxDv::DrawBracketedGlyph(const Glyph& glyph, const TextPaint& paint,
                               const GlyphRaster& raster) {
  Fnt& font = *GetFont();
  const bool gives_text = font.GetCharset() != charset::kNone && !font.GetWideToUnicodeMap();
  const GlyphInfo info = {.name = GlyphName(font, glyph),
                          .code = glyph.code,
                          .text = gives_text ? glyph.text : std::u16string_view(),
                          .origin = glyph.origin,
                          .end = glyph.extent.end,
                          .width = glyph.width};
  if (device_->BeginChar(info)) DrawGlyph(glyph, paint, raster);
  if (!device_->EndChar(info.name, info.code)) DrawGlyph(glyph, paint, raster);
}

void GfxDv::DrawGlyph(const Glyph& glyph, const TextPaint& paint, const GlyphRaster& raster) {
  Fnt& font = *GetFont();
  if (DrawShape(layout_.ShapeCode(font, glyph), glyph.origin, paint, raster)) return;
  // A ligature that the font lacks is spelt out in its place.
  const std::string_view letters = StdFont_LigatureText(GlyphName(font, glyph));
  for (size_t i = 0; i < letters.size(); ++i) {
    const std::optional<int> code = font.GetEncoding()->CodeOfGlyph(letters.substr(i, 1));
    const double along = static_cast<double>(i) / letters.size();
    if (code) DrawShape(*code, Lerp(glyph.origin, glyph.extent.end, along), paint, raster);
  }
}

// False when there is no such shape.
bool GfxDv::DrawShape(int shape, GxPoint origin, const TextPaint& paint,
                      const GlyphRaster& raster) {
  if (raster.depth != 0 && DrawBitmap(shape, origin, paint, raster)) return true;
  GxMatrix placement = GxMatrix::Scaling(raster.scale.x, raster.scale.y).WithOrigin(origin);
  GlyphOutlinePtr outline = GetFont()->GetGlyphOutline(shape);
  if (!outline) {
    outline = device_->CharOutline(shape);
    placement = GxMatrix().WithOrigin(origin);
  }
  if (!outline) return false;
  if (!outline->points.empty() && !raster.Misses(placement.TransformBBox(outline->box))) {
    DrawOutline(*outline, placement, paint);
  }
  return true;
}

bool GfxDv::DrawBitmap(int shape, GxPoint origin, const TextPaint& paint,
                       const GlyphRaster& raster) {
  Fnt& font = *GetFont();
  const GlyphBitmapPtr bitmap = paint.bold ? font.GetGlyphBitmapBold(shape, raster.depth)
                                           : font.GetGlyphBitmap(shape, raster.depth);
  if (!bitmap) return false;
  const GxPoint corner =
      origin + GxPoint{bitmap->left * raster.scale.x, bitmap->top * raster.scale.y};
  const GxPoint size = {bitmap->width * raster.scale.x, bitmap->rows * raster.scale.y};
  if (!bitmap->IsEmpty() &&
      !raster.Misses({corner.x, corner.y - size.y, corner.x + size.x, corner.y})) {
    device_->FillMask(*bitmap, corner, size);
  }
  return true;
}

void GfxDv::DrawOutline(const GlyphOutline& outline, const GxMatrix& placement,
                        const TextPaint& paint) {
  Pth& path = *glyph_path_;
  path.Clear();
  outline.AppendTo(path, placement);
  if (paint.fill) {
    FillShape(path, outline.even_odd ? FillRule::kEvenOdd : FillRule::kNonZero, ColorMode::kText);
  }
  if (paint.pattern_fill || paint.pattern_stroke) {
    Collect(pattern_text_, path);
  } else if (paint.stroke) {
    StrokeShape(path, ColorMode::kText);
  }
  if (paint.clip) {
    // The clip of a text object is one path, which the device holds more than once.
    constexpr size_t kMostClipPoints = size_t{1} << 20;
    if (text_clip_ && text_clip_->Count() > kMostClipPoints)
      ERR_RaiseMsg(GXE::LimitCheck, "text clips to too many glyphs");
    Collect(text_clip_, path);
    text_clip_depth_ = GetSaveDepth();
  }
}

// Patterns draw through this object, so they wait until the run's glyphs have been gone through.
void GfxDv::PaintPatternText(const TextPaint& paint) {
  const Ref<Pth> glyphs = std::exchange(pattern_text_, {});
  if (paint.pattern_fill) PaintShape(glyphs, FillRule::kNonZero, ColorMode::kText);
  if (paint.stroke || paint.pattern_stroke) StrokeShape(*glyphs, ColorMode::kText);
}

}  // namespace veltrip
