// Text regions (T.88 6.4): symbols placed along strips, each as it is or refined.
#pragma once

#include "jbig2/jb2_segment.h"
#include "jbig2/jb2_symbol_coder.h"

namespace veltrip {

// The defaults are those of a symbol that a dictionary puts together from others.
struct Jb2TextLayout {
  int64_t instances = 0;
  bool refines = true;
  int strip_bits = 0;
  bool from_top = true;  // the corner of a symbol that its position names
  bool from_right = false;
  bool transposed = false;  // strips run down, not across
  Jb2Operator op = Jb2Operator::kOr;
  int spacing = 0;
};

void Jb2_DecodeText(Jb2SymbolCoder& coder, const Jb2TextLayout& layout, const Jb2Symbols& symbols,
                    Jb2Bitmap& bitmap, Jb2Budget& budget);

// The symbol that the next number names; a range error when there is none.
const Jb2Bitmap& Jb2_ReadSymbol(Jb2SymbolCoder& coder, const Jb2Symbols& symbols);

// The data of a text region segment after the region's header.
Jb2Bitmap Jb2_TextRegion(Jb2SegmentInput& input, Jb2Size size);

}  // namespace veltrip
