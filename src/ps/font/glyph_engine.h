// Finds the glyphs of one base font, whatever its type, and paints them, adds them to the current
// path or only measures them.
#pragma once

#include <optional>

#include "ps/font/glyph_painter.h"
#include "ps/font/ps_font.h"
#include "ps/font/type42.h"

namespace veltrip {

enum class GlyphAction { kPaint, kAppendToPath, kMeasure };

// A character code, and the glyph's name when it was asked for by name; otherwise null.
struct PsCharacter {
  char32_t code = 0;
  PsObject name;
};

// For one string: the font and the graphics state must not change while it lives.
class GlyphEngine {
 public:
  GlyphEngine(PsiContext& ctx, const PsFont& font, GlyphAction action);

  // Takes the action at a point of the device and returns the advance there. Measuring gives the
  // advance in user space.
  GxPoint DrawGlyph(const PsCharacter& character, GxPoint origin = {});

 private:
  // Each takes the matrix from glyph space to the glyph's place, and returns the advance in glyph
  // space.
  GxPoint Dispatch(const PsCharacter& character, const GxMatrix& matrix);
  GxPoint Type1Glyph(const PsCharacter& character, const GxMatrix& matrix);
  GxPoint Type3Glyph(const PsCharacter& character, const GxMatrix& matrix);
  GxPoint NamedTrueTypeGlyph(const PsCharacter& character, const GxMatrix& matrix);
  GxPoint TrueTypeGlyph(int index, const GxMatrix& matrix);
  GxPoint MaskGlyph(char32_t code, const GxMatrix& matrix);
  GxPoint DeviceGlyph(const PsCharacter& character, const GxMatrix& matrix);
  GxPoint CharStringProcedure(const PsObject& procedure, const PsObject& name,
                              const GxMatrix& matrix);
  GxPoint RunGlyphProcedure(const GxMatrix& matrix, FunctionRef<void()> run);
  GxPoint Outline(const PsGlyph& glyph, const GxMatrix& matrix);
  GxPoint Outline(const PlacedGlyph& placed, const GxMatrix& matrix);
  PsObject NameOf(const PsCharacter& character) const;

  PsiContext& ctx_;
  const PsFont& font_;
  GlyphAction action_ = GlyphAction::kPaint;
  GxMatrix glyph_matrix_;  // for a glyph at the device's origin
  bool from_driver_ = false;
  Ref<Type42> type42_;
  std::optional<GlyphPainter> painter_;
};

}  // namespace veltrip
