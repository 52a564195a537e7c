// Cuts a shown string into the glyphs of a run, and says what each of them means as text.
// One layout serves run after run, so that showing text allocates nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/dv.h"

namespace veltrip {

struct Glyph {
  std::string_view bytes;  // its code in the string
  uint16_t code = 0;       // after the font's widener
  double width = 0;        // in text space
  GxPoint pen;             // these are in device space
  GxPoint origin;          // differs from the pen in vertical writing
  CharExtent extent;
  // Filled by TextLayout::Describe.
  std::u16string_view text;
  bool fits_device = true;  // whether a device could make sense of that text

  bool IsSpace() const { return bytes == " "; }
};

class TextLayout {
 public:
  // Longer strings are shown as several runs.
  static constexpr size_t kMaxRunBytes = 1024;

  TextLayout();

  // Takes one run of whole codes from the front of the string, and answers the rest.
  std::string_view Split(Fnt& font, std::string_view string);
  std::span<Glyph> Glyphs() { return glyphs_; }

  // Finds the text of each glyph. `actual_text` replaces it if it has as many units.
  void Describe(Fnt& font, std::u16string_view actual_text);
  // Described and placed glyphs as a device takes them; valid until the next call.
  TextRun MakeRun(const Fnt& font, std::span<const Glyph> glyphs);

  // What to ask the font for in order to get the glyph's shape.
  int ShapeCode(Fnt& font, const Glyph& glyph) {
    return font.GetKind() == FontKind::kComposite ? CompositeShapeCode(font, glyph) : glyph.code;
  }

 private:
  int CompositeShapeCode(Fnt& font, const Glyph& glyph);
  // Valid until the next call.
  std::u16string_view UnicodeOf(Fnt& font, const Glyph& glyph);
  CharMap* DeviceMapFor(const Fnt& font);
  void MapForDevice(Fnt& font);

  bool unicode_dingbats_ = false;
  std::vector<Glyph> glyphs_;
  std::u16string text_;
  std::vector<uint16_t> unit_codes_;
  std::vector<CharExtent> unit_extents_;
  std::string converted_;
  std::u16string units_;
  // Loaded when first needed.
  Ref<CharMap> override_map_;
  Ref<CharMap> symbol_map_;
  Ref<CharMap> dingbats_map_;
};

}  // namespace veltrip
