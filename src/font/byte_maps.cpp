/*
 * Converts strings between single-byte codes, 16-bit units and glyph indexes. The maps that match
 * glyph names do so once, when their tables are filled, so that converting is a plain lookup for
 * each code. Each Convert with an output string adds to what the string already holds, which lets
 * a caller join several pieces. CharEncMap and CharGlyphMap share one scheme: a code has either a
 * position or, for a missing ligature, the letters to write instead.
 */
#include "font/byte_maps.h"

#include <algorithm>

#include "font/charset_guess.h"
#include "font/glyph_list.h"
#include "runtime/bytes.h"

namespace veltrip {
namespace {

constexpr uint8_t kSpaceCode = ' ';

// Where a named glyph lies in a list, or else the letters to spell it with.
struct Placement {
  std::optional<int> position;
  std::string_view expansion;
};

Placement Place(const GlyphNameIndex& index, std::string_view name) {
  // The expansion stays empty when the glyph is found, and the Convert methods rely on that to
  // choose between the two.
  if (const auto position = index.CodeOfNameOrAlternate(name)) return {position, {}};
  return {std::nullopt, StdFont_LigatureText(name)};
}

}  // namespace

CharEncMap::CharEncMap(const GlyphNames& source, const CharEnc& target) {
  const GlyphNameIndex index(target.GetGlyphNames());
  for (int code = 0; code < kEncodingSize; ++code) {
    const Placement placement = Place(index, source[code]);
    codes_[code] = placement.position.value_or(kSpaceCode);
    expansions_[code] = placement.expansion;
    // A code that lands on the space does not count, whether it is a real space, a missing glyph
    // or a spelled-out ligature. Two encodings that share only the space therefore have a count of
    // 0, and NewFromNames returns null.
    mapped_count_ += codes_[code] != kSpaceCode;
  }
}

Ref<CharEncMap> CharEncMap::New(const CharEnc& source, const CharEnc& target) {
  return NewFromNames(source.GetGlyphNames(), target);
}

Ref<CharEncMap> CharEncMap::NewFromNames(const GlyphNames& source, const CharEnc& target) {
  Ref<CharEncMap> map = Make<CharEncMap>(source, target);
  return map->mapped_count_ != 0 ? map : nullptr;
}

void CharEncMap::Convert(std::string_view input, std::string& output) const {
  for (const uint8_t code : AsBytes(input)) {
    if (expansions_[code].empty()) {
      output.push_back(static_cast<char>(codes_[code]));
    } else {
      output += expansions_[code];
    }
  }
}

std::array<uint8_t, kEncodingSize> CharEncMap::ReverseTable() const {
  std::array<uint8_t, kEncodingSize> sources{};
  // Runs downwards so that the lowest source code is written last and stays. If 70 and 200 both
  // map to 65, entry 65 is first 200 and then 70.
  for (int code = kEncodingSize - 1; code >= 0; --code) sources[codes_[code]] = code;
  return sources;
}

void UniMap::Convert(std::string_view input, std::string& output) const {
  // The table is read from the encoding at each call, so a later SetGlyph shows in the result.
  // FromUniMap keeps a copy instead.
  const CodeTable& unicode = encoding_->GetUnicodeTable();
  for (const uint8_t code : AsBytes(input)) AppendUnit(output, unicode[code], UnitOrder::kNative);
}

FromUniMap::FromUniMap(const CodeTable& unicode, UnitOrder input_order)
    : unicode_(unicode), input_order_(input_order) {}

Ref<FromUniMap> FromUniMap::New(const CharEnc& encoding, UnitOrder input_order) {
  return Make<FromUniMap>(encoding.GetUnicodeTable(), input_order);
}

void FromUniMap::Convert(std::string_view input, std::string& output) const {
  for (const char16_t unit : BytesToUnits(input, input_order_)) {
    const auto found = std::ranges::find(unicode_, unit);
    output.push_back(found != unicode_.end() ? found - unicode_.begin() : kSpaceCode);
  }
}

void ToNarrow::Convert(std::string_view input, std::string& output) const {
  for (const char16_t unit : BytesToUnits(input, UnitOrder::kNative)) {
    // Searches from the end, so the highest code wins. For a match at code 65, rend() - found is
    // 66, and taking off 1 gives the code back. Unit 0 is kept out because unassigned entries are
    // also 0 and would match.
    const auto found = std::find(unicode_.rbegin(), unicode_.rend(), unit);
    output.push_back(unit != 0 && found != unicode_.rend() ? unicode_.rend() - found - 1 : 0);
  }
}

ToWide::ToWide(const CodeTable* table) {
  if (table) {
    MergeTable(*table);
  } else {
    table_.fill(kUnset);
  }
}

void ToWide::MergeTable(const CodeTable& table) {
  for (int code = 0; code < kEncodingSize; ++code) {
    // Skipped entries leave the present value alone, so a merge can add or replace characters but
    // not remove them.
    if (table[code] != 0 && table[code] != kUnset) table_[code] = table[code];
  }
}

void ToWide::Convert(std::string_view input, std::string& output) const {
  for (const uint8_t code : AsBytes(input)) {
    const std::u16string units = multi_unit_map_ ? multi_unit_map_->LookupMultiUnit(code) : u"";
    // A multi-unit entry takes the place of the table entry. Without one, units is empty and the
    // loop below adds nothing.
    if (units.empty()) AppendUnit(output, table_[code], UnitOrder::kNative);
    for (const char16_t unit : units) AppendUnit(output, unit, UnitOrder::kNative);
  }
}

int ToWide::GetCharset() const {
  std::u16string characters(table_.begin(), table_.end());
  std::erase(characters, 0);
  return GuessCharset(characters);
}

void ToWide::ApplyMultiUnitEntries(const WideCMap& map) {
  for (int code = 0; code < kEncodingSize; ++code) {
    if (const std::u16string units = map.LookupMultiUnit(code); !units.empty())
      table_[code] = units.front();
  }
}

void WidenMap::Convert(std::string_view input, std::string& output) const {
  for (const uint8_t code : AsBytes(input)) AppendUnit(output, code, UnitOrder::kNative);
}

void WidenProper::Convert(std::string_view input, std::string& output) const {
  for (const uint8_t code : AsBytes(input)) AppendUnit(output, code, UnitOrder::kProper);
}

Ref<UnwidenProperAndMap> UnwidenProperAndMap::New(Ref<CharMap> map) {
  return Make<UnwidenProperAndMap>(std::move(map));
}

void UnwidenProperAndMap::Convert(std::string_view input, std::string& output) const {
  std::string codes;
  // The low byte comes second in a proper unit, so the bytes 00 41 00 42 give 41 42. An odd byte
  // at the end is dropped.
  for (size_t low = 1; low < input.size(); low += kUnitSize) codes.push_back(input[low]);
  map_->Convert(codes, output);
}

CharGlyphMap::CharGlyphMap(std::vector<std::string> glyph_names)
    : glyph_names_(std::move(glyph_names)) {}

Ref<CharGlyphMap> CharGlyphMap::New(std::vector<std::string> glyph_names) {
  return Make<CharGlyphMap>(std::move(glyph_names));
}

void CharGlyphMap::SetGlyphName(size_t index, std::string_view name) {
  RT_ASSERT(index < glyph_names_.size());
  // The glyph table is not rebuilt here. A new name takes effect at the next SetCodeNames or
  // SetEncoding.
  glyph_names_[index] = name;
}

void CharGlyphMap::SetCodeNames(const GlyphNames& names) {
  const std::vector<std::string_view> glyphs(glyph_names_.begin(), glyph_names_.end());
  const GlyphNameIndex index(glyphs);
  // Stands in for glyphs that the font lacks. If no glyph is called "space", index 32 is used.
  const int space = index.CodeOfName("space").value_or(kSpaceCode);
  for (int code = 0; code < kEncodingSize; ++code) {
    const Placement placement = Place(index, names[code]);
    glyphs_[code] = placement.position.value_or(space);
    expansions_[code] = placement.expansion;
  }
}

std::vector<uint16_t> CharGlyphMap::Convert(std::string_view codes) const {
  std::vector<uint16_t> glyphs;
  for (const uint8_t code : AsBytes(codes)) {
    if (expansions_[code].empty()) glyphs.push_back(glyphs_[code]);
    // The letters go through the same table as ordinary codes, so "fi" gives the glyphs that the
    // encoding has at the codes of "f" and "i".
    for (const uint8_t letter : AsBytes(expansions_[code])) glyphs.push_back(glyphs_[letter]);
  }
  return glyphs;
}

}  // namespace veltrip
