// Composite fonts: decodes a string into characters of the base fonts beneath, by any of the
// mapping types from 2 to 9 and through nested composite fonts.
#pragma once

#include <string>
#include <vector>

#include "ps/font/ps_font.h"

namespace veltrip {

// Consecutive characters of one descendant, whose matrix includes those of the fonts above it.
struct CompositeRun {
  PsFont font;
  std::u32string codes;
};

// Raises invalidfont for a broken font, and rangecheck when the text ends inside a character.
std::vector<CompositeRun> PSTYPE0_DecodeString(PsiContext& ctx, const PsFont& font, ByteView text);

// The double-byte encoding that the font's CMap stands for, as a driver is told of it; 0 for none.
int PSTYPE0_DbcsCode(PsDict& font);

}  // namespace veltrip
