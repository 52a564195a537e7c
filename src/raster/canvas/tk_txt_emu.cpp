/*
 * Draws text glyph by glyph through the canvas's own operations. ShowText settles on a font, gives
 * it the rendering matrix and puts the canvas into device space; ShowGlyph then tries a small
 * image for a plain fill and leaves the rest to the outline. Clip outlines gather in the current
 * path until EndText clips by them and empties it.
 */
#include "raster/canvas/tk_txt_emu.h"

#include "font/fnt_files.h"
#include "geometry/pth.h"
#include "runtime/scope.h"

namespace veltrip {
namespace {

constexpr int kCoverageDepth = 8;
constexpr std::string_view kLastResortFont = "Helvetica";

// The font has rendered the glyph under the device's matrix, so its top is the greater y.
void DrawBitmap(tk_Canvas& canvas, const GlyphBitmap& bitmap, GxPoint origin) {
  const GxIPt pixel = GxIPt::Floor(origin);
  // With its origin at (10.7, 20.2), left 1, top 8, width 6 and 9 rows, a bitmap starts at (11,
  // 28) and covers y from 28 down to 19.
  const GxMatrix place =
      GxMatrix::Scaling(bitmap.width, -bitmap.rows)
          .WithOrigin(GxIPt{pixel.x + bitmap.left, pixel.y + bitmap.top}.ToPoint());
  canvas.DrawCoverage(
      {bitmap.pixels.data(), static_cast<size_t>(bitmap.pitch), bitmap.width, bitmap.rows}, place,
      false);
}

// The current path holds the outlines gathered for the clip, and stays as it is.
void PaintOutline(tk_Canvas& canvas, const Pth& outline, bool fill, bool stroke) {
  canvas.GSave();
  const ScopeExit restore([&] { canvas.GRestore(); });
  // Without this the outlines gathered so far would be painted along with this glyph.
  canvas.NewPath();
  canvas.GetPath().AppendPath(outline);
  if (fill && stroke)
    canvas.FillStroke(FillRule::kNonZero);
  else if (fill)
    canvas.Fill(FillRule::kNonZero);
  else
    canvas.Stroke();
}

}  // namespace

void tk_TXTEmu::ChooseFont(const Ref<Fnt>& wanted) {
  // Compares with the font asked for, not the one in use, so a substitute, or the failure to find
  // one, stands until the state's font changes.
  if (wanted == wanted_) return;
  font_ = wanted_ = wanted;
  if (!wanted || wanted->HasGlyphShapes() || wanted->HasFontFile()) return;
  font_ = FntFiles::OpenFont(wanted->GetName(), wanted->GetEncoding());
  if (!font_) font_ = FntFiles::OpenFont(kLastResortFont, wanted->GetEncoding());
}

bool tk_TXTEmu::ShowText(tk_Canvas& canvas, const tk_TextRun& run) {
  ChooseFont(canvas.State().text.font);
  if (!font_) return false;
  // Invisible text counts as shown; false would make the canvas draw the shapes.
  if (canvas.State().text.render_flags == 0) return true;
  font_->SetRenderMatrix(canvas.TextRenderingMatrix());

  // Glyphs come in device space.
  const ScopeExit restore([&canvas, matrix = canvas.GetMatrix()] { canvas.SetMatrix(matrix); });
  canvas.SetMatrix({});
  for (size_t i = 0; i < run.codes.size(); ++i) ShowGlyph(canvas, run.codes[i], run.origins[i]);
  return true;
}

void tk_TXTEmu::ShowGlyph(tk_Canvas& canvas, int code, GxPoint origin) {
  uint32_t flags = canvas.State().text.render_flags;
  if ((flags & tk_text::kFill) && !canvas.State().fill.IsPattern()) {
    const GlyphBitmapPtr bitmap = font_->GetGlyphBitmap(code, kCoverageDepth);
    // An image of another depth is passed over, and the fill bit then stays for the outline. For
    // fill and stroke, a usable image leaves only the stroke.
    if (bitmap && bitmap->depth == kCoverageDepth) {
      DrawBitmap(canvas, *bitmap, origin);
      flags &= ~tk_text::kFill;
    }
  }
  const GlyphOutlinePtr glyph = flags == 0 ? nullptr : font_->GetGlyphOutline(code);
  if (!glyph) return;
  const Ref<Pth> outline = Pth::New();
  glyph->AppendTo(*outline, origin);
  if (flags & (tk_text::kFill | tk_text::kStroke))
    PaintOutline(canvas, *outline, flags & tk_text::kFill, flags & tk_text::kStroke);
  if (flags & tk_text::kClip) canvas.GetPath().AppendPath(*outline);
}

void tk_TXTEmu::EndText(tk_Canvas& canvas) {
  if (canvas.State().text.render_flags & tk_text::kClip) canvas.Clip(FillRule::kNonZero);
  canvas.NewPath();
}

}  // namespace veltrip
