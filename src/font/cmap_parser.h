// Reads CMap resources and the ToUnicode streams of PDF fonts. They are PostScript programs, but
// so regular that a small parser does without an interpreter.
#pragma once

#include <string_view>

#include "font/code_map.h"

namespace veltrip {

enum class CMapMode {
  kCodeToCid,
  kToUnicodeWide,   // for a font with multi-byte codes
  kToUnicodeBytes,  // for a font with single-byte codes
};

// Reads to "endcmap" or to the end of the text. The block is not sealed, because its parent may
// still be needed. Raises SyntaxError or RangeCheck for what cannot be read.
CodeMapBlock CMap_Parse(std::string_view text, CMapMode mode);

}  // namespace veltrip
