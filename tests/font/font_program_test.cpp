/*
 * Opens tiny fonts made in memory and fonts found by name, and checks their widths, outlines and
 * bitmaps. Open() sets a scale of 20, on which the numbers in ExpectSquare rest: the glyph it
 * expects is a square from 0.1 to 0.6 of the em across and 0 to 0.5 up. Later tests rely on the
 * same square at other scales. The rest deals with the bitmap cache, damaged programs, the lookup
 * of names and substitutes, the slots that plug-ins call, and mapping files.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <numeric>
#include <thread>

#include "font/fnt_files.h"
#include "font/fnt_ft.h"
#include "font/font_catalogue.h"
#include "font/ft_outline.h"
#include "font/std_font.h"
#include "geometry/pth.h"
#include "runtime/method_tables.h"
#include "support/test_support.h"
#include "support/tiny_fonts.h"
#include "veltrip/font.h"

namespace veltrip {
namespace {

Ref<FntFT> Open(const std::string& program, bool symbolic = false) {
  Ref<FntFT> font = FntFT::OpenMemory(AsBytes(program), true, symbolic);
  font->SetRenderMatrix(GxMatrix::Scaling(20, 20));
  return font;
}

int Ink(const GlyphBitmap& bitmap) {
  return std::accumulate(bitmap.pixels.begin(), bitmap.pixels.end(), 0);
}

void ExpectSquare(Fnt& font, int code) {
  // The width is in parts of the em and does not follow the render matrix.
  EXPECT_DOUBLE_EQ(font.GetWidth(code), 0.7);
  const GlyphOutlinePtr outline = font.GetGlyphOutline(code);
  const GlyphBitmapPtr bitmap = font.GetGlyphBitmap(code, 8);
  ASSERT_TRUE(outline && bitmap);
  const Ref<Pth> path = Pth::New();
  outline->AppendTo(*path, GxPoint{1, 1});
  // At scale 20 the square runs from 2 to 12 across and 0 to 10 up, and the offset (1, 1) moves it
  // to 3, 1, 13, 11. A path without a rectangle fails here, as value_or gives an empty one.
  EXPECT_TRUE(path->GetRect().value_or(GxRect()).Normalized().Equal({3, 1, 13, 11}));
  EXPECT_EQ(std::tuple(bitmap->left, bitmap->top, bitmap->width, bitmap->rows),
            std::tuple(2, 10, 10, 10));
  // The edges fall on whole pixels, so each of the 100 pixels is fully covered.
  EXPECT_EQ(Ink(*bitmap), 100 * 255);
}

TEST(FontProgram, SelectsGlyphsByCodeInEachFormat) {
  ExpectSquare(*Open(TinyTrueType()), 'A');
  // This font maps its character at F041, and code 41 must find it there; the (1, 0) table of the
  // next font is asked for the code itself.
  ExpectSquare(*Open(TinyTrueType(3, 0, 0xF041), true), 'A');
  ExpectSquare(*Open(TinyTrueType(1, 0, 200), true), 200);
  ExpectSquare(*Open(TinyCff(false)), 'A');
}

TEST(FontProgram, SelectsGlyphsByCid) {
  for (const std::string& program : {TinyCff(true), TinyOpenType(true)}) {
    const Ref<FntFT> font = Open(program);
    font->SetIdentityGlyphs();
    ExpectSquare(*font, 34);
  }
  const Ref<FntFT> font = Open(TinyTrueType());
  // The map is indexed by CID: 2 leads to glyph 1, and A, 65, lies beyond its three entries.
  font->SetCidToGidMap({0, 0, 1});
  ExpectSquare(*font, 2);
  EXPECT_FALSE(font->HasGlyph('A'));
}

TEST(FontProgram, AppliesAnEncodingByNameAndByUnicode) {
  const Ref<CharEnc> encoding = CharEnc::New(EncodingNumber::kWinAnsi);
  // Both names stand for U+0416, the character that the TrueType font maps.
  encoding->SetGlyph(1, "uni0416");
  encoding->SetGlyph(2, "afii10024");
  const Ref<FntFT> true_type = Open(TinyTrueType(3, 1, 0x416));
  true_type->ApplyEncoding(encoding.get());
  ExpectSquare(*true_type, 1);
  ExpectSquare(*true_type, 2);

  const Ref<Fnt> type1 = FntFiles::OpenFont("Helvetica", encoding.get());
  EXPECT_GT(type1->GetWidth(1), 0.8);
  EXPECT_EQ(type1->GetWidth(1), type1->GetWidth(2));
  EXPECT_DOUBLE_EQ(type1->GetWidth(0xE9), 0.556);
}

// Glyphs are looked up by the names an encoding had when applied, and a code set later wins.
TEST(FontProgram, KeepsTheOrderOfEncodingsAndSingleGlyphs) {
  const Ref<FntFT> font = Open(TinyCff(false));
  const Ref<CharEnc> encoding = CharEnc::New(EncodingNumber::kCustom);
  for (const int code : {5, 7}) encoding->SetGlyph(code, "A");
  font->ApplyEncoding(encoding.get());
  // The encoding changes after it was applied: the font goes on with the old name for 5, while a
  // clone made now looks the names up again and finds none.
  encoding->SetGlyph(5, "nonsense");
  font->SetGlyphForCode(7, "nonsense");
  EXPECT_TRUE(font->HasGlyph(5));
  EXPECT_FALSE(font->HasGlyph(7));
  EXPECT_FALSE(font->Clone()->HasGlyph(5));

  encoding->SetGlyph(9, "A");
  font->SetGlyphForCode(9, "nonsense");
  // Applying the encoding once more undoes the single glyph set just before.
  font->ApplyEncoding(encoding.get());
  EXPECT_TRUE(font->HasGlyph(9));
  ExpectSquare(*font, 9);
}

TEST(FontProgram, FollowsTheRenderMatrixExactly) {
  const Ref<FntFT> font = Open(TinyTrueType());
  for (const bool hinting : {false, true}) {
    font->SetHinting(hinting);
    // A quarter turn: the right edge becomes the top at 0.6 * 100.9 = 60.54, and the upper edge
    // the left at -0.5 * 100.9 = -50.45. A size rounded to 101 would give 60.6 and miss the
    // tolerance. The origin 7, 7 plays no part.
    font->SetRenderMatrix({0, 100.9, -100.9, 0, 7, 7});
    EXPECT_NEAR(font->GetGlyphOutline('A')->box.y1, 60.54, 0.02);
    EXPECT_NEAR(font->GetGlyphOutline('A')->box.x0, -50.45, 0.02);
  }
  font->SetRenderMatrix(GxMatrix::Scaling(1e12, 1e12));
  // No bitmap is made at this size, but an outline has no pixels to hold and is still given.
  EXPECT_FALSE(font->GetGlyphBitmap('A', 8));
  EXPECT_TRUE(font->GetGlyphOutline('A'));
  for (const double size : {0.0, double{NAN}, double{INFINITY}}) {
    font->SetRenderMatrix(GxMatrix::Scaling(size, size));
    EXPECT_FALSE(font->GetGlyphOutline('A') || font->GetGlyphBitmap('A', 1));
  }
}

TEST(FontProgram, KeepsStylesApartInItsCache) {
  const Ref<FntFT> font = Open(TinyTrueType());
  const GlyphBitmapPtr plain = font->GetGlyphBitmap('A', 8);
  // Pointers are compared, so a clone must share the cached bitmap and not draw an equal one.
  EXPECT_EQ(font->Clone()->GetGlyphBitmap('A', 8), plain);
  EXPECT_GT(Ink(*font->GetGlyphBitmapBold('A', 8)), Ink(*plain));
  font->SetSyntheticItalic();
  EXPECT_GT(font->GetGlyphBitmap('A', 8)->width, plain->width);
  // The Variant call still gives the upright glyph after the slant is set. Its one-bit form has 10
  // bits a row, hence a pitch of 2 bytes.
  EXPECT_EQ(font->GetGlyphBitmapVariant('A', 8), plain);
  EXPECT_EQ(font->GetGlyphBitmapVariant('A', 1)->pitch, 2);

  font->SetRenderMatrix(GxMatrix::Scaling(40, 40));
  EXPECT_EQ(font->GetGlyphBitmapVariant('A', 8)->width, 20);
  // The origin must not be part of the cache key, or the first bitmap would not come back.
  font->SetRenderMatrix(GxMatrix::Scaling(20, 20).WithOrigin({5, 5}));
  EXPECT_EQ(font->GetGlyphBitmapVariant('A', 8), plain);
}

// However many faces a job opens, their bitmaps stay within one budget, and never mix.
TEST(FontProgram, FacesKeepTheirBitmapsApartWithinOneBudget) {
  EXPECT_NE(Open(TinyTrueType())->GetGlyphBitmap('A', 8),
            Open(TinyTrueType())->GetGlyphBitmap('A', 8));

  const auto large_square = [] {
    const Ref<FntFT> font = Open(TinyTrueType());
    font->SetRenderMatrix(GxMatrix::Scaling(1000, 1000));  // 250,000 bytes of coverage
    return font;
  };
  const Ref<FntFT> first = large_square();
  // A weak pointer, since holding the bitmap itself would keep it alive and hide its removal from
  // the cache.
  const std::weak_ptr<const GlyphBitmap> kept = first->GetGlyphBitmap('A', 8);
  EXPECT_FALSE(kept.expired());
  std::vector<Ref<FntFT>> others(24);
  // 24 bitmaps of 250,000 bytes make 6,000,000, which pushes the first one out. Its font stays
  // open, so it is the budget that removes it and not a closing face.
  for (Ref<FntFT>& other : others) (other = large_square())->GetGlyphBitmap('A', 8);
  EXPECT_TRUE(kept.expired());
  EXPECT_EQ(first->GetGlyphBitmap('A', 8)->rows, 500);
}

TEST(FontProgram, BrokenProgramsRaiseOrDrawNothing) {
  EXPECT_EQ(RaisedBy([] { Open("not font"); }), "freetypeerror");
  EXPECT_FALSE(FntFT::New("/no/such/font"));
  for (const std::string& program : {TinyTrueType(), TinyCff(false)}) {
    for (size_t i = 0; i < program.size(); ++i) {
      std::string damaged = program;
      damaged[i] = '\xFF';
      // Some damage goes unnoticed, hence the empty string; an error of another kind fails the
      // test.
      EXPECT_THAT(RaisedBy([&] { Open(damaged)->GetGlyphBitmap('A', 8); }),
                  testing::AnyOf("", "freetypeerror"));
    }
  }
}

TEST(FtGrayMap, PadsItsRows) {
  // Ten one-byte pixels are padded to a multiple of 4, so 12 * 3 = 36; at one bit each they take 2
  // bytes.
  EXPECT_EQ(FtGrayMap(10, 3, 256, 4).GetSize(), 36u);
  EXPECT_EQ(FtGrayMap(10, 3, 1, 0).GetPitch(), 2);
}

TEST(Fnt, NamesItsSubstitute) {
  // Medium counts as bold, and the flags add the fixed pitch and the slant. FooSansSerifBold must
  // not be taken for a serif face because of the word in its name.
  const std::tuple<const char*, uint32_t, const char*> cases[] = {
      {"/Foo-Medium", font_flag::kFixedPitch | font_flag::kItalic, "Courier-BoldOblique"},
      {"FooSerif-BoldItalic", 0, "Times-BoldItalic"},
      {"FooSansSerifBold", 0, "Helvetica"}};
  for (const auto& [name, flags, substitute] : cases) {
    const Ref<Fnt> font = Fnt::New();
    font->SetName(name);
    font->SetFlags(flags, true);
    EXPECT_EQ(font->GetSubstituteName(), substitute);
  }
}

TEST(FntFiles, StandardFontsHaveThePublishedWidths) {
  for (const char* name :
       {"Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
        "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Symbol", "Times-Bold",
        "Times-BoldItalic", "Times-Italic", "Times-Roman", "ZapfDingbats", "/Arial,BoldItalic",
        "CourierItalic"}) {
    SCOPED_TRACE(name);
    const Ref<StdFontEnc> encoding = StdFontEnc::New(name, nullptr);
    const Ref<Fnt> font = FntFiles::OpenFont(name, encoding.get());
    ASSERT_TRUE(font);
    font->SetRenderMatrix(GxMatrix::Scaling(12, 12));
    for (const int code : {'!', 'A', 'w'}) {
      // Widths in the encoding are in thousandths of the em; one unit is allowed for rounding.
      EXPECT_NEAR(font->GetWidth(code) * 1000, encoding->GetWidths()[code], 1);
      EXPECT_GT(Ink(*font->GetGlyphBitmap(code, 8)), 0);
    }
  }
}

TEST(FntFiles, SubstitutesAreAskedByUnicode) {
  const Ref<Fnt> latin = FntFiles::New("Times-Roman");
  latin->SetCharset(charset::kPlainText);
  // With a character set given, the font is asked by Unicode, beyond 255 too: the em dash is one
  // em wide.
  EXPECT_DOUBLE_EQ(latin->GetWidth(u'—'), 1);
  const Ref<Fnt> cjk = FntFiles::DefaultVerticalFont(charset::kHangul);
  cjk->SetCharset(charset::kHangul);
  EXPECT_TRUE(Cast<FntFT>(cjk)->HasGlyph(u'한'));
}

TEST(FntFiles, FollowsAlternativesAndAliasesButNoLoops) {
  const ScratchDirectory directory;
  const std::string path = directory.Write("tiny.ttf", TinyTrueType());
  // Alternatives are tried in order, so the missing file is passed over, and +BOLD sets the bold
  // flag. Names are normalized, which lets /Tiny find Tiny-Regular and SmallMT find Small.
  FntFiles::AddEntry("/Tiny-Regular", "missing.ttf, " + path + "[0]+BOLD");
  EXPECT_TRUE(FntFiles::AddEntry("Small", "/Tiny"));
  ASSERT_TRUE(FntFiles::New("SmallMT"));
  EXPECT_TRUE(FntFiles::New("SmallMT")->TestFlags(font_flag::kBold));
  // The two entries name each other, and the lookup must give up instead of going round for ever.
  FntFiles::AddEntry("Ping", "/Pong");
  FntFiles::AddEntryResolved("Pong", "/Ping");
  EXPECT_FALSE(FntFiles::New("Ping"));
  EXPECT_FALSE(FntFiles::New(path));
}

TEST(FntFiles, AFontOutlivesTheThreadThatOpenedIt) {
  Ref<Fnt> font;
  // join() ends the thread before the font is used, so the font may not rest on anything that
  // belonged to that thread.
  std::thread([&] { font = FntFiles::New("Courier"); }).join();
  EXPECT_DOUBLE_EQ(font->GetWidth('i'), 0.6);
}

TEST(FntFiles, ServesPlugInsThroughItsTables) {
  // Slots are called by number, so moving a method within its table breaks these calls. Adopt
  // takes over the reference that the slot returns.
  const auto font = Ref<Fnt>::Adopt(
      FromHeader<Fnt>(CallClassSlot<ObjectHeader*>(FntFiles::Class(), 5, "Courier")));
  const GxMatrix matrix = GxMatrix::Scaling(30, 30);
  CallSlot(*font, 8, &matrix);
  EXPECT_STREQ(CallSlot<const char*>(*font, 7), "Courier");
  EXPECT_GT(CallSlot<GlyphBitmapRecord*>(*font, 19, 'O', 8)->rows, 10);
  auto* outline = CallSlot<GlyphOutlineRecord*>(*font, 24, 'O');
  // An O has an outer and an inner contour. Its record is handed back through slot 25.
  EXPECT_EQ(outline->contourCount, 2);
  CallSlot(*font, 25, outline);
  double vy = 0;
  CallSlot(*font, 36, 'O', nullptr, nullptr, &vy);
  EXPECT_EQ(vy, 0.86);
  EXPECT_STREQ(CallSlot<const char*>(*font, 17), "Courier");
  EXPECT_GT(CallSlot<GlyphBitmapRecord*>(*font, 20, 'O', 8)->rows, 10);
  CallSlot(*font, 22, nullptr);
  EXPECT_FALSE(CallSlot<ObjectHeader*>(*font, 39));

  // The class slots a plug-in uses to look fonts and catalogues up.
  ClassRecord* const files = FntFiles::Class();
  EXPECT_TRUE(CallClassSlot<const char*>(files, 7, "Courier"));
  EXPECT_FALSE(CallClassSlot<const char*>(files, 7, "NoSuchFaceAnywhere"));
  const auto clone =
      Ref<Fnt>::Adopt(FromHeader<Fnt>(CallClassSlot<ObjectHeader*>(files, 8, "Courier", nullptr)));
  ASSERT_TRUE(clone);
  EXPECT_NE(clone.get(), font.get());
  EXPECT_STREQ(CallClassSlot<const char*>(files, 13, uint32_t{0xE9}), "eacute");
  const ScratchDirectory directory;
  // Alpha points to Beta, which is defined after it, so the order of the lines must not matter.
  const std::string path = directory.Write("fonts.map", "Alpha /Beta\nBeta beta.ttf\n");
  auto* header = CallClassSlot<ObjectHeader*>(files, 15, path.c_str(), nullptr);
  ASSERT_TRUE(header);
  const auto catalogue = Ref<FontCatalogue>::Adopt(FromHeader<FontCatalogue>(header));
  EXPECT_EQ(catalogue->Find("Alpha"), "beta.ttf");
  // The answer is 1 for an entry that points to another name with a slash, and 0 for one that
  // gives a file.
  EXPECT_EQ(CallClassSlot<int32_t>(files, 16, header, "Gamma", "/Alpha"), 1);
  EXPECT_EQ(CallClassSlot<int32_t>(files, 16, header, "Delta", "d.ttf"), 0);
  EXPECT_EQ(CallClassSlot<ObjectHeader*>(files, 15, directory.Path("none").c_str(), header),
            nullptr);
  // Given a catalogue, slot 15 returns that same one without adding a reference, so the count
  // stays 1. With a missing file it returns null even then.
  EXPECT_EQ(CallClassSlot<ObjectHeader*>(files, 15, path.c_str(), header), header);
  EXPECT_EQ(catalogue->RefCount(), 1);
  const int32_t installed = FntFiles_FromRegistry();
  EXPECT_GE(installed, 0);
  EXPECT_EQ(FntFiles_FromRegistry(), installed);
}

TEST(FontCatalogue, ReadsMappingFiles) {
  const ScratchDirectory directory;
  setenv("VELTRIP_TEST_FONTS", "/opt", 1);
  const Ref<FontCatalogue> catalogue = Make<FontCatalogue>();
  // Parentheses hold a file name with spaces, an equals sign allows spaces in the font name, and
  // the variable between % signs is replaced by its value. The % line and the name without a file
  // leave no entry.
  ASSERT_TRUE(catalogue->LoadMappingFile(
      directory.Write("map",
                      "% Comment a.ttf\nLonely\n/One (my font.ttf);\nTwo "
                      "Words=%VELTRIP_TEST_FONTS%/b.ttf\nThree /One\n")));
  EXPECT_FALSE(catalogue->Find("%") || catalogue->Find("Lonely"));
  EXPECT_EQ(catalogue->Find("Three"), "my font.ttf");
  EXPECT_EQ(catalogue->Find("Two-Words"), "/opt/b.ttf");
}

}  // namespace
}  // namespace veltrip
