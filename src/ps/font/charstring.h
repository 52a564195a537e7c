// Interprets Type 1 charstrings into outlines. Hints are read and dropped, and flex is always
// drawn as its two curves.
#pragma once

#include "ps/font/fonts.h"

namespace veltrip {

// What a charstring may refer to.
struct CharStringFont {
  PsObject font;  // a Type 1 font, or an element of a CIDFont's FDArray
  PsDict* private_dict = nullptr;
  PsDict* char_strings = nullptr;  // for the parts of accented glyphs
  ByteView glyph_data;             // of a CIDFont, where its subroutines lie
};

// Raises invalidfont for a broken charstring, and limitcheck for one that does too much work.
PsGlyph PSFONT_RunCharString(PsiContext& ctx, const CharStringFont& font, ByteView charstring);

// The number in `size` bytes, the highest first, at `offset`; invalidfont outside the data.
uint32_t PSFONT_ReadIndexField(ByteView data, int64_t offset, int size);
// The bytes from `start` up to `end`; invalidfont outside the data.
ByteView PSFONT_DataRange(ByteView data, uint32_t start, uint32_t end);

}  // namespace veltrip
