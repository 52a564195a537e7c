// Small PDF pages of 40 by 30 points, drawn through the API and judged by their pixels.

#include <gmock/gmock.h>

#include "geometry/pth.h"
#include "pdf/content/pdf_draw.h"
#include "pdf/content/pdi_out.h"
#include "pdf/pdf.h"
#include "runtime/scope.h"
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

MATCHER(WithinOne, "") { return std::abs(std::get<0>(arg) - std::get<1>(arg)) <= 1; }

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
                                                  {"/Mask [0 0 0 0 255 255 1 1]", kWhite},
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

// A JP2 file of 4 by 2 indexes that alternate 0 and 1, with a palette of red and blue.
const std::string kIndexedJp2 =
    "0000000c6a5020200d0a870a00000014667479706a703220000000006a703220000000556a703268000000166968"
    "647200000002000000040001070700000000000f636f6c72010000000000100000001470636c72000203070707ff"
    "00000000ff00000014636d6170000001000000010100000102000000676a703263ff4fff51002900000000000400"
    "0000020000000000000000000000040000000200000000000000000001070101ff52000c00000001000004040001"
    "ff5c00044040ff90000a00000000001c0001ff93df805808f858669bded2d2939ce7ffd9";

TEST_F(PdfPages, AJpegTwoThousandImageKeepsTheColourSpaceOfItsDictionary) {
  const std::string image =
      "/Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 "
      "/Filter [/ASCIIHexDecode /JPXDecode] ";
  const struct {
    std::string entries;
    Pixel left, right;
  } kCases[] = {
      {"/ColorSpace [/Indexed /DeviceCMYK 1 <000000FF FF000000>] /Decode [0 255]",
       {0, 0, 0, 255},
       {255, 0, 0, 0}},
      {"", {0, 255, 255, 0}, {255, 255, 0, 0}},  // the file's own palette
  };
  for (const auto& [entries, left, right] : kCases) {
    const Picture page = Job(PdfOf({"40 0 0 30 0 0 cm /I Do"}, "/XObject <</I 3 0 R>>",
                                   {PdfStreamText(image + entries, kIndexedJp2 + ">")}),
                             SpecOf(40, 30, 4))
                             .Draw();
    EXPECT_EQ(page.At(5, 15), left) << entries;
    EXPECT_EQ(page.At(15, 15), right) << entries;
  }
}

// A code stream of 8192 by 8192 gray samples of 128, with two levels below its full size, which
// would hold more than an image may at its full size. The page needs no more than the lowest.
TEST_F(PdfPages, AJpegTwoThousandImageIsDecodedAtTheDetailThatThePageNeeds) {
  const std::string kLargeGray =
      "ff4fff510029000000002000000020000000000000000000000020000000200000000000000000000001070101"
      "ff52000c00000001000204040001ff5c000a4040484850484850ff90000a0000000000110001ff93808080ffd9";
  for (const std::string space : {"/ColorSpace /DeviceGray /BitsPerComponent 8 ", ""}) {
    const Picture page = Draw("40 0 0 30 0 0 cm /I Do", "/XObject <</I 3 0 R>>",
                              {PdfStreamText("/Subtype /Image /Width 8192 /Height 8192 " + space +
                                                 "/Filter [/ASCIIHexDecode /JPXDecode] ",
                                             kLargeGray + ">")});
    EXPECT_THAT(page.At(20, 15), IsNear(Pixel{128, 128, 128})) << space;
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

// Where two pictures of the same size first differ, in colour or alpha, as "x,y"; empty where they
// do not.
std::string FirstDifference(const Picture& picture, const Picture& expected) {
  for (int y = 0; y < static_cast<int>(expected.rows.size()); ++y) {
    for (int x = 0; x < expected.width; ++x) {
      if (picture.At(x, y) != expected.At(x, y) || picture.AlphaAt(x, y) != expected.AlphaAt(x, y))
        return Format("%d,%d", x, y);
    }
  }
  return "";
}

// Translucent groups as large as the page, one after another and one inside another, some of which
// paint nothing or only a strip at the top. On the blank page, opaque or transparent, and in every
// band of it, each must draw as it does under a clip, where every group has a raster of its own.
TEST_F(PdfPages, GroupsOnABlankPageDrawAsOnRastersOfTheirOwn) {
  const std::string strip = " 0 25 40 5 re f ";
  const std::string group = "/Group <</S /Transparency /I true>> ";
  const std::string resources =
      "/ExtGState <</H <</ca .5>> /B <</ca .6 /BM /Multiply>> "
      "/M <</ca .8 /SMask <</S /Luminosity /G 9 0 R>> >> /O <</ca 1 /SMask /None /BM /Normal>> >> "
      "/XObject <</E 3 0 R /S 4 0 R /R 5 0 R /N 6 0 R /K 7 0 R /C 8 0 R>>";
  const Objects objects = {
      Form(group, "0 0 1 rg 0 0 0 0 re W n" + std::string(kAll)),
      Form(group, "0 0 1 rg" + strip),
      Form(group, std::string("1 0 0 rg") + kAll),
      Form("/Group <</S /Transparency>> ", "/H gs /E Do /S Do 0 1 0 rg 0 0 20 30 re f"),
      Form("/Group <</S /Transparency /I true /K true>> ",
           "/H gs 1 1 0 rg 0 0 30 20 re f 0 1 1 rg 10 5 30 20 re f"),
      Form(group, "/H gs /E Do /S Do /O gs /R Do"),
      Form("/Group <</S /Transparency /CS /DeviceGray>> ", ".8 g 0 0 40 20 re f .3 g" + strip)};
  const std::string kCases[] = {
      "/H gs /E Do /R Do",
      "/H gs /S Do /R Do",
      "/H gs /E Do /E Do /S Do /B gs /R Do",
      "/H gs /E Do /N Do /R Do",
      "/H gs /E Do /K Do /S Do",
      "/H gs /C Do /R Do",
      "/M gs /E Do /S Do /R Do",
      "/H gs /E Do 0 1 0 rg" + strip + "/R Do",
  };
  for (const auto& [colors, transparent] : {std::pair{3, 0}, {4, 0}, {3, 1}}) {
    // Wide enough that a fill of the page replaces what lies beneath without blending.
    TargetSpec spec = SpecOf(240, 300, colors);
    spec.XResolution = 432;
    spec.YResolution = 720;
    spec.Transparent = transparent;
    const std::string target = Format("%d colours%s", colors, transparent ? ", transparent" : "");
    const Picture blank = Job(PdfOf({""}), spec).Draw();
    for (const std::string& content : kCases) {
      const std::string file = PdfOf({content}, resources, objects);
      const std::string clipped = PdfOf({"-1 -1 42 32 re W n " + content}, resources, objects);
      const Picture expected = Job(clipped, spec).Draw();
      ASSERT_NE(expected, blank) << content;
      EXPECT_EQ(FirstDifference(Job(file, spec).Draw(), expected), "") << content << ", " << target;
      for (const int rows : {16, 64, 256}) {
        spec.Info.Height = rows;
        EXPECT_EQ(FirstDifference(Job(file, spec).DrawBands(), expected), "")
            << content << ", " << target << ", by " << rows;
        spec.Info.Height = 300;
      }
    }
  }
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

// The stroke is outlined, and a rounding error's worth of line takes no part in its joins.
TEST_F(PdfPages, AStrokeInAPatternHasNoSpikeWhereTwoPointsAlmostMeet) {
  const Picture page = Draw("/Pattern CS /P SCN 8 w 5 10 m 25 10 l 24.99999 9.99999 l 25 28 l S",
                            "/Pattern <</P 3 0 R>>", {Tiles("", std::string("1 0 0 rg") + kAll)});
  EXPECT_EQ(page.At(22, 8), kRed);
  EXPECT_EQ(page.At(28, 20), kRed);
  EXPECT_EQ(page.At(22, 2), kWhite);
  EXPECT_EQ(page.At(32, 13), kWhite);
}

// A path of more points than the renderer draws as one shape is refused as it is built, once,
// and paints nothing; the paths after it are drawn.
TEST_F(PdfPages, APathTooLongToDrawIsRefusedAsItIsBuilt) {
  std::string content = "0 0 m";
  content.reserve(16 * kMaxDrawnPathPoints);
  for (size_t i = 0; i < kMaxDrawnPathPoints / 2; ++i) content += " 30 20 l 0 0 l";
  const WarningLog log;
  const Picture page =
      Job(PdfOf({content + " S 1 0 0 rg 0 0 10 10 re f 0 0 1 rg 30 0 10 10 re f"})).Draw();
  EXPECT_EQ(page.At(15, 10), kWhite);
  EXPECT_EQ(page.At(5, 5), kRed);
  EXPECT_EQ(page.At(35, 5), kBlue);
  EXPECT_THAT(log.messages, ElementsAre(testing::HasSubstr("path has too many points")));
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

// Cells of a little more than a pixel, red on the left and blue on the right, are drawn once in a
// block whose pixels are repeated. That gives what drawing each cell gives, but for rounding, and
// costs far less. A cell shifted by a whole number of steps is drawn cell by cell where translated
// patterns are refused.
TEST_F(PdfPages, CellsOfAFewPixelsAreRepeatedInBlocks) {
  const auto draw = [](const std::string& matrix) {
    TargetSpec fine = SpecOf(200, 150);
    fine.XResolution = fine.YResolution = 360;
    return Job(PdfOf({std::string("/Pattern cs /P scn") + kAll}, "/Pattern <</P 3 0 R>>",
                     {PdfStreamText("/PatternType 1 /PaintType 1 /BBox [0 0 .25 .25] /XStep .25 "
                                    "/YStep .25 /Matrix [" +
                                        matrix + "]",
                                    "1 0 0 rg 0 0 .1 .25 re f 0 0 1 rg .1 0 .15 .25 re f")}),
               fine)
        .Draw();
  };
  const auto expect_near = [](const Picture& tiled, const Picture& cell_by_cell) {
    ASSERT_EQ(tiled.rows.size(), cell_by_cell.rows.size());
    for (size_t y = 0; y < tiled.rows.size(); ++y) {
      ASSERT_THAT(tiled.rows[y], testing::Pointwise(WithinOne(), cell_by_cell.rows[y])) << y;
    }
  };
  ini_SetBool("RIPTranslatedPatterns", false);
  const Picture cell_by_cell = draw("1 0 0 1 1 1");
  ini_SetBool("RIPTranslatedPatterns", true);
  EXPECT_NE(cell_by_cell.At(100, 75), kWhite);
  expect_near(draw("1 0 0 1 0 0"), cell_by_cell);

  // The 19,200 cells would take more than this, a block of 256 far less.
  ini_SetInt("PdfPageWorkLimit", 3000000);
  const ScopeExit restore([] { ini_SetInt("PdfPageWorkLimit", PdfDraw::kDefaultPageWorkLimit); });
  const WarningLog log;
  expect_near(draw("1 0 0 1 0 0"), cell_by_cell);
  EXPECT_THAT(log.messages, testing::IsEmpty());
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

// Glyphs of one colour keep it when other paint, another colour or another alpha comes between.
TEST_F(PdfPages, EachGlyphTakesThePaintInForce) {
  const Picture page = Draw(
      "BT /F 10 Tf 2 5 Td 1 0 0 rg (A) Tj 0 1 0 rg (A) Tj ET 0 0 1 rg 0 20 40 5 re f "
      "BT /F 10 Tf 16 5 Td 0 1 0 rg (A) Tj /H gs (A) Tj ET",
      "/Font <</F <</Subtype /TrueType /BaseFont /Tiny /FirstChar 65 /LastChar 65 /Widths [700] "
      "/FontDescriptor 3 0 R>> >> /ExtGState <</H <</ca .5>> >>",
      {"<</Type /FontDescriptor /FontName /Tiny /Flags 32 /FontBBox [0 0 700 500] /ItalicAngle 0 "
       "/Ascent 800 /Descent -200 /CapHeight 500 /StemV 80 /FontFile2 4 0 R>>",
       PdfStreamText("", TinyTrueType())});
  EXPECT_EQ(page.At(5, 7), kRed);
  EXPECT_EQ(page.At(12, 7), kGreen);
  EXPECT_EQ(page.At(5, 22), kBlue);
  EXPECT_EQ(page.At(19, 7), kGreen);
  EXPECT_THAT(page.At(26, 7), IsNear(Pixel{128, 255, 128}));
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

// The glyph's name holds a "/", and its matrix turns it a quarter: the advance takes the sum of
// the matrix's a and b, so that the glyphs stand side by side.
TEST_F(PdfPages, Type3GlyphsAreFoundByNameAndAdvanceByTheirWidth) {
  const Picture page =
      Draw("BT /F 10 Tf 10 5 Td (aa) Tj ET",
           "/Font <</F <</Subtype /Type3 /FontMatrix [0 .1 -.1 0 0 0] /FontBBox [0 0 10 10] "
           "/FirstChar 97 /LastChar 97 /Widths [10] /Encoding <</Differences [97 /x#2Fy]>> "
           "/CharProcs <</x#2Fy 3 0 R>> >> >>",
           {PdfStreamText("", "10 0 0 0 10 10 d1 0 0 10 10 re f")});
  EXPECT_EQ(page.At(5, 10), kBlack);
  EXPECT_EQ(page.At(15, 10), kBlack);
  EXPECT_EQ(page.At(25, 10), kWhite);
}

// Text in a hidden layer is skipped whole, though what its operators say of lines and spacing
// still applies. Invisible text advances as it would if it were shown.
TEST_F(PdfPages, HiddenTextIsSkippedWhole) {
  const auto page = [](const std::string& content) {
    return Draw("BT /F 12 Tf 2 Tc 10 TL 2 25 Td " + content + " (W) Tj ET",
                "/Properties <</L 3 0 R>>", {"<</Type /OCG /Name (L)>>"},
                "/OCProperties <</OCGs [3 0 R] /D <</OFF [3 0 R]>> >>");
  };
  EXPECT_EQ(page("/OC /L BDC [(i) -200 (W)] TJ (ii) Tj EMC"), page(""));
  EXPECT_EQ(page("/OC /L BDC (i) ' 1 3 (i) \" 5 0 Td EMC"), page("T* 1 Tw 3 Tc T* 5 0 Td"));
  EXPECT_NE(page("3 Tr (i) Tj 0 Tr"), page(""));
}

// A font that is neither embedded nor standard and has no widths advances by the widths of the
// program that draws it, whether its text is shown or invisible.
TEST_F(PdfPages, AFontWithoutWidthsAdvancesByItsProgram) {
  const auto page = [](const std::string& font, const std::string& text) {
    return Draw("BT /F 12 Tf 2 10 Td " + text + " ET",
                "/Font <</F <</Subtype /Type1 /BaseFont /" + font + ">> >>");
  };
  for (const std::string text : {"(iliW) Tj", "3 Tr (ilil) Tj 0 Tr (W) Tj"})
    EXPECT_EQ(page("PlainSans", text), page("Helvetica", text)) << text;
}

// The darkest green of the pixels from (x0, y0) up to (x1, y1).
int Darkest(const Picture& page, int x0, int y0, int x1, int y1) {
  int darkest = UINT8_MAX;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) darkest = std::min(darkest, page.At(x, y)[1]);
  }
  return darkest;
}

// A cross of strokes one sample wide, in 7 by 10 samples, drawn at 0.6 points a sample at many
// places, as a bitmap font draws its glyphs: no stroke may vanish from any of them.
TEST_F(PdfPages, ReducedImagesKeepEveryStroke) {
  constexpr int kCrossHeight = 10;
  std::string rows;
  for (int y = 0; y < kCrossHeight; ++y) rows += y == 3 ? "FE" : "10";
  std::string gray_rows;
  for (int y = 0; y < kCrossHeight; ++y) gray_rows += y == 3 ? "00000000000000" : "FFFFFF00FFFFFF";
  const std::string entries = "/Subtype /Image /Width 7 /Height 10 /Filter /ASCIIHexDecode ";
  const std::string kImages[] = {
      PdfStreamText(entries + "/ImageMask true /Decode [1 0]", rows + ">"),
      PdfStreamText(entries + "/ColorSpace /DeviceGray /BitsPerComponent 8", gray_rows + ">")};
  constexpr double kStep = 6.3;
  constexpr int kCrosses = 6;
  std::string content;
  for (int i = 0; i < kCrosses; ++i)
    content += Format("q 4.2 0 0 6 %.1f 10 cm /I Do Q ", 1 + i * kStep);
  for (const std::string& image : kImages) {
    const Picture page = Draw(content, "/XObject <</I 3 0 R>>", {image});
    for (int i = 0; i < kCrosses; ++i) {
      const int left = static_cast<int>(1 + i * kStep);
      EXPECT_LT(Darkest(page, left, 10, left + 5, 12), 200) << "upright stroke " << i;
      EXPECT_LT(Darkest(page, left, 10, left + 1, 16), 200) << "level stroke " << i;
    }
  }
}

// Lines one sample wide, 16 samples to a pixel, first halved before they are drawn: every pixel
// keeps its share of the ink, as a light line, whichever sample its line is on.
TEST_F(PdfPages, FineBitsKeepEveryLineWhenHalved) {
  constexpr int kPixels = 16;
  constexpr int kSamplesPerPixel = 16;
  std::string row;
  for (int pixel = 0; pixel < kPixels; ++pixel) row += pixel % 2 == 0 ? "0100" : "0080";
  const std::string data = row + row + ">";
  const std::string size =
      Format("/Width %d /Height 2 /Filter /ASCIIHexDecode ", kPixels * kSamplesPerPixel);
  const std::string lines =
      PdfStreamText("/Subtype /Image " + size + "/ImageMask true /Decode [1 0]", data);
  const std::string kCases[] = {
      "/Subtype /Image " + size + "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
      "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
      "/Mask 4 0 R /Filter /ASCIIHexDecode"};
  const Objects kImages[] = {
      {lines}, {PdfStreamText(kCases[0], data)}, {PdfStreamText(kCases[1], "FF0000>"), lines}};
  for (const Objects& image : kImages) {
    const Picture page = Draw("q 16 0 0 2 0 10 cm /I Do Q", "/XObject <</I 3 0 R>>", image);
    for (int x = 0; x < kPixels; ++x) {
      constexpr int kLightest = 250, kDarkest = 230;
      EXPECT_THAT(page.At(x, 11)[1], testing::AllOf(testing::Lt(kLightest), testing::Gt(kDarkest)))
          << image[0].substr(0, 60) << " at " << x;
    }
  }
}

// One image drawn again and again on a page, most ways more than twice, in ways that change its
// colours or its size: each draw shows what it shows when it is the only one. DeviceRGB is
// managed, so that a form's /DefaultRGB takes its place, and images are reduced to 8 samples.
TEST_F(PdfPages, AnImageDrawnAgainLooksAsItDoesAlone) {
  const auto set = [](const char* profile, int smallest) {
    ColorMgr_Uninstall();
    ini_SetString("ColorProfile[Input][RGB][All]", profile);
    ini_SetInt("ImageResizerMinWH", smallest);
  };
  set("sRGB", 8);
  const ScopeExit restore([&] { set("", 32); });
  constexpr int kSide = 64;  // samples, drawn over 6 points or 3, which reduces them to 32 or 16
  std::string rows;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x)
      rows += Format("%02X%02X80", (x * 37 + y * 91) % 256, (x * 53 + y * 17) % 256);
  }
  const std::string image =
      Format("/Subtype /Image /Width %d /Height %d /BitsPerComponent 8 /Filter /ASCIIHexDecode ",
             kSide, kSide);
  const auto cal_rgb = [](const char* gamma) {
    return Format("[/CalRGB <</WhitePoint [.9505 1 1.089] /Gamma [%s %s %s]>>]", gamma, gamma,
                  gamma);
  };
  const auto form = [](const std::string& entries, const std::string& resources,
                       const char* content) {
    return Form(entries + " /Resources <<" + resources + ">>", content);
  };
  const Objects objects = {
      PdfStreamText(image + "/ColorSpace /CS", rows + ">"),         // 3: by a named space
      PdfStreamText(image + "/ColorSpace /DeviceRGB", rows + ">"),  // 4
      form("", "/ColorSpace <</CS " + cal_rgb("1") + ">> /XObject <</I 3 0 R>>", "/I Do"),
      form("", "/ColorSpace <</DefaultRGB " + cal_rgb("2.2") + ">> /XObject <</J 4 0 R>>", "/J Do"),
      form("", "/ColorSpace <</DefaultRGB " + cal_rgb("1") + ">> /XObject <</J 4 0 R>>", "/J Do"),
      form("/Group <</S /Transparency /CS /DeviceCMYK /I true>>",
           "/ColorSpace <</CS " + cal_rgb("2.2") + ">> /XObject <</I 3 0 R>>", "/I Do")};
  const std::string resources = "/ColorSpace <</CS " + cal_rgb("2.2") +
                                ">> /XObject <</I 3 0 R /J 4 0 R /A 5 0 R /B 6 0 R /C 7 0 R "
                                "/D 8 0 R>>";
  // Five to a row, in four rows, from the bottom.
  const std::string kDraws[] = {"/I Do",  "/I Do", "/I Do", "/Saturation ri /I Do",
                                "/Small",  //
                                "/A Do",  "/A Do", "/A Do", "/I Do",
                                "/Small",  //
                                "/J Do",  "/J Do", "/B Do", "/B Do",
                                "/B Do",  //
                                "/C Do",  "/D Do", "/D Do", "/D Do",
                                "/Small"};
  const auto corner = [](size_t draw) {
    return std::pair{1 + 8 * static_cast<int>(draw % 5), 1 + 7 * static_cast<int>(draw / 5)};
  };
  const auto place = [&](size_t draw) {
    const auto [x, y] = corner(draw);
    if (kDraws[draw] == "/Small") return Format("q 3 0 0 3 %d %d cm /I Do Q ", x, y);
    return Format("q 6 0 0 6 %d %d cm %s Q ", x, y, kDraws[draw]);
  };
  const auto area = [&](const Picture& page, size_t draw) {
    const auto [left, bottom] = corner(draw);
    std::vector<Pixel> pixels;
    for (int y = bottom; y < bottom + 6; ++y) {
      for (int x = left; x < left + 6; ++x) pixels.push_back(page.At(x, y));
    }
    return pixels;
  };
  std::string all;
  for (size_t draw = 0; draw < std::size(kDraws); ++draw) all += place(draw);
  const Picture page = Draw(all, resources, objects);
  for (size_t draw = 0; draw < std::size(kDraws); ++draw) {
    EXPECT_EQ(area(page, draw), area(Draw(place(draw), resources, objects), draw))
        << "draw " << draw << ": " << kDraws[draw];
  }
  // The ways differ, so that a draw taken for another would show.
  for (const auto& [one, other] : {std::pair{0, 5}, {0, 10}, {10, 12}, {12, 15}}) {
    EXPECT_NE(area(page, one), area(page, other)) << one << " and " << other;
  }
}

// Rows that the data lack are left out, whether the image is drawn at its own size or reduced.
TEST_F(PdfPages, ImagesShortOfRowsLeaveTheRestOut) {
  for (const int height : {60, 1000}) {
    const std::string entries =
        Format("/Subtype /Image /Width 8 /Height %d /Filter /ASCIIHexDecode ", height);
    const size_t rows = height / 10;  // of a byte of black for each sample
    const Picture page =
        Draw("q 20 0 0 30 0 0 cm /I Do Q 0 0 1 rg q 20 0 0 30 20 0 cm /M Do Q",
             "/XObject <</I 3 0 R /M 4 0 R>>",
             {PdfStreamText(entries + "/ColorSpace /DeviceGray /BitsPerComponent 8",
                            std::string(rows * 8 * 2, '0') + ">"),
              PdfStreamText(entries + "/ImageMask true", std::string(rows * 2, '0') + ">")});
    EXPECT_EQ(page.At(10, 29), kBlack) << height;
    EXPECT_EQ(page.At(30, 29), kBlue) << height;
    EXPECT_EQ(page.At(10, 5), kWhite) << height;
    EXPECT_EQ(page.At(30, 5), kWhite) << height;
  }
}

TEST_F(PdfPages, AnAppearanceIsFittedToItsAnnotation) {
  const std::string annotation = "<</Subtype /Stamp /AP <</N 4 0 R>> /Rect ";
  const Picture page =
      Job(PdfOnePageText("/MediaBox [0 0 20 15] /UserUnit 2 /Annots [" + annotation +
                             "[5 5 10 10] /F 4>>" + annotation + "[15 5 20 10]>>]",
                         {Form("/Matrix [0 1 -1 0 0 0]", "0 0 20 30 re f")}))
          .Draw();
  EXPECT_EQ(page.At(15, 12), kBlack);
  EXPECT_EQ(page.At(15, 17), kWhite);
  EXPECT_EQ(page.At(35, 12), kWhite);
}

// Only what is marked for printing, and is neither hidden nor invisible, is printed: the links of a
// typeset document, which are not marked, show no box, while a link that is shows its border, or
// its own appearance when it has one.
TEST_F(PdfPages, OnlyAnnotationsMarkedForPrintingArePrinted) {
  const std::string stamp = "<</Subtype /Stamp /Rect [5 5 35 25] /AP <</N 3 0 R>> ";
  const std::string link =
      "<</Subtype /Link /Rect [5 5 35 25] /Border [0 0 3] /C [1 0 0] /A <</S /URI /URI (u)>> ";
  const struct {
    std::string annotation;
    Pixel edge;
    Pixel middle;
  } kCases[] = {
      {stamp + "/F 4>>", kBlue, kBlue},   {stamp + "/F 36>>", kBlue, kBlue},  // not viewed
      {stamp + ">>", kWhite, kWhite},     {stamp + "/F 6>>", kWhite, kWhite},
      {stamp + "/F 5>>", kWhite, kWhite}, {link + ">>", kWhite, kWhite},
      {link + "/F 4>>", kRed, kWhite},    {link + "/F 4 /AP <</N 3 0 R>>>>", kBlue, kBlue},
  };
  for (const auto& [annotation, edge, middle] : kCases) {
    const Picture page = Job(PdfOf({""}, "", {Form("", "0 0 1 rg 0 0 40 30 re f"), annotation}, "",
                                   "/Annots [4 0 R]"))
                             .Draw();
    EXPECT_EQ(page.At(6, 15), edge) << annotation;
    EXPECT_EQ(page.At(20, 15), middle) << annotation;
    EXPECT_EQ(page.At(2, 2), kWhite) << annotation;
  }
}

TEST_F(PdfPages, AnAppearanceThatCannotBeReadCostsOnlyItsAnnotation) {
  constexpr const char* annotation = "<</Subtype /Stamp /F 4 /Rect [%s] /AP <</N %d 0 R>>>>";
  const std::string annotations =
      Format(annotation, "0 0 20 30", 4) + Format(annotation, "20 0 40 30", 5);
  Job job(PdfOnePageText(
      "/MediaBox [0 0 40 30] /Annots [" + annotations + "]",
      {PdfStreamText("/Subtype /Form /BBox [0 0 1 1] /Filter /Nope", "x"), Form("", kAll)}));
  EXPECT_EQ(job.DrawNext(), VELTRIP_OK);
  const Picture page = Picture::Of(job.target);
  EXPECT_EQ(page.At(5, 5), kWhite);
  EXPECT_EQ(page.At(25, 5), kBlack);
}

// Without an appearance of its own, and though the form does not ask for them, a text field shows
// its value: centred in a field of one line, at the top of one of several.
TEST_F(PdfPages, TextFieldsWithoutAnAppearanceShowTheirValue) {
  const std::tuple<std::string, int, int> kCases[] = {{"", 13, 23}, {"/Ff 4096", 23, 13}};
  for (const auto& [flags, inked, blank] : kCases) {
    const Picture page =
        Job(PdfOnePageText(
                "/MediaBox [0 0 40 30] /Annots [4 0 R]",
                {"<</Subtype /Widget /FT /Tx /F 4 /Rect [0 0 40 30] /V (II) /DA (/H 12 Tf 0 g) " +
                 flags + ">>"},
                "/AcroForm <</Fields [4 0 R] /DR <</Font <</H <</Type /Font /Subtype /Type1 "
                "/BaseFont /Helvetica>>>>>>>>"))
            .Draw();
    EXPECT_LT(Darkest(page, 0, inked, 40, inked + 1), 100) << flags;
    EXPECT_EQ(Darkest(page, 0, blank, 40, blank + 1), UINT8_MAX) << flags;
  }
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

// Each object that is faulty would paint in the right half; what follows it paints the left.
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
      {"BT /G 20 Tf 20 5 Td <00410042> Tj ET", blank_font, {}},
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
    if (test.right == kWhite) {
      EXPECT_EQ(Darkest(page, 20, 0, 40, 30), UINT8_MAX) << test.content;
    }
    EXPECT_FALSE(log.messages.empty()) << test.content;
  }
}

// Content has no objects to refer to, so a reference in an inline image's dictionary counts as
// null, wherever it stands, and the image is drawn.
TEST_F(PdfPages, AReferenceInAnInlineImageCountsAsNull) {
  for (const std::string entries : {"/CS /G /BPC 8 /DP 7 0 R", "/CS /G /L 3 0 R /BPC 8",
                                    "/IM true /Intent 12 0 R", "/IM true /X [1 0 R] /Y 5 0 R"}) {
    const WarningLog log;
    const Picture page =
        Draw("q 40 0 0 30 0 0 cm BI /W 1 /H 1 " + entries + " ID " + '\0' + " EI Q");
    EXPECT_EQ(page.At(20, 15), kBlack) << entries;
    EXPECT_THAT(log.messages, testing::IsEmpty()) << entries;
  }
}

// Bitmap fonts and scanners write a page of many inline images: each is drawn as the first was,
// whether its data ends well or is cut at its "EI", and the content after the last goes on.
TEST_F(PdfPages, EveryInlineImageOfAPageIsDrawn) {
  constexpr int kDamagedEvery = 10;  // cut at "EI", and then painted red
  std::string content = "0 g";
  for (int i = 0; i < 40 * 30; ++i) {
    const int x = i % 40;
    const int y = i / 40;
    content += Format(" q 1 0 0 1 %d %d cm ", x, y);
    content +=
        i % kDamagedEvery == 0
            ? Format("BI /W 9 /H 9 /BPC 8 /CS /G /F /AHx ID %dz EI Q 1 0 0 rg %d %d 1 1 re f 0 g",
                     i, x, y)
            : std::string("BI /W 1 /H 1 /IM true ID ") + '\0' + " EI Q";
  }
  const std::string file = PdfOf({content});
  TargetSpec spec = SpecOf(400, 300);
  spec.XResolution = spec.YResolution = 720;
  const Picture whole = Job(file, spec).Draw();
  for (int i = 0; i < 40 * 30; ++i) {
    const Pixel expected = i % kDamagedEvery == 0 ? kRed : kBlack;
    ASSERT_EQ(whole.At(i % 40 * 10 + 5, 300 - (i / 40 * 10 + 5)), expected) << i;
  }
  for (const int rows : {16, 64, 256}) {
    spec.Info.Height = rows;
    EXPECT_EQ(Job(file, spec).DrawBands(), whole) << rows;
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
