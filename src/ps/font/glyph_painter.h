// Paints glyph outlines in the current graphics state: as cached masks where the driver takes
// them, and otherwise as filled paths.
#pragma once

#include <optional>

#include "ps/font/fonts.h"
#include "ps/graphics/graphics.h"

namespace veltrip {

bool PSTEXT_PaintsPattern(PsiContext& ctx);
// The current colour as text gets it; nothing for a pattern, or for a colour that paints nothing.
std::optional<DvColor> PSTEXT_Color(PsiContext& ctx);

// For one string: the colour and the driver must not change while it lives.
class GlyphPainter {
 public:
  // Makes the bitmap of a glyph that is fitted to the pixels, given its matrix and the depth.
  using HintedSource = FunctionRef<GlyphBitmapPtr(const GxMatrix&, int)>;

  explicit GlyphPainter(PsiContext& ctx);

  // `matrix` takes the outline to its place on the device.
  void Paint(const PsGlyph& glyph, const GxMatrix& matrix);
  void PaintHinted(const PsGlyph& glyph, const GxMatrix& matrix, HintedSource source);

 private:
  enum class Method { kSkip, kImage, kFill };

  Method ChooseMethod(const PsGlyph& glyph, const GxMatrix& matrix);
  GxMatrix ToImagePixels(const GxMatrix& matrix) const;
  const GlyphBitmap* MaskOf(const PsGlyph& glyph, const GxMatrix& matrix, GxIPt phase);
  bool SendGlyphImage(const GlyphBitmap& bitmap, GxIPt origin);
  bool SendStencil(const DvGlyphMaskArgs& mask);
  void Fill(const PsGlyph& glyph, const GxMatrix& matrix);

  PsiContext& ctx_;
  PsGraphics& graphics_;
  std::optional<GxRect> clip_bounds_;
  int depth_ = 0;           // of the glyph images that the driver takes; 0 for none
  double image_scale_ = 1;  // their pixels to one of the device's
  bool has_color_ = false;  // whether `color_` has been worked out
  std::optional<DvColor> color_;
};

}  // namespace veltrip
