/*
 * Cuts a string into glyphs, finds the text each one stands for, and packs placed glyphs into a
 * run for a device. Split comes first, then Describe, then MakeRun; the caller sets pens and
 * extents through Glyphs() before the last step. The glyphs' text is a view into text_, and a run
 * points into the layout's own buffers, so the next string overwrites both. ShapeCode needs only
 * what Split has filled in.
 */
#include "graphics/text_layout.h"

#include <algorithm>
#include <cstdlib>

#include "font/glyph_list.h"
#include "font/wide_cmap.h"
#include "runtime/settings.h"

namespace veltrip {
namespace {

// U+FFFF is a Unicode noncharacter, so it can't be mistaken for real text.
constexpr char16_t kUnmapped = 0xFFFF;

bool IsPrivateUse(char16_t unit) { return unit >= 0xE000 && unit <= 0xF8FF; }

bool IsPictorial(EncodingNumber encoding) {
  return encoding == EncodingNumber::kSymbol || encoding == EncodingNumber::kZapfDingbats;
}

// Text that says nothing about a glyph is kept from a device as long as the font can draw it.
bool FitsDevice(const Fnt& font, std::u16string_view text) {
  // A font without shapes can't draw the glyph itself, so its text is accepted whatever it says.
  if (!font.HasGlyphShapes()) return true;
  const EncodingNumber encoding = font.GetEncodingNumber();
  // Private-use characters have no common meaning, so they count against a glyph unless the font's
  // encoding or charset leads one to expect them.
  const bool expects_private_use = IsPictorial(encoding) || encoding == EncodingNumber::kNone ||
                                   font.GetCharset() == charset::kPrivateUse;
  return std::ranges::none_of(text, [&](char16_t unit) {
    return unit == kUnmapped || (IsPrivateUse(unit) && !expects_private_use);
  });
}

char16_t MapUnit(const CharMap& map, char16_t unit) {
  return map.ConvertToUnit(UnitsToBytes({&unit, 1}, UnitOrder::kNative), UnitOrder::kNative);
}

}  // namespace

TextLayout::TextLayout() : unicode_dingbats_(ini_GetBool("UnicodeDingbats", false)) {}

std::string_view TextLayout::Split(Fnt& font, std::string_view string) {
  // Without a widener each byte is one code.
  const CharMap* widener = font.GetCharset() != charset::kNone ? font.GetCodeWidener() : nullptr;
  glyphs_.clear();
  for (size_t taken = 0; !string.empty();) {
    const size_t length = widener ? widener->CodeLength(string) : 1;
    // A code cut off by the end of the string is dropped, and the empty answer ends the caller's
    // work. With two-byte codes, five bytes give two glyphs and the fifth byte is lost.
    if (length > string.size()) return {};
    taken += length;
    // The code that would pass the limit is still in `string` here, so it opens the next run.
    // Three-byte codes stop at 341 glyphs, or 1023 bytes.
    if (taken > kMaxRunBytes) break;
    const std::string_view bytes = string.substr(0, length);
    const uint16_t code = widener ? widener->ConvertToUnit(bytes, UnitOrder::kProper)
                                  : static_cast<uint8_t>(bytes[0]);
    // The glyph keeps a view of the caller's string, which therefore has to outlive it.
    glyphs_.push_back({.bytes = bytes, .code = code});
    string.remove_prefix(length);
  }
  return string;
}

// The font's ToUnicode map takes precedence, and the wide map is consulted only if there is none.
std::u16string_view TextLayout::UnicodeOf(Fnt& font, const Glyph& glyph) {
  converted_.clear();
  if (const CharMap* map = font.GetToUnicodeMap()) {
    map->Convert(glyph.bytes, converted_);
  } else if (const CharMap* wide_map = font.GetWideToUnicodeMap()) {
    const char16_t code = glyph.code;
    wide_map->Convert(UnitsToBytes({&code, 1}, UnitOrder::kProper), converted_);
  }
  units_.clear();
  for (std::string_view rest = converted_; rest.size() >= kUnitSize;
       rest.remove_prefix(kUnitSize)) {
    units_.push_back(ReadUnit(rest, UnitOrder::kNative));
  }
  // The code itself stands in when no map gives text. The result is thus never empty, which
  // text.front() and the search for the largest unit rely on.
  if (units_.empty()) units_.push_back(glyph.code);
  return units_;
}

// The map from Unicode to what a device's fonts, and the substitute fonts, are indexed by.
CharMap* TextLayout::DeviceMapFor(const Fnt& font) {
  // Null tells the callers to leave characters as they are.
  if (std::abs(font.GetCharset()) > charset::kLastWindowsSet) return nullptr;
  const auto loaded = [](Ref<CharMap>& map, Ref<WideCMap> (*load)()) {
    if (!map) map = load();
    return map.get();
  };
  switch (font.GetEncodingNumber()) {
    case EncodingNumber::kSymbol:
      return loaded(symbol_map_, WideCMap::SymbolUtf16);
    case EncodingNumber::kZapfDingbats:
      return unicode_dingbats_ ? nullptr : loaded(dingbats_map_, WideCMap::ZapfDingbatsUtf16);
    default:
      return loaded(override_map_, WideCMap::OverrideUtf16);
  }
}

// A substitute for a composite font has other glyph numbers, so it is asked by character.
int TextLayout::CompositeShapeCode(Fnt& font, const Glyph& glyph) {
  constexpr int kSubstituted = -1;
  // Only a substituted font is asked by character; otherwise the code already selects the shape.
  if (font.GetCharset() == charset::kNone || font.GetFontId() != kSubstituted) return glyph.code;
  const std::u16string_view text = UnicodeOf(font, glyph);
  // Several characters, such as f and i, are first tried as one ligature. If there is none, only
  // the first of them is drawn.
  const char16_t ligature = text.size() > 1 ? StdFont_LigatureCode(text) : 0;
  const char16_t character = ligature != 0 ? ligature : text.front();
  const CharMap* map = DeviceMapFor(font);
  return map ? MapUnit(*map, character) : character;
}

void TextLayout::Describe(Fnt& font, std::u16string_view actual_text) {
  const bool unicode = font.GetCharset() != charset::kNone;
  const CharMap* dingbats = unicode ? nullptr : font.GetDingbatsCodeMap();
  text_.clear();
  // Views can't be taken while text_ grows, since its storage may move, so only lengths are noted
  // in the first pass.
  std::vector<size_t> lengths;
  for (const Glyph& glyph : glyphs_) {
    const size_t before = text_.size();
    if (unicode) {
      text_ += UnicodeOf(font, glyph);
    } else {
      const std::string code = dingbats ? dingbats->ConvertToBytes(glyph.bytes) : std::string();
      text_ +=
          static_cast<char16_t>(code.empty() ? glyph.code : static_cast<uint8_t>(code.front()));
    }
    lengths.push_back(text_.size() - before);
  }
  // The noted lengths still cut the replacement correctly only because the number of units is the
  // same.
  if (unicode && actual_text.size() == text_.size()) text_ = actual_text;

  std::u16string_view rest = text_;
  // Lengths of 1, 2 and 1 give views that start at units 0, 1 and 3. The increment drops the glyph
  // just cut before moving on.
  for (size_t i = 0; i < glyphs_.size(); rest.remove_prefix(lengths[i++])) {
    glyphs_[i].text = rest.substr(0, lengths[i]);
    glyphs_[i].fits_device = !unicode || FitsDevice(font, glyphs_[i].text);
  }
  // This has to come after the fitness test above, which looks at Unicode rather than device
  // codes.
  if (unicode) MapForDevice(font);
}

void TextLayout::MapForDevice(Fnt& font) {
  const CharMap* map = DeviceMapFor(font);
  if (!map) return;
  // Units are replaced one for one in place, so the glyphs' views stay valid and now show the
  // device's codes.
  for (char16_t& unit : text_) unit = MapUnit(*map, unit);
  if (!IsPictorial(font.GetEncodingNumber())) return;
  // A device's Symbol and ZapfDingbats fonts have one-byte codes.
  for (Glyph& glyph : glyphs_) {
    if (std::ranges::max(glyph.text) > UINT8_MAX) glyph.fits_device = false;
  }
}

// `glyphs` must not be empty and has to be a contiguous part of Glyphs(), because the run's text
// is taken as one stretch from the first glyph on.
TextRun TextLayout::MakeRun(const Fnt& font, std::span<const Glyph> glyphs) {
  unit_codes_.clear();
  unit_extents_.clear();
  for (const Glyph& glyph : glyphs) {
    // The units of one glyph share its advance evenly.
    const size_t units = glyph.text.size();
    // With three units, a pen at 0 and an end at 9, the first two units end at 3 and 6, and the
    // last takes the glyph's own extent.
    for (size_t i = 1; i < units; ++i) {
      const GxPoint end = Lerp(glyph.pen, glyph.extent.end, static_cast<double>(i) / units);
      unit_extents_.push_back({end, end});
    }
    unit_extents_.push_back(glyph.extent);
    // The code is repeated for each unit so that text, codes and extents can be read by the same
    // index.
    unit_codes_.insert(unit_codes_.end(), units, glyph.code);
  }
  return {.text = {glyphs.front().text.data(), unit_codes_.size()},
          .unicode = font.GetCharset() != charset::kNone,
          .codes = unit_codes_,
          .origin = glyphs.front().pen,
          .extents = unit_extents_};
}

}  // namespace veltrip
