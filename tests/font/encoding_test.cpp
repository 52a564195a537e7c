/*
 * Checks the tables and conversions that lead from character codes to glyph names and Unicode, and
 * back. The tests go from font and glyph names, through the built-in CharEnc encodings and the
 * reference lists in which their names are found, to the byte and unit maps. Expected values are
 * mostly written out; where they are not, a plain linear search or the map's own string conversion
 * serves as the reference.
 */
#include <gmock/gmock.h>

#include "font/byte_maps.h"
#include "font/glyph_list.h"
#include "font/std_font.h"
#include "font/unicode_blocks.h"
#include "font/unit_maps.h"

namespace veltrip {
namespace {

using enum EncodingNumber;
using namespace std::string_view_literals;

TEST(StdFont, NormalizesNames) {
  // A closing MT is dropped from Arial-BoldMT, but FooBMT and a bare MT stay whole.
  const std::pair<const char*, const char*> cases[] = {
      {"Arial,BoldItalic", "ArialBoldItalic"},
      {"Arial-BoldMT", "ArialBold"},
      {"TimesNewRomanPSMT", "TimesNewRoman"},
      {"TimesNewRomanPS-ItalicMT", "TimesNewRomanItalic"},
      {"Helvetica-Regular", "Helvetica"},
      {"FooBMT", "FooBMT"},
      {"MT", "MT"}};
  for (const auto& [name, normal] : cases) EXPECT_EQ(StdFont_NormalizeName(name), normal);
  EXPECT_EQ(StdFont_NormalizeNameSep("Times-BoldIt", " "), "Times Bold Italic");
  EXPECT_EQ(StdFont_Find("/Times New Roman")->name, "Times-Roman");
  EXPECT_FALSE(StdFont_Find("Helvetica-Narrow") || StdFont_Find(""));
}

TEST(GlyphList, MapsNamesAndCharacters) {
  // A suffix after the dot is ignored. This lookup knows U20AC but gives 0 for uni20AC, which
  // GlyphNameToCharacter does read.
  const std::pair<const char*, char16_t> cases[] = {
      {"A", u'A'},    {"A.sc", u'A'}, {".notdef", 0},       {"U20AC", u'€'},
      {"uni20AC", 0}, {"a1", 0x2701}, {"zukatakana", u'ズ'}};
  for (const auto& [name, value] : cases)
    EXPECT_EQ(StdFont_GlyphNameToUnicode(name), value) << name;
  EXPECT_EQ(GlyphNameToCharacter("uni20AC.alt"), u'€');
  EXPECT_EQ(StdFont_UnicodeToGlyphName(u' '), "space");
  EXPECT_EQ(StdFont_UnicodeToGlyphName(0x2206), "Delta");
  EXPECT_EQ(StdFont_LigatureCode(u"ffl"), 0xFB04);
  EXPECT_EQ(StdFont_UnicodeBlock(0xFFFF), UnicodeBlock::kNotACharacter);
  EXPECT_EQ(StdFont_UnicodeBlock(0x750), std::nullopt);
}

TEST(CharEnc, BuiltInEncodingsHaveThePublishedGlyphs) {
  // Each row has an encoding, its number of named codes, and one code with its glyph. kWinAnsi
  // names all 256 codes, while kWinAnsiMS leaves 38 unnamed.
  const std::tuple<EncodingNumber, int, int, const char*> cases[] = {
      {kStandard, 149, 39, "quoteright"},  {kMacRoman, 208, 219, "currency"},
      {kWinAnsi, 256, 129, "bullet"},      {kWinAnsiMS, 218, 128, "Euro"},
      {kPdfDoc, 229, 158, "zcaron"},       {kIsoLatin1, 205, 159, "caron"},
      {kMacExpert, 165, 251, "Ringsmall"}, {kSymbol, 189, 160, "Euro"},
      {kZapfDingbats, 202, 254, "a191"}};
  for (const auto& [number, count, code, name] : cases) {
    const Ref<CharEnc> encoding = CharEnc::New(number);
    EXPECT_EQ(encoding->GetNamedCount(), count) << name;
    EXPECT_EQ(encoding->GetGlyphNames()[code], name);
    EXPECT_EQ(CharEnc::NumberFromName(CharEnc::NameOfNumber(number)), number);
  }
  EXPECT_EQ(FullStandardEncoding().size(), 422u);
  // Base codes are places in the list of 422 names, not character codes: 39 in kPdfDoc leads to
  // quotesingle, though kStandard has quoteright at its own 39.
  EXPECT_EQ(FullStandardEncoding()[CharEnc::New(kPdfDoc)->GetBaseCodes()[39]], "quotesingle");
}

// Each name finds the first glyph of that name in the reference list, or else its substitute's.
TEST(CharEnc, FindsReferenceGlyphsByName) {
  const auto first_of = [](std::span<const std::string_view> list, std::string_view name) {
    // A name that is missing yields the size of the list, which is no valid place, so the
    // comparison fails.
    return static_cast<uint16_t>(std::ranges::find(list, name) - list.begin());
  };
  for (int value = static_cast<int>(kStandard); value <= static_cast<int>(kZapfDingbats); ++value) {
    const auto number = static_cast<EncodingNumber>(value);
    const GlyphNames& names = BuiltInEncoding::Get(number).glyph_names;
    // Relies on the order of EncodingNumber: from kMacExpert on, an encoding is its own reference
    // list, and those before it share the full standard one.
    const std::span<const std::string_view> list =
        number >= kMacExpert ? std::span<const std::string_view>(names) : FullStandardEncoding();
    for (const std::string_view name : names) {
      if (name.empty()) continue;
      const auto glyph = FindReferenceGlyph(number, name);
      ASSERT_TRUE(glyph) << name;
      EXPECT_EQ(glyph->position, first_of(list, name)) << name;
    }
    EXPECT_FALSE(FindReferenceGlyph(number, "nonsense") || FindReferenceGlyph(number, ""));
  }
  EXPECT_EQ(FindReferenceGlyph(kSymbol, "hyphen")->position,
            first_of(BuiltInEncoding::Get(kSymbol).glyph_names, "minus"));
  const std::pair<const char*, int> mac_codes[] = {{"space", ' '}, {"A", 'A'},      {"Zcaron", 'Z'},
                                                   {"minus", '-'}, {"nonsense", 0}, {"", 0}};
  for (const auto& [name, code] : mac_codes) EXPECT_EQ(StdFont_MacRomanCode(name), code) << name;
  EXPECT_THAT(StdFont_GlyphAlternates("emdash"), testing::ElementsAre("minus", "endash", "hyphen"));
  EXPECT_TRUE(StdFont_GlyphAlternates("Zcaro").empty() && StdFont_GlyphAlternates("zz").empty());
}

TEST(CharEnc, TracksRenamedGlyphs) {
  const Ref<CharEnc> encoding = CharEnc::New(kWinAnsi);
  EXPECT_EQ(encoding->SetGlyph(1, "uni0416"), u'Ж');
  // The count is -1 while the renamed glyph has a Unicode value; the unknown name set next makes
  // it 1.
  EXPECT_EQ(encoding->CountUnmapped(), -1);
  EXPECT_EQ(encoding->SetGlyph('A', "nonsense"), CharEnc::kNoUnicode);
  EXPECT_EQ(encoding->GetBaseCodes()['A'], ' ');
  EXPECT_EQ(encoding->CountUnmapped(), 1);
  EXPECT_EQ(encoding->CodeOfGlyph("A"), std::nullopt);
  EXPECT_EQ(encoding->CodeOfGlyph("space"), 32);
  EXPECT_EQ(encoding->CodeOfGlyph("spac"), std::nullopt);
  // Begin and end come from two calls, so CodesOfGlyph must return a view of one stored list and
  // not a fresh copy.
  EXPECT_THAT(
      std::vector(encoding->CodesOfGlyph("space").begin(), encoding->CodesOfGlyph("space").end()),
      testing::ElementsAre(32, 160));
}

TEST(CharEnc, ReadsCodedNames) {
  // Digits after g are decimal, so g65 is A. Once a name in the list holds a hex digit, like g1F,
  // g65 is read as hex 65, which is e.
  EXPECT_EQ(CharEnc::NewFromNames({"g65"})->GetGlyphNames()[0], "A");
  EXPECT_EQ(CharEnc::NewFromNames({"g65", "g1F"})->GetGlyphNames()[0], "e");
  EXPECT_EQ(CharEnc::GuessEncoding(*CharEnc::NewFromNames({"alpha", "beta", "A"})), kSymbol);
}

TEST(ByteMaps, ConvertBetweenEncodingsAndUnits) {
  const Ref<CharEnc> windows = CharEnc::New(kWinAnsi);
  // AE is the fi ligature in kStandard; Windows lacks it, so two letters come out. The quote is
  // quoteright, 92 in Windows, and E8, Lslash, has no counterpart and becomes a space.
  EXPECT_EQ(CharEncMap::New(*CharEnc::New(kStandard), *windows)->ConvertToBytes("\xAE'\xE8"),
            "fi\x92 ");
  // Units are read high byte first: 2022 is the bullet, found at 7F, and 0416 is unknown and
  // becomes a space. The expected literal is split so that A is not taken for another hex digit.
  EXPECT_EQ(FromUniMap::New(*windows, UnitOrder::kProper)->ConvertToBytes("\x20\x22\0A\x04\x16"sv),
            "\x7F"
            "A ");
  // Low byte first here: 0020 gives A0, the later of the two space codes, and 0416 gives 0.
  EXPECT_EQ(ToNarrow::New(windows->GetUnicodeTable())->ConvertToBytes(" \0\x16\x04"sv), "\xA0\0"sv);
  EXPECT_EQ(UnwidenProperAndMap::New(UniMap::New(windows))
                ->ConvertToUnits("\0\x80"sv, UnitOrder::kNative),
            u"€");
  const Ref<CharGlyphMap> glyphs = CharGlyphMap::New({".notdef", "i", "f", "space"});
  glyphs->SetEncoding(*CharEnc::New(kStandard));
  // The font has no fi, so AE becomes f and i, glyphs 2 and 1; x is missing and becomes the space,
  // glyph 3.
  EXPECT_THAT(glyphs->Convert("\xAEx"), testing::ElementsAre(2, 1, 3));
}

TEST(UnitMaps, ConvertUnicodeForms) {
  // C3 41 gives one question mark for both bytes. The overlong C0 80 is taken as a zero, and an
  // encoded surrogate becomes a question mark without counting as malformed.
  const std::tuple<std::string_view, std::u16string_view, bool> cases[] = {
      {"\xE2\x82\xAC", u"€", false},
      {"\xF0\x9F\x98\x80", u"?", true},
      {"\xC3\x41", u"?", true},
      {"\xC0\x80", u"\0"sv, false},
      {"\xED\xA0\x80", u"?", false}};
  for (const auto& [text, units, malformed] : cases) {
    EXPECT_EQ(CharMap_Utf8ToUtf16(text).units, units);
    EXPECT_EQ(CharMap_Utf8ToUtf16(text).malformed, malformed);
  }
  EXPECT_EQ(CharMap_Utf16ToUtf8(u"😀\xDE00"), "😀\xED\xB8\x80");
  EXPECT_EQ(Utf32Map::New(true)->ConvertToUnits("\0\1\xF6\0"sv, UnitOrder::kNative), u"😀");
  EXPECT_EQ(Utf32Map::New(false)->ConvertToUnits("\0\1\xF6\0"sv, UnitOrder::kNative), u" ");
}

// Its one unit is the first of all that it converts, or 0 when the code is cut off.
TEST(UnitMaps, ACidMapTakesTheFirstUnitAsItIs) {
  const Ref<CleanCidMap> map = CleanCidMap::New();
  // The codes are empty, cut off, whole, and whole with a byte to spare.
  for (const std::string_view code : {""sv, "\x12"sv, "\x12\x34"sv, "\x12\x34\x56"sv}) {
    for (const UnitOrder order : {UnitOrder::kProper, UnitOrder::kNative}) {
      const std::u16string units = map->ConvertToUnits(code, order);
      EXPECT_EQ(map->ConvertToUnit(code, order), units.empty() ? 0 : units.front()) << code.size();
    }
  }
}

}  // namespace
}  // namespace veltrip
