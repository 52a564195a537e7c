// Small PDF pages of 40 by 30 points, drawn through the API and judged by their pixels.

#include <gmock/gmock.h>

#include "pdf/content/pdf_draw.h"
#include "pdf/content/pdi_out.h"
#include "pdf/pdf.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"
#include "support/tiny_fonts.h"
#include "test_host.h"

namespace veltrip {
namespace {

using Objects = std::vector<std::string>;
using testing::ElementsAre;

constexpr const char* kAll = " 0 0 40 30 re f ";
const Pixel kHalfRed = {255, 128, 128};

MATCHER_P(IsNear, expected, "") {
  return std::ranges::equal(arg, expected, [](int a, int b) { return std::abs(a - b) <= 3; });
}

// The page, which must be the same when it is drawn in bands. `objects` are numbered from 3.
Picture Draw(const std::string& content, const std::string& resources = "",
             const Objects& objects = {}, const std::string& catalog = "") {
  const std::string file = PdfOf({content}, resources, objects, catalog);
  TargetSpec bands = SpecOf(40, 30);
  bands.Info.Height = 7;
  const Picture whole = Job(file).Draw();
  EXPECT_EQ(Job(file, bands).DrawBands(), whole);
  return whole;
}

std::string Form(const std::string& entries, const std::string& content) {
  return PdfStreamText("/Subtype /Form /BBox [0 0 40 30] " + entries, content);
}

// Cells of 10 points, unless the entries say otherwise.
std::string Tiles(const std::string& entries, const std::string& content) {
  return PdfStreamText(
      "/PatternType 1 /PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 " + entries, content);
}

// The code of "a" is a glyph of 10 by 10 units with that procedure, object 3.
const std::string kType3 =
    "/Font <</F <</Subtype /Type3 /FontMatrix [.1 0 0 .1 0 0] /FontBBox [0 0 10 10] /FirstChar 97 "
    "/LastChar 97 /Widths [10] /Encoding <</Differences [97 /a]>> /CharProcs <</a 3 0 R>> >> >>";

class PdfPages : public ApiTest {};

TEST_F(PdfPages, AClipTakesEffectAfterPaintingWithTheOriginalPath) {
  const Picture page = Draw("/Pattern CS /P SCN 4 w 10 10 20 10 re W S 0 0 1 rg 0 0 15 30 re f",
                            "/Pattern <</P 3 0 R>>", {Tiles("", std::string("1 0 0 rg") + kAll)});
  EXPECT_EQ(page.At(9, 15), kRed);
  EXPECT_EQ(page.At(13, 15), kBlue);
  EXPECT_EQ(page.At(5, 15), kWhite);
}

TEST_F(PdfPages, NoClipOfADeepNestIsLost) {
  std::string content;
  for (int x = 0; x < 20; ++x) content += Format("%d 0 m 40 0 l 40 31 l %d 30 l W n ", x, x);
  const Picture page = Draw(content + kAll);
  EXPECT_EQ(page.At(18, 5), kWhite);
  EXPECT_EQ(page.At(20, 5), kBlack);
}

// More clips than a renderer would hold, each a little narrower than the one before, and then
// each kind of painting that saves the clip.
TEST_F(PdfPages, ManyClipsHoldForAnyPainting) {
  std::string clips;
  constexpr int kClips = 600;
  for (int i = 0; i < kClips; ++i) {
    clips += Format("0 0 m 40 0 l 40 31 l %s 30 l W n ", FormatDouble(20.0 * i / (kClips - 1), 4));
  }
  const std::string red = std::string("1 0 0 rg") + kAll;
  const std::string resources =
      "/XObject <</X 3 0 R>> /Pattern <</P 4 0 R>> /Shading <</S 5 0 R>> "
      "/ExtGState <</H <</ca .5>> /M <</SMask <</S /Luminosity /G 6 0 R>> >> >>";
  const Objects objects = {
      Form("/Group <</K true>>", red), Tiles("", red),
      "<</ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 40 0] /Function <</FunctionType 2 "
      "/Domain [0 1] /N 1 /C0 [1 0 0] /C1 [1 0 0]>> >>",
      Form("/Group <</CS /DeviceGray>>", std::string("1 g") + kAll)};
  for (const std::string& paint :
       {red, std::string("/X Do"), "/H gs " + red, "/M gs " + red,
        std::string("/Pattern cs /P scn") + kAll, std::string("/S sh")}) {
    const WarningLog log;
    const Picture page = Draw(clips + paint, resources, objects);
    EXPECT_EQ(page.At(15, 25), kWhite) << paint;
    EXPECT_NE(page.At(25, 25), kWhite) << paint;
    EXPECT_NE(page.At(5, 2), kWhite) << paint;
    EXPECT_THAT(log.messages, ElementsAre()) << paint;
  }
}

TEST_F(PdfPages, ImagesShowThroughTheirMasks) {
  const std::string two_pixels = "/Subtype /Image /Width 2 /Height 1 /Filter /ASCIIHexDecode ";
  const std::pair<std::string, Pixel> kMasks[] = {{"/Mask [0 0 0 0 255 255]", kWhite},
                                                  {"/Mask 4 0 R", kWhite},
                                                  {"/SMask 5 0 R", {128, 128, 255}}};
  for (const auto& [mask, right] : kMasks) {
    const Picture page =
        Draw("40 0 0 30 0 0 cm /I Do", "/XObject <</I 3 0 R>>",
             {PdfStreamText(two_pixels + "/ColorSpace /DeviceRGB /BitsPerComponent 8 " + mask,
                            "FF0000 0000FF>"),
              PdfStreamText(two_pixels + "/ImageMask true", "40>"),
              PdfStreamText(two_pixels + "/ColorSpace /DeviceGray /BitsPerComponent 8", "FF 7F>")});
    EXPECT_EQ(page.At(5, 15), kRed) << mask;
    EXPECT_THAT(page.At(35, 15), IsNear(right)) << mask;
  }
}

TEST_F(PdfPages, AGroupTakesItsAlphaOnce) {
  const Picture page = Draw("/H gs /X Do", "/ExtGState <</H <</ca .5>> >> /XObject <</X 3 0 R>>",
                            {Form("/Group <<>> /Matrix [0 1 -1 0 30 0]",
                                  "0 0 1 rg 0 0 20 20 re f 1 0 0 rg 0 0 20 20 re f")});
  EXPECT_THAT(page.At(20, 10), IsNear(kHalfRed));
}

TEST_F(PdfPages, AnIsolatedGroupDoesNotBlendWithThePage) {
  const auto center = [](const std::string& group) {
    const std::string resources =
        "/Resources <</ExtGState <</M <</BM [/New /Multiply /Screen]>> >> >>";
    return Draw(std::string("0 0 1 rg") + kAll + "/X Do", "/XObject <</X 3 0 R>>",
                {Form(group + resources, std::string("/M gs 1 0 0 rg") + kAll)})
        .At(20, 15);
  };
  EXPECT_EQ(center("/Group <<>>"), kBlack);
  EXPECT_EQ(center("/Group <</I true>>"), kRed);
}

TEST_F(PdfPages, ASoftMaskHidesWhatLiesOutsideItsBox) {
  const Picture page =
      Draw(std::string("/M gs 1 0 0 rg") + kAll + "/N gs 30 20 10 10 re f",
           "/ExtGState <</M <</SMask <</S /Luminosity /G 3 0 R>> >> /N <</SMask /None>> >>",
           {Form("/Group <</CS /DeviceGray>> /BBox [0 0 20 5]", std::string(".5 g") + kAll)});
  EXPECT_THAT(page.At(10, 2), IsNear(kHalfRed));
  EXPECT_EQ(page.At(10, 25), kWhite);
  EXPECT_EQ(page.At(35, 25), kRed);
}

TEST_F(PdfPages, TilingPatternsKeepTheirPlaceColourAndAlpha) {
  for (const bool native : {true, false}) {
    ini_SetBool("RIPTranslatedPatterns", native);
    const Picture page =
        Draw("/H gs /C cs 1 0 0 /P scn 1 0 0 1 3 0 cm /X Do",
             "/Pattern <</P 3 0 R>> /ColorSpace <</C [/Pattern /DeviceRGB]>> /XObject <</X 4 0 R>> "
             "/ExtGState <</H <</ca .5>> >>",
             {Tiles("/PaintType 2 /YStep 99999", "0 0 5 10 re f 0 1 0 rg 0 0 5 10 re f"),
              Form("", kAll)});
    EXPECT_THAT(page.At(21, 5), IsNear(kHalfRed));
    EXPECT_EQ(page.At(26, 5), kWhite);
    EXPECT_EQ(page.At(21, 15), kWhite);
  }
  ini_SetBool("RIPTranslatedPatterns", true);
}

// A cell may reach back beyond its origin, and the steps need not match its box.
TEST_F(PdfPages, CellsLeaveGapsOrOverlapAsTheirStepsSay) {
  const auto tiles = [](const std::string& entries, const std::string& content) {
    return Draw("/Pattern cs /P scn 10 10 20 10 re f", "/Pattern <</P 3 0 R>>",
                {PdfStreamText("/PatternType 1 /PaintType 1 " + entries, content)});
  };
  const Picture gaps = tiles("/BBox [0 0 5 5] /XStep 10 /YStep 10", "1 0 0 rg 0 0 5 5 re f");
  EXPECT_EQ(gaps.At(12, 12), kRed);
  EXPECT_EQ(gaps.At(17, 12), kWhite);
  EXPECT_EQ(gaps.At(22, 12), kRed);
  EXPECT_EQ(gaps.At(12, 17), kWhite);
  EXPECT_EQ(gaps.At(8, 12), kWhite);

  // Each cell is red on its left and blue on its right; the next one's red covers half its blue.
  const Picture overlaps = tiles("/BBox [-5 0 10 5] /XStep 10 /YStep 5",
                                 "1 0 0 rg -5 0 5 5 re f 0 0 1 rg 0 0 10 5 re f");
  for (const int x : {11, 21}) EXPECT_EQ(overlaps.At(x, 12), kBlue) << x;
  for (const int x : {16, 26}) EXPECT_EQ(overlaps.At(x, 17), kRed) << x;
  EXPECT_EQ(overlaps.At(8, 12), kWhite);
}

TEST_F(PdfPages, ASmallCellIsCutAfterTooManyOperators) {
  std::string cell;
  for (int i = 0; i < PdfDraw::kMaxPatternOperators; ++i) cell += "n ";
  const auto center = [&](const std::string& entries) {
    return Job(PdfOf({std::string("/Pattern cs /P scn") + kAll}, "/Pattern <</P 3 0 R>>",
                     {Tiles(entries, cell + kAll)}))
        .Draw()
        .At(5, 5);
  };
  const WarningLog log;
  EXPECT_EQ(center(""), kWhite);
  EXPECT_EQ(center("/XStep 40"), kBlack);
  EXPECT_THAT(log.messages, ElementsAre("MAX_PDF_PATTERN_OPERATORS EXCEEDED"));
}

TEST_F(PdfPages, ShadingsFillTheClipOrThePath) {
  const Picture page =
      Draw("/Pattern cs /P scn 0 0 20 10 re f /H gs 0 20 40 10 re W n /S sh",
           "/Pattern <</P <</PatternType 2 /Shading 3 0 R>> >> /Shading <</S 3 0 R>> "
           "/ExtGState <</H <</ca .5>> >>",
           {"<</ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 15 20 0 15 35] /Extend [true true] "
            "/Function <</FunctionType 2 /Domain [0 1] /N 1 /C0 [1 0 0] /C1 [0 0 1]>> >>"});
  EXPECT_THAT(page.At(5, 5), IsNear(kRed));
  EXPECT_EQ(page.At(25, 5), kWhite);
  EXPECT_THAT(page.At(5, 25), IsNear(kHalfRed));
  EXPECT_THAT(page.At(38, 25), IsNear(Pixel{128, 128, 255}));
}

// Glyph 1 of each program is the square from (100, 0) to (600, 500), and advances by 700 units.
TEST_F(PdfPages, EmbeddedFontsDrawTheGlyphsThatTheirCodesSelect) {
  const std::string simple = "/BaseFont /Tiny /FirstChar 65 /LastChar 65 /Widths [700]";
  constexpr const char* composite =
      "/Subtype /Type0 /BaseFont /Tiny /Encoding /Identity-H /DescendantFonts [<</Subtype "
      "/CIDFontType%d /BaseFont /Tiny /DW 700 /FontDescriptor 3 0 R /CIDSystemInfo <</Registry "
      "(Adobe) /Ordering (Identity) /Supplement 0>> %s>>]";
  struct Case {
    std::string font, program_key, program, text;
  };
  const Case kCases[] = {
      {"/Subtype /TrueType /FontDescriptor 3 0 R " + simple, "/FontFile2",
       PdfStreamText("", TinyTrueType()), "(AA)"},
      {"/Subtype /Type1 /FontDescriptor 3 0 R " + simple, "/FontFile3",
       PdfStreamText("/Subtype /Type1C", TinyCff(false)), "(AA)"},
      {Format(composite, 2, "/CIDToGIDMap 5 0 R"), "/FontFile2", PdfStreamText("", TinyTrueType()),
       "<00050005>"},
      {Format(composite, 0, ""), "/FontFile3",
       PdfStreamText("/Subtype /CIDFontType0C", TinyCff(true)), "<00220022>"},
  };
  for (const auto& [font, program_key, program, text] : kCases) {
    const Objects objects = {
        "<</Type /FontDescriptor /FontName /Tiny /Flags 32 /FontBBox [0 0 700 500] /ItalicAngle 0 "
        "/Ascent 800 /Descent -200 /CapHeight 500 /StemV 80 " +
            program_key + " 4 0 R>>",
        program, PdfStreamText("", BigEndianWords({0, 0, 0, 0, 0, 1}))};
    const Picture page =
        Draw("BT /F 20 Tf 5 5 Td " + text + " Tj ET", "/Font <</F <<" + font + ">> >>", objects);
    EXPECT_EQ(page.At(8, 6), kBlack) << font;
    EXPECT_EQ(page.At(30, 14), kBlack) << font;
    EXPECT_EQ(page.At(19, 10), kWhite) << font;
    EXPECT_EQ(page.At(12, 17), kWhite) << font;
  }
}

TEST_F(PdfPages, Type3GlyphsHaveTheirOwnColourOnlyWithoutABox) {
  const auto second_glyph = [](const std::string& metrics) {
    return Draw("1 0 0 rg BT /F 10 Tf [(a) -1000 (a)] TJ ET", kType3,
                {PdfStreamText("", metrics + " 0 0 1 rg 0 0 10 10 re f")})
        .At(25, 5);
  };
  EXPECT_EQ(second_glyph("10 0 d0"), kBlue);
  EXPECT_EQ(second_glyph("10 0 0 0 10 10 d1"), kRed);
}

// The glyph's name holds a "/", and its matrix slants it: the advance takes only the matrix's a.
TEST_F(PdfPages, Type3GlyphsAreFoundByNameAndAdvanceByTheirWidth) {
  const Picture page =
      Draw("BT /F 10 Tf 0 5 Td (aa) Tj ET",
           "/Font <</F <</Subtype /Type3 /FontMatrix [.1 .05 0 .1 0 0] /FontBBox [0 0 10 10] "
           "/FirstChar 97 /LastChar 97 /Widths [10] /Encoding <</Differences [97 /x#2Fy]>> "
           "/CharProcs <</x#2Fy 3 0 R>> >> >>",
           {PdfStreamText("", "10 0 0 0 10 10 d1 0 0 10 10 re f")});
  EXPECT_EQ(page.At(5, 10), kBlack);
  EXPECT_EQ(page.At(12, 10), kBlack);
  EXPECT_EQ(page.At(21, 12), kWhite);
}

TEST_F(PdfPages, HiddenTextStillAdvances) {
  const auto page = [](const std::string& content) {
    return Draw("BT /F 12 Tf 2 Tc 2 10 Td " + content + " (W) Tj ET", "/Properties <</L 3 0 R>>",
                {"<</Type /OCG /Name (L)>>"},
                "/OCProperties <</OCGs [3 0 R] /D <</OFF [3 0 R]>> >>");
  };
  EXPECT_EQ(page("/OC /L BDC [(i) -200 (W)] TJ EMC"), page("3 Tr [(i) -200 (W)] TJ 0 Tr"));
  EXPECT_NE(page("3 Tr (i) Tj 0 Tr"), page(""));
}

TEST_F(PdfPages, AnAppearanceIsFittedToItsAnnotation) {
  const std::string annotation = "<</Subtype /Stamp /AP <</N 4 0 R>> /Rect ";
  const Picture page =
      Job(PdfOnePageText("/MediaBox [0 0 20 15] /UserUnit 2 /Annots [" + annotation +
                             "[5 5 10 10]>>" + annotation + "[15 5 20 10] /F 32>>]",
                         {Form("/Matrix [0 1 -1 0 0 0]", "0 0 20 30 re f")}))
          .Draw();
  EXPECT_EQ(page.At(15, 12), kBlack);
  EXPECT_EQ(page.At(15, 17), kWhite);
  EXPECT_EQ(page.At(35, 12), kWhite);
}

TEST_F(PdfPages, ContentThatCallsItselfIsSkipped) {
  const std::pair<std::string, std::string> kCases[] = {
      {"/X Do", Form("", "/X Do")},
      {"/M gs", Form("/Group <<>>", std::string("/M gs") + kAll)},
      {std::string("/Pattern cs /X scn") + kAll,
       Tiles("", std::string("/Pattern cs /X scn") + kAll)},
      {"BT /F 10 Tf (a) Tj ET", PdfStreamText("", "10 0 d0 BT /F 10 Tf (a) Tj ET")},
  };
  const std::string resources = kType3 +
                                "/XObject <</X 3 0 R>> /Pattern <</X 3 0 R>> "
                                "/ExtGState <</M <</SMask <</G 3 0 R>> >> >>";
  for (const auto& [content, object] : kCases) {
    const WarningLog log;
    EXPECT_EQ(Draw("q " + content + " Q" + kAll, resources, {object}).At(5, 5), kBlack) << content;
    EXPECT_THAT(log.messages, testing::Contains("content stream that calls itself skipped"));
  }
}

TEST_F(PdfPages, AFormNestedTooDeepIsSkippedAndTheRestDrawn) {
  Objects nest;
  for (int i = 0; i <= PdfDraw::kMaxNesting; ++i) {
    nest.push_back(Form(Format("/Group <</K %s>> /Resources <</XObject <</X %d 0 R>> >>",
                               i < 3 ? "true" : "false", i + 4),
                        "/X Do"));
  }
  nest.push_back(Form("", ""));
  Job job(PdfOf(
      {std::string("1 0 0 rg") + kAll + "/X Do 0 0 1 rg 0 0 20 30 re f", "0 1 0 rg 0 0 20 30 re f"},
      "/XObject <</X 3 0 R>>", nest));
  const WarningLog log;
  EXPECT_EQ(job.DrawNext(), VELTRIP_OK);
  const Picture first = Picture::Of(job.target);
  EXPECT_EQ(first.At(5, 5), kBlue);
  EXPECT_EQ(first.At(25, 5), kRed);
  EXPECT_THAT(log.messages, testing::Contains(testing::HasSubstr("LimitCheck")));
  const Picture next = job.Draw(1);
  EXPECT_EQ(next.At(5, 5), kGreen);
  EXPECT_EQ(next.At(25, 5), kWhite);
}

// Each object that is faulty would paint the right half; what follows it paints the left.
TEST_F(PdfPages, AFaultyObjectCostsOnlyItself) {
  const std::string blank_font =
      "/Font <</G <</Subtype /Type0 /BaseFont /Gone /Encoding /Identity-H "
      "/DescendantFonts [null]>> >>";
  const std::string red_right = "1 0 0 rg 20 0 20 30 re f";
  const std::string bad_image =
      "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
      "/BitsPerComponent 8 /Decode [0 1]";
  const std::string bad_shading =
      "<</ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 40 0] /Function <</FunctionType 2 "
      "/Domain [0 1] /N 1>> >>";
  struct Case {
    std::string content, resources;
    Objects objects;
    Pixel right = kWhite;
  };
  const Case kCases[] = {
      {"/X Do",
       "/XObject <</X 3 0 R>>",
       {Form("", "12m " + red_right + " -inf 0 0 9 9 re f")},
       kRed},
      {"BT /F 10 Tf 20 0 Td (a) Tj ET",
       kType3,
       {PdfStreamText("", "10 0 d0 c08. 0 0 10 10 re f")},
       kBlack},
      {"BT /G 20 Tf 20 0 Td <00410042> Tj ET " + red_right, blank_font, {}, kRed},
      {"q 20 0 20 30 re W n /S sh Q", "/Shading <</S 3 0 R>>", {bad_shading}},
      {"/Pattern cs /P scn 20 0 20 30 re f",
       "/Pattern <</P <</PatternType 2 /Shading 3 0 R>> >>",
       {bad_shading}},
      {"q 20 0 20 30 cm /I Do Q", "/XObject <</I 3 0 R>>", {PdfStreamText(bad_image, "abc")}},
      {"q 20 0 20 30 cm BI /W 1 /H 1 /CS /RGB /BPC 8 /D [0 1] ID abc EI Q", "", {}},
  };
  for (const Case& test : kCases) {
    const WarningLog log;
    const Picture page =
        Draw(test.content + " 0 0 1 rg 0 0 20 30 re f", test.resources, test.objects);
    EXPECT_EQ(page.At(5, 5), kBlue) << test.content;
    EXPECT_EQ(page.At(25, 5), test.right) << test.content;
    EXPECT_FALSE(log.messages.empty()) << test.content;
  }
}

// Also with a layer that hides its section, and a matrix that scales the page to small units.
TEST_F(PdfPages, RewrittenContentDrawsTheSame) {
  const std::string content =
      "q .9 .1 -.1 .9 3 0 cm /H gs 0 1 1 0 k 2 2 m 30 2 20 20 v 5 25 2 9 y [3 1] 0 d b* Q "
      "BT /F 9 Tf 10 TL 2 20 Td [(A\\() 50 (b)] TJ 1 2 (c d) \" ET "
      "/OC /L BDC 1 0 0 rg" +
      std::string(kAll) +
      "EMC "
      "q .00025 0 0 .00025 0 0 cm 0 0 1 rg 0 0 80000 40000 re f Q";
  const std::string resources = "/ExtGState <</H <</ca .5>> >> /Properties <</L 3 0 R>>";
  const Objects layer = {"<</Type /OCG /Name (L)>>"};
  const std::string hidden = "/OCProperties <</OCGs [3 0 R] /D <</OFF [3 0 R]>> >>";
  const Ref<Pdf> pdf = Pdf::Open(StreamOf(PdfOf({content}, resources, layer, hidden)));
  const Ref<FFsBuf> text = FFsBuf::NewOwnedWriter();
  const Ref<PDiOut> writer = PDiOut::New(text);
  const Ref<PdfDraw> draw = PdfDraw::New(pdf->GetDoc());
  draw->SetPDi(writer.get());
  draw->DrawPage(0, *pdf->GetPage(0));
  const Picture page = Draw(content, resources, layer, hidden);
  EXPECT_EQ(Draw(std::string(AsText(text->GetBuffer())), resources, layer, hidden), page);
  EXPECT_EQ(page.At(19, 1), kBlue);
  EXPECT_EQ(page.At(21, 1), kWhite);
}

}  // namespace
}  // namespace veltrip
