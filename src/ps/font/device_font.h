// Fonts that a driver has, or is given: asking for them, selecting them, and the encodings in which
// their text is sent. None of this runs for a driver that takes only shapes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "font/char_map.h"
#include "ps/font/ps_font.h"

namespace veltrip {

// How the text of a font reaches the driver.
struct DeviceEncoding {
  static constexpr int kUnicode = 1;

  char16_t UnitOf(char32_t character) const {
    return code == kUnicode && character < unicode.size() ? unicode[character] : character;
  }

  // 0 for bytes, kUnicode for units from the table, else a double-byte character set, which is
  // negative for vertical writing.
  int code = 0;
  Ref<CharMap> converter;  // for a double-byte set: bytes to native units
  CodeTable unicode{};
};

// What a request to set a font said, so that the same one is not sent twice.
struct DriverFontRequest {
  int32_t unique_id = 0;
  const PsDict* font = nullptr;  // only for a font without an id
  GxMatrix matrix;
  std::vector<std::string> glyph_names;
  int32_t page = 0;  // the showpage count: each page sets its fonts anew

  friend bool operator==(const DriverFontRequest&, const DriverFontRequest&) = default;
};

// A driver's answer to a request to load a font.
struct LoadedFont {
  int32_t unique_id = 0;
  GxMatrix matrix;
};

DvSymbolSet PSFONT_SymbolSet(std::string_view font_name);
DvSymbolSet PSFONT_SymbolSet(const PsDict& font);

inline bool PSFONT_ConcernsDriver(const PsiContext& ctx, const PsFont& font) {
  return font.home != FontHome::kInterpreter ||
         (ctx.device.caps.device_glyphs && !font.IsComposite());
}

// Makes it the driver's font and gives it its device encoding. A font that the driver refuses is
// replaced with one that the interpreter draws; invalidfont when there is none.
void PSFONT_SetInDriver(PsiContext& ctx, PsFont& font, int parent_dbcs_code = 0);
// The codes of a string, when the font's encoding or the driver does not take it byte by byte.
std::optional<std::u32string> PSFONT_DeviceCodes(PsiContext& ctx, const PsFont& font,
                                                 ByteView text);

// These check or load a font, and answer nothing when the driver refuses or takes no such fonts.
// One of the driver's own:
std::optional<LoadedFont> PSFONT_AskDriver(PsiContext& ctx, DvFontOperation operation,
                                           std::string_view name);
// One that the job has defined; loading marks it as embedded:
bool PSFONT_OfferToDriver(PsiContext& ctx, DvFontOperation operation, const PsObject& key,
                          PsDict& font);

}  // namespace veltrip
