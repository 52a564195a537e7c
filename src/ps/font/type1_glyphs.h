// The glyphs of fonts that are made of Type 1 charstrings: Type 1 fonts and CIDFonts of type 0.
// Each charstring is interpreted once, and then found in the interpreter's cache.
#pragma once

#include <optional>

#include "ps/font/ps_font.h"

namespace veltrip {

// A glyph with the matrix that takes it into its font's glyph space.
struct PlacedGlyph {
  PsGlyph glyph;
  GxMatrix matrix;
};

PsGlyph PSFONT_Type1Outline(PsiContext& ctx, const PsFont& font, ByteView charstring);
// A CID that the font lacks gives the glyph of CID 0.
PlacedGlyph PSFONT_CIDGlyphOutline(PsiContext& ctx, const PsFont& font, uint32_t cid);

// The string that a GlyphDirectory, an array or a dictionary, holds for the index. Never raises.
std::optional<ByteView> PSFONT_CIDGlyphString(const PsObject& directory, uint32_t index);

}  // namespace veltrip
