// The text operations of PDiGfx.

#include <algorithm>

#include "font/std_font.h"
#include "pdf/content/pdi_gfx.h"
#include "pdf/font/fnt_pt3.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/scope.h"

namespace veltrip {
namespace {

// The limit is applied before decoding and counts the byte order mark: 254 bytes give at most 126
// units of UTF-16, or 254 units when each byte is a unit.
constexpr size_t kMaxActualTextBytes = 254;
// Negative because a positive adjustment in a text array moves back: 250 becomes -0.25.
constexpr double kAdjustmentsPerEm = -1000;
constexpr double kGlyphBoxPerLineWidth = 30;
constexpr int kSpaceCode = 32;

std::u16string DecodeActualText(std::string_view bytes) {
  bytes = bytes.substr(0, kMaxActualTextBytes);
  if (bytes.starts_with("\xFE\xFF")) return BytesToUnits(bytes.substr(2), UnitOrder::kProper);
  if (bytes.starts_with("\xFF\xFE")) return BytesToUnits(bytes.substr(2), UnitOrder::kNative);
  std::u16string units;
  // The cast keeps bytes above 127 positive where char is signed: E9 becomes the unit 00E9 and not
  // FFE9.
  for (const char byte : bytes) units += static_cast<uint8_t>(byte);
  return units;
}

// The line width that glyph procedures start with, in glyph space.
double GlyphLineWidth(const Fnt& font) {
  const auto to_glyph_space = font.GetFontMatrix().TryInverse();
  const GxRect& box = font.GetBox();
  // An upper edge of 0 counts as 1, so an all-zero box has the size (1, 1). With a font matrix
  // that scales by 0.001 this is 1000 high in glyph space, which gives a line width of 1000 / 30,
  // about 33.3.
  const GxPoint size = {(box.x1 != 0 ? box.x1 : 1) - box.x0, (box.y1 != 0 ? box.y1 : 1) - box.y0};
  return to_glyph_space ? std::fabs(to_glyph_space->DTransform(size).y) / kGlyphBoxPerLineWidth : 0;
}

}  // namespace

void PDiGfx::SetFont(std::string_view, Ref<Fnt> font, double size) {
  // A font that is already in use is not set again, but its size may have changed and is set each
  // time.
  if (font.get() != gfx_->GetFont()) gfx_->SetFont(std::move(font));
  gfx_->SetFontSize(size);
}

void PDiGfx::BeginEndText(Bracket bracket) {
  if (bracket == Bracket::kBegin) {
    gfx_->BeginText();
  } else {
    gfx_->EndText();
  }
}

void PDiGfx::BeginMarkedContent(std::string_view tag, PdfItem* properties, std::string_view) {
  PdfDictionary* dictionary = properties ? properties->AsDictionary() : nullptr;
  if (!dictionary || WithoutSlash(tag) != "Span") return;
  if (const auto text = dictionary->GetString("ActualText")) actual_text_ = DecodeActualText(*text);
}

Fnt& PDiGfx::RequireFont() const {
  if (!gfx_->GetFont()) ERR_Raise(Error::SyntaxError);
  return *gfx_->GetFont();
}

void PDiGfx::ShowTextArray(std::span<const TextArrayItem> items) {
  const size_t bytes_per_unit = RequireFont().GetKind() == FontKind::kComposite ? kUnitSize : 1;
  if (gfx_->BeginFineText(&items)) {
    for (const TextArrayItem& item : items) {
      if (!item.text) {
        gfx_->AdjustText(item.adjustment / kAdjustmentsPerEm);
        continue;
      }
      // Each character takes one unit of ActualText: in a one-byte font, the strings "Wo" and "rd"
      // under the ActualText "Word" get "Wo" and "rd". In a composite font a character is
      // kUnitSize bytes long.
      const size_t share = item.text->size() / bytes_per_unit;
      ShowString(*item.text, std::u16string_view(actual_text_).substr(0, share));
      actual_text_.erase(0, share);
    }
  }
  gfx_->EndFineText(&items);
}

void PDiGfx::ShowString(std::string_view text, std::u16string_view actual_text) {
  Fnt& font = RequireFont();
  if (font.GetKind() != FontKind::kType3) {
    gfx_->ShowText(text, actual_text);
    return;
  }
  if (gfx_->CanShowText()) {
    // The position is noted so that, if the device declines the text, the glyph procedures start
    // from the same place.
    const GxMatrix start = gfx_->GetTextMatrix();
    if (gfx_->ShowText(text, actual_text)) return;
    gfx_->SetTextPosition(start);
  }
  // The temporary reference keeps the font alive until the call ends, even if a glyph procedure
  // selects another font.
  ShowType3String(*Ref<FntPT3>(Cast<FntPT3>(&font)), text);
}

void PDiGfx::ShowType3String(FntPT3& font, std::string_view text) {
  for (const uint8_t code : text) {
    // Read anew for each glyph, because AdvanceText moves the text position.
    const GxMatrix text_to_device = gfx_->GetTextRenderMatrix();
    const GxMatrix glyph_to_device = font.GetFontMatrix() * text_to_device;
    const double width = font.GetWidth(code);
    RunningGlyph glyph = {&font, {.name = font.GetGlyphName(code), .code = code}};
    glyph.info.origin = text_to_device.Origin();
    glyph.info.end = text_to_device.Transform({width, 0});
    // A glyph whose matrix has no inverse is not run, but the text still advances by its width.
    if (glyph_to_device.TryInverse()) RunGlyph(font, glyph, glyph_to_device);
    // Runs again when EndChar answered false for an announced glyph. The repeat is not announced,
    // so it ends with is_repeat false and there is no third run.
    if (glyph.is_repeat) RunGlyph(font, glyph, glyph_to_device);
    gfx_->AdvanceText(width, true, code == kSpaceCode);
  }
}

void PDiGfx::RunGlyph(FntPT3& font, RunningGlyph& glyph, const GxMatrix& glyph_to_device) {
  const ScopedValue running(glyph_, &glyph);
  gfx_->Save();
  RunThenFinish(
      [&] {
        gfx_->SetCTM(glyph_to_device);
        gfx_->SetLineWidth(GlyphLineWidth(font));
        gfx_->SetLineCap(LineCap::kRound);
        gfx_->SetLineJoin(LineJoin::kRound);
        font.DrawGlyph(glyph.info.name);
      },
      [&] {
        glyph.is_repeat = std::exchange(glyph.announced, false) &&
                          !gfx_->EndChar(glyph.info.name, glyph.info.code);
        gfx_->Restore();
      });
}

// Such a glyph is a shape in the text's colour, whether it is filled or stroked. It promises to
// stay within its box.
bool PDiGfx::SetCacheDevice(GxPoint width, const GxRect& box) {
  if (!glyph_) return true;
  const GxAttr& attributes = gfx_->GetAttributes();
  gfx_->SetStrokeAlpha(attributes.fill_alpha, attributes.fill_alpha_is_shape);
  gfx_->SetStrokeColor(attributes.fill_color);
  return BeginGlyph(width, box);
}

bool PDiGfx::BeginGlyph(GxPoint width, std::optional<GxRect> box) {
  if (!glyph_ || glyph_->is_repeat || glyph_->announced) return true;
  // A width and the size of a box must not be moved by the font matrix, so just its linear part is
  // used.
  const GxMatrix to_text_space = glyph_->font->GetFontMatrix().Linear();
  glyph_->info.width = to_text_space.DTransform(width).x;
  if (box) glyph_->info.box = to_text_space.TransformBBox(*box);
  // Set before BeginChar, so that RunGlyph sends the matching EndChar whatever BeginChar answers.
  glyph_->announced = true;
  return gfx_->BeginChar(glyph_->info);
}

}  // namespace veltrip
