// The searchable form of a CMap dictionary. `endcmap` compiles it from the ranges that the CIDInit
// procedures have collected, and defines it under CodeMap.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ps/core/context.h"

namespace veltrip {

struct PsCodeMatch {
  size_t length = 0;  // of the code, in bytes
  int32_t font_index = 0;
  std::optional<uint32_t> value;  // none when the code maps to a glyph name, which is not shown
};

// The native routine behind `endcmap`, which has the CMap on top of the dictionary stack.
void PSTYPE0_CompileCMap(PsiContext& ctx);

// Looks the code at the start of `bytes` up in the CMap and in those it uses.
// Raises invalidfont for a CMap that was not compiled.
std::optional<PsCodeMatch> PSTYPE0_LookupCode(const PsDict& cmap, std::string_view bytes);

}  // namespace veltrip
