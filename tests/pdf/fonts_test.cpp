/*
 * Builds one-page documents around font dictionaries and checks the substitute, widths, encoding,
 * Unicode map, charset or error that loading the font gives. The fixture writes a dictionary into
 * a document as object 4, loads the font from there and keeps the document, and the composite
 * helper wraps a descendant dictionary and goes the same way. The last test stands apart: it loads
 * the substitution table from global settings, so the settings have to come first and both have to
 * be undone at the end.
 */
#include "document_test_support.h"
#include "pdf/content/pdf_res.h"
#include "pdf/font/fnt_pt1.h"
#include "pdf/font/font_substitution.h"
#include "stream/search_path.h"
#include "support/tiny_fonts.h"

namespace veltrip {
namespace {

class Fonts : public testing::Test {
 protected:
  // The font is object 4, and `more` follow.
  Ref<Fnt> FontOf(const std::string& entries, std::vector<std::string> more = {}) {
    // The dictionary goes to the front so that the caller's first extra object becomes number 5,
    // which entries such as /ToUnicode 5 0 R rely on.
    more.insert(more.begin(), "<<" + entries + ">>");
    docs_.push_back(DocOf(PdfOnePageText("", more)));
    return PdfRes::FontFromDict(*docs_.back()->Get(4)->AsDictionary());
  }

  Ref<Fnt> Composite(const std::string& entries, const std::string& descendant,
                     std::vector<std::string> more = {}) {
    return FontOf("/Subtype /Type0 " + entries + " /DescendantFonts [<</BaseFont /Nowhere " +
                      descendant + ">>]",
                  std::move(more));
  }

  // The bfchar count is fixed at 1, so `mappings` has to be a single pair such as <41> <0416>,
  // with a source code of one byte.
  static std::string ToUnicode(std::string_view mappings) {
    return PdfStreamText("", Format("begincmap 1 begincodespacerange <00> <FF> endcodespacerange "
                                    "1 beginbfchar %s endbfchar endcmap",
                                    mappings));
  }

 private:
  // Documents stay here until the fixture is destroyed, so they outlive the fonts that a test
  // holds in local variables.
  std::vector<Ref<PdfDoc>> docs_;
};

TEST_F(Fonts, NamesGiveTheSubstitute) {
  // Six capitals and a plus sign are cut off as a subset tag, but the small b in AbCDEF keeps that
  // name whole. For an unknown family the descriptor decides: flags 66 are 64 for italic plus 2
  // for serif, and with weight 700 they give Times-BoldItalic.
  const std::pair<const char*, const char*> kCases[] = {
      {"/ABCDEF+Arial", "Arial Helvetica"},
      {"/AbCDEF+Arial", "AbCDEF+Arial Helvetica"},
      {"/Arial+1", "Arial Helvetica"},
      {"/Symbol,Bold /Encoding /WinAnsiEncoding", "Symbol,Bold Symbol"},
      {"(Monotype Sorts)", "Monotype Sorts ZapfDingbats"},
      {"/Other,Bold", "Other,Bold Helvetica-Bold"},
      {"/Other /FontDescriptor <</Flags 66 /FontWeight 700>>", "Other Times-BoldItalic"},
  };
  for (const auto& [name, expected] : kCases) {
    const Ref<Fnt> font = FontOf(Format("/Subtype /Type1 /BaseFont %s", name));
    EXPECT_EQ(Format("%s %s", font->GetName(), font->GetSubstituteName()), expected);
  }
}

TEST_F(Fonts, SimpleFontsFollowDifferencesAndWidths) {
  // Names count up from the last number, so W lands on code 1 and i on code 66. The codes -3 and
  // 300 lie outside a one-byte encoding and must not disturb the rest, and .notdef at 65 leaves
  // the width of A, 0.667.
  const Ref<Fnt> standard = FontOf(
      "/Subtype /Type1 /BaseFont /Helvetica "
      "/Encoding <</Differences [0 /BEL /W 65 /.notdef /i -3 /x 300 /y]>>");
  EXPECT_EQ(standard->GetEncoding()->GetGlyphNames()[1], "W");
  EXPECT_DOUBLE_EQ(standard->GetWidth(1), 0.944);
  EXPECT_DOUBLE_EQ(standard->GetWidth(65), 0.667);
  EXPECT_DOUBLE_EQ(standard->GetWidth(66), 0.222);

  // LastChar is far beyond the two widths given. Code 31 is before the range and takes
  // MissingWidth, 33 takes the second entry, and 34 is inside the range but past the list, where
  // 0.6 is expected instead of MissingWidth.
  const Ref<Fnt> listed = FontOf(
      "/Subtype /TrueType /BaseFont /X /FirstChar 32 /LastChar 2000000000 /Widths [100 200] "
      "/FontDescriptor <</MissingWidth 250>>");
  EXPECT_DOUBLE_EQ(listed->GetWidth(31), 0.25);
  EXPECT_DOUBLE_EQ(listed->GetWidth(33), 0.2);
  EXPECT_DOUBLE_EQ(listed->GetWidth(34), 0.6);
}

TEST_F(Fonts, ToUnicodeSaysWhatTextMeansButPicksNoGlyphs) {
  const std::string font = "/Subtype /Type1 /BaseFont /Helvetica /ToUnicode 5 0 R";
  const Ref<Fnt> mapped = FontOf(font, {ToUnicode("<41> <0416>")});
  // B has no entry in the map, so its text still comes from the encoding.
  EXPECT_EQ(mapped->GetToUnicodeMap()->ConvertToUnits("AB", UnitOrder::kNative), u"\u0416B");
  EXPECT_EQ(mapped->GetEncoding()->GetGlyphNames()['A'], "A");
  EXPECT_EQ(FontOf(font, {PdfStreamText("/Filter /Bad", "")})->GetToUnicodeMap(), nullptr);
}

TEST_F(Fonts, CompositeFontsTakeTheirCharsetFromTheCMapOrCollection) {
  const std::string japanese = "/CIDSystemInfo <</Ordering (Japan1)>>";
  // A negative charset marks vertical writing. The two bytes 03 4B are CID 843, which the Japan1
  // collection assigns to U+3042, so the text is known although the font has no /ToUnicode.
  const Ref<Fnt> vertical = Composite("/Encoding /Identity-V", japanese);
  EXPECT_EQ(vertical->GetCharset(), -charset::kShiftJis);
  EXPECT_EQ(vertical->GetToUnicodeMap()->ConvertToUnit("\x03\x4B", UnitOrder::kNative), u'\u3042');
  EXPECT_EQ(Composite("/Encoding /V", japanese)->GetCharset(), -charset::kShiftJis);
  EXPECT_EQ(
      Composite("/Encoding /Identity-H", "/CIDSystemInfo <</Ordering (Identity)>>")->GetCharset(),
      charset::kGlyphIndexes);
  // #2F in a name stands for a slash, so this asks for ../encoding/V. Identity is expected, not a
  // CMap reached through a path.
  EXPECT_EQ(Composite("/Encoding /..#2Fencoding#2FV", "")->GetCharset(), charset::kIdentity);
}

// Of the ranges that start at or before a CID, the last listed answers for it if it reaches it.
// Metrics read alike whether the CIDs that they cover are few or too many to index.
TEST_F(Fonts, CompositeFontsHaveMetricsForEveryCid) {
  // One round adds an entry at CID 60000, which stretches the covered span from about a thousand
  // CIDs to sixty thousand. The other widths must not change.
  for (const std::string far : {"", "60000 [250]"}) {
    const Ref<Fnt> font =
        Composite("/Encoding /Identity-V",
                  "/DW 0 /W [1000 [500 600.5] 10 20 300 70000 [1] -5 0 700 30 40 900 32 [5] " +
                      far + "] /W2 [10 [-900 100 800 -1 2 3]]");
    // CID 35 lies within 30 to 40, yet the entry that starts at 32 is nearer and covers just one
    // CID, so /DW applies and gives 0. CID -1 gets the default too, although the range -5 to 0
    // spans it.
    const std::pair<int, double> kWidths[] = {
        {0, 0.7}, {9, 0},         {20, 0.3}, {30, 0.9}, {32, 0.005},
        {35, 0},  {1001, 0.6005}, {1002, 0}, {-1, 0},   {60000, far.empty() ? 0 : 0.25}};
    for (const auto& [cid, width] : kWidths) {
      EXPECT_DOUBLE_EQ(font->GetWidthOfMapped(cid), width) << cid << " " << far;
    }
    const auto metrics = [&](int cid) {
      const VerticalMetrics found = font->GetVerticalMetrics(cid);
      return std::array{found.w1, found.vx, found.vy};
    };
    EXPECT_EQ(metrics(10), (std::array{-0.9, 0.1, 0.8}));
    // CID 12 is past the two triples of /W2, so it gets the defaults: an advance of -1, half its
    // width of 0.3 as vx, and 0.88 as vy.
    EXPECT_EQ(metrics(12), (std::array{-1.0, 0.15, 0.88}));
  }
}

// Where a simple font stands as the descendant, without widths of CIDs, its own widths serve the
// CIDs: its table, else those of its embedded program, else a standard font's through its encoding.
// The program's glyph 1 advances by 0.7.
TEST_F(Fonts, CompositeFontsOverSimpleFontsTakeTheirWidths) {
  const std::string listed = "/FirstChar 65 /LastChar 66 /Widths [500 250] ";
  const std::string described = listed + "/FontDescriptor <</MissingWidth 100>>";
  const std::string embedded = "/FontDescriptor <</FontFile2 5 0 R /MissingWidth 100>>";
  // An explicit /DW or /W turns the simple widths off, as does a CIDFontType2 subtype. Code 39 is
  // quoteright in the standard encoding, 0.222 wide, but quotesingle in WinAnsi, 0.191 wide. With
  // a program embedded, a /Widths table still wins, so CID 1 falls to MissingWidth, 0.1.
  const struct {
    std::string descendant;
    std::vector<std::pair<int, double>> widths;
  } kCases[] = {
      {"/Subtype /TrueType /BaseFont /X " + described,
       {{65, 0.5}, {66, 0.25}, {67, 0.1}, {300, 0.1}}},
      {"/Subtype /Type1 /BaseFont /Helvetica", {{65, 0.667}, {105, 0.222}, {39, 0.222}}},
      {"/Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding", {{39, 0.191}}},
      {"/Subtype /TrueType /BaseFont /X /DW 400 " + described, {{65, 0.4}}},
      {"/Subtype /TrueType /BaseFont /X /W [65 [300]] " + described, {{65, 0.3}, {66, 1}}},
      {"/Subtype /TrueType /BaseFont /X /FirstChar 9 /LastChar 8 /Widths [1]", {{9, 1}}},
      {"/Subtype /CIDFontType2 /BaseFont /X " + described, {{65, 1}}},
      {"/Subtype /TrueType /BaseFont /X", {{65, 1}}},
      {"/Subtype /TrueType /BaseFont /Arial " + embedded, {{1, 0.7}}},
      {"/Subtype /TrueType /BaseFont /Arial " + embedded + listed, {{1, 0.1}, {65, 0.5}}},
  };
  for (const auto& [descendant, widths] : kCases) {
    const Ref<Fnt> font =
        FontOf("/Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<<" + descendant + ">>]",
               {PdfStreamText("", TinyTrueType())});
    for (const auto& [cid, width] : widths) {
      EXPECT_DOUBLE_EQ(font->GetWidthOfMapped(cid), width) << descendant << " " << cid;
    }
  }
}

TEST_F(Fonts, FaultyDictionariesRaise) {
  const std::string type3 = "/Subtype /Type3 /FontMatrix [1 0 0 1 0 0] /FirstChar 0 ";
  // A reversed code range with a width in it raises here, while the same range in a descendant
  // just leaves the default width. In a Type 3 font a name at code 300 raises as well, unlike in
  // the Helvetica case above.
  const std::pair<std::string, const char*> kCases[] = {
      {"/BaseFont /X", "invalidresource"},
      {"/Subtype /Type9", "notimplemented"},
      {"/Subtype /Type1", "invalidresource"},
      {"/Subtype /Type1 /BaseFont /X /FirstChar 9 /LastChar 8 /Widths [1]", "invalidresource"},
      {"/Subtype /Type1 /BaseFont /X /FirstChar 1 /LastChar 0 /Widths []", ""},
      {"/Subtype /Type1 /BaseFont /X /Encoding <</Differences [(a)]>>", "invalidobject"},
      {"/Subtype /Type0 /Encoding /Identity-H", ""},
      {"/Subtype /Type0 /DescendantFonts [null]", "invalidobject"},
      {"/Subtype /Type3", "invalidobject"},
      {type3, "invalidresource"},
      {type3 + "/LastChar 0 /Encoding <</Differences [65 /A 300]>>", ""},
      {type3 + "/LastChar 0 /Encoding <</Differences [300 /A]>>", "invalidobject"},
  };
  for (const auto& test : kCases) {
    // The encoding is requested inside the guarded call too, so that errors found while reading it
    // count like those found while loading the font.
    EXPECT_EQ(RaisedBy([&] { FontOf(test.first)->GetEncoding(); }), test.second) << test.first;
  }
}

TEST(FontSubstitution, OpensMappedFilesAndKeepsDocumentsInTheFontFolder) {
  const ScratchDirectory folder;
  const std::string font = FFS_ApplySearchPath("fonts/NimbusSans-Regular.t1").value();
  std::filesystem::create_directory(folder.Path("fonts"));
  std::filesystem::copy(font, folder.Path("fonts/Inside"));
  // This copy exists one level above the font folder, so the failure to open ../Outside below
  // cannot come from an absent file.
  std::filesystem::copy(font, folder.Path("Outside"));
  ini_SetString("FontDir", folder.Path("fonts/").c_str());
  ini_SetString("FontMappingFile", folder.Write("map", "Mapped=Inside\nDefault=gone\n").c_str());
  FontSubstitution::Load();
  EXPECT_TRUE(FontSubstitution::Open("Mapped"));
  EXPECT_TRUE(FontSubstitution::Open("Inside"));
  EXPECT_FALSE(FontSubstitution::Open("../Outside"));
  // The table and the settings are global, so they are dropped before the scratch folder they
  // point into goes away.
  FontSubstitution::Unload();
  ini_UnloadGlobals();
}

}  // namespace
}  // namespace veltrip
