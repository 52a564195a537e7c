#include <sys/mount.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "api/test_host.h"
#include "codec/format/ffs_jpeg.h"
#include "geometry/point.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"
#include "veltrip/color.h"

namespace veltrip {
namespace {

using Targets = ApiTest;

// Each has a red square in the lower left corner. Neither PostScript page calls `showpage`.
const std::string kPages[] = {
    PdfOf({"1 0 0 rg 0 0 6 6 re f 0 0 1 RG 2 w 9 3 m 37 26 l 11 22 l s"
           " q 12 0 0 9 25 2 cm BI /W 2 /H 2 /BPC 8 /CS /G /F /AHx ID 00ff8040> EI Q"}),
    "%!\n%%BoundingBox: 10 20 50 50\n10 20 translate 1 0 0 setrgbcolor 0 0 6 6 rectfill"
    " 0 0 1 setrgbcolor 2 setlinewidth 9 3 moveto 37 26 lineto 11 22 lineto closepath stroke"
    " 25 2 translate 12 9 scale 2 2 8 [2 0 0 2 0 0] <00ff8040> image",
    "1 0 0 setrgbcolor clippath pathbbox pop pop 6 6 rectfill",
};

TargetSpec TurnedSpec(int rotation) {
  TargetSpec spec = rotation % 180 == 0 ? SpecOf(40, 30) : SpecOf(30, 40);
  spec.Rotation = static_cast<uint16_t>(rotation);
  return spec;
}

TEST_F(Targets, TakeEveryModelAndDepth) {
  for (const int bits : {8, 16}) {
    const int full = (1 << bits) - 1;
    const std::pair<Pixel, Pixel> inks[] = {
        {{0}, {full}}, {{0, 0, 0}, {full, full, full}}, {{0, 0, 0, full}, {0, 0, 0, 0}}};
    for (const auto& [black, white] : inks) {
      const bool cmyk = black.size() == 4;
      for (const std::string& text :
           {PdfOf({cmyk ? "0 0 0 1 k 0 0 6 6 re f" : "0 0 6 6 re f"}),
            std::string(cmyk ? "0 0 0 1 setcmykcolor" : "") + " 0 0 6 6 rectfill"}) {
        const Picture picture = Job(text, SpecOf(40, 30, black.size(), bits)).Draw();
        EXPECT_EQ(picture.At(2, 2), black);
        EXPECT_EQ(picture.At(8, 8), white);
        EXPECT_EQ(picture.AlphaAt(8, 8), full);
      }
    }
  }
}

// On CMYK, gray is black ink and RGB is the three others, however alike the two colours look; so
// is a gray stroke after the RGB colour of an uncoloured pattern's cell.
TEST_F(Targets, KeepGrayAndRgbApartOnCmyk) {
  const std::string cell =
      PdfStreamText("/PatternType 1 /PaintType 2 /BBox [0 0 10 10] /XStep 10 /YStep 10",
                    "0 0 10 10 re f 0 0 m 10 10 l S");
  const Picture page =
      Job(PdfOf({"0 0 0 rg 0 0 5 30 re f 0 g 5 0 5 30 re f 0.5 g 10 0 5 30 re f"
                 " 0.5 0.5 0.5 rg 15 0 5 30 re f /P0 cs 0 0 0 /P scn 0 G 4 w 26 4 10 20 re B"},
                "/Pattern << /P 3 0 R >> /ColorSpace << /P0 [/Pattern /DeviceRGB] >>", {cell}),
          SpecOf(40, 30, 4))
          .Draw();
  EXPECT_EQ(page.At(2, 15), Pixel({255, 255, 255, 0}));
  EXPECT_EQ(page.At(7, 15), Pixel({0, 0, 0, 255}));
  EXPECT_EQ(page.At(12, 15), Pixel({0, 0, 0, 128}));
  EXPECT_EQ(page.At(17, 15), Pixel({128, 128, 128, 0}));
  EXPECT_EQ(page.At(31, 14), Pixel({255, 255, 255, 0}));
  EXPECT_EQ(page.At(25, 14), Pixel({0, 0, 0, 255}));
}

// Six inks, the last two a spot orange and green: the manager's output space describes the target.
TEST_F(Targets, TakeMoreInksThanCmyk) {
  const char* names[] = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"};
  const double inks[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, 1, 0, 1, 0, 1, 0};
  ClassRecord* relay = GCO_FindClass("ColorMgrInks");
  using Install =
      void (*)(ClassRecord*, const char**, int32_t, const double*, ObjectHeader*, int32_t);
  GCO_CLASS_METHOD(Install, relay, COLOR_INSTALL)(relay, names, 6, inks, nullptr, 0);
  ObjectHeader* space = ColorMgr_GetOutputSpace();
  const std::string text =
      PdfOf({"0.5 0 0 0 k 0 0 10 10 re f /O cs 1 sc 10 0 10 10 re f 1 0 0 rg 20 0 10 10 re f"},
            "/ColorSpace << /O [/Separation /Orange /DeviceCMYK << /FunctionType 2 /Domain [0 1]"
            " /N 1 /C0 [0 0 0 0] /C1 [0 0.5 1 0] >>] >>");
  for (const int bits : {8, 16}) {
    const int full = (1 << bits) - 1;
    TargetSpec spec = SpecOf(40, 30, 6, bits);
    spec.Info.ColorSpace = space;
    const Picture picture = Job(text, spec).Draw();
    EXPECT_EQ(picture.At(5, 5), (Pixel{(full + 1) / 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(picture.At(15, 5), (Pixel{0, 0, 0, 0, full, 0}));
    EXPECT_EQ(picture.At(25, 5), (Pixel{0, full, full, 0, 0, 0}));
    EXPECT_EQ(picture.At(35, 5), Pixel(6, 0));
    spec.Info.Height = 7;
    EXPECT_EQ(Job(text, spec).DrawBands(), picture);
  }
  GCO_Discard(space);
  ColorMgr_Uninstall();
}

TEST_F(Targets, RotationTurnsThePageAnticlockwise) {
  for (const std::string& text : kPages) {
    EXPECT_EQ(Job(text, TurnedSpec(0)).Draw().At(0, 0), kRed);
    EXPECT_EQ(Job(text, TurnedSpec(90)).Draw().At(29, 0), kRed);
    EXPECT_EQ(Job(text, TurnedSpec(180)).Draw().At(39, 29), kRed);
    EXPECT_EQ(Job(text, TurnedSpec(270)).Draw().At(0, 39), kRed);
  }
}

TEST_F(Targets, BandsAndRectanglesAreCutFromTheWholePage) {
  for (const std::string& text : kPages) {
    for (const int rotation : {0, 90, 180, 270}) {
      for (const auto& [colors, bits] : {std::pair{3, 8}, {1, 16}, {4, 16}}) {
        SCOPED_TRACE(Format("%s turned %d, %d colours of %d bits", text, rotation, colors, bits));
        TargetSpec spec = TurnedSpec(rotation);
        spec.Info.NComponents = colors + 1;
        spec.Info.BitsPerComponent = bits;
        const Picture whole = Job(text, spec).Draw();
        spec.Info.Height = 7;
        Job bands(text, spec);
        EXPECT_EQ(VeltRIP_GetNBands(bands.document, bands.target), (spec.PageHeight + 6) / 7);
        EXPECT_EQ(bands.DrawBands(), whole);
        EXPECT_EQ(bands.DrawNext(), VELTRIP_NO_MORE_PAGES);

        spec.Info.Width = 11;
        Job tiles(text, spec);
        for (const BandRect rect : {BandRect{3, 20, 14, 27}, BandRect{17, 5, 28, 12}}) {
          ASSERT_EQ(VeltRIP_DrawRect(tiles.document, tiles.target, &rect), VELTRIP_OK);
          Picture expected = {11, colors + 1, {}};
          for (int y = rect.y0; y < rect.y1; ++y) {
            expected.rows.emplace_back(&whole.rows[y][(colors + 1) * rect.x0],
                                       &whole.rows[y][(colors + 1) * rect.x1]);
          }
          EXPECT_EQ(Picture::Of(tiles.target), expected);
        }
      }
    }
  }
}

// Each band is drawn from one run of the page, whose record may also lie in a file. The pieces
// straddle the edges of bands of 7 rows.
TEST_F(Targets, BandsDrawnFromTheRecordOfThePageMatchIt) {
  const std::string form = "/Subtype /Form /BBox [0 0 40 30] ";
  const std::string pdf = PdfOf(
      {"q 0 0 30 17 re W n /S sh Q"
       " BT /F 11 Tf 2 20 Td (Bands) Tj ET"
       " q 1 0 0 RG 3 w 1 J [4 2] 0 d 2 2 m 38 27 l S Q"
       " q /Soft gs 0 0 1 rg 4 4 30 20 re f Q"
       " q /Half gs /K Do Q"
       " q 20 0 0 13 18 9 cm /I Do Q"
       " q /Light gs 1 1 0 rg 10 3 24 12 re f Q"},
      "/Font << /F << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"
      " /Shading << /S << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 30 17] /Extend [true "
      "true] /Function << /FunctionType 2 /Domain [0 1] /N 1 /C0 [1 0 0] /C1 [0 1 0] >> >> >>"
      " /ExtGState << /Soft << /SMask << /S /Luminosity /G 3 0 R >> >> /Half << /ca .5 >>"
      " /Light << /BM /Screen >> >>"
      " /XObject << /K 4 0 R /I 5 0 R >>",
      {PdfStreamText(form + "/Group << /S /Transparency /CS /DeviceGray >>",
                     ".8 g 0 0 20 30 re f .3 g 20 0 20 30 re f"),
       PdfStreamText(
           "/Subtype /Form /BBox [0 0 24 20] /Group << /S /Transparency /I true /K true >>",
           "1 0 1 rg 5 5 12 12 re f 0 1 1 rg 11 11 12 12 re f"),
       PdfStreamText("/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace "
                     "/DeviceRGB /SMask 6 0 R /Filter /ASCIIHexDecode",
                     "FF000000FF00 0000FFFFFF00>"),
       PdfStreamText("/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace "
                     "/DeviceGray /Filter /ASCIIHexDecode",
                     "FF80 40FF>")});
  const std::string postscript =
      "/Times-Roman 12 selectfont 3 16 moveto (Bands) show"
      " 0 0 1 setrgbcolor 4 setlinewidth 1 setlinejoin 2 3 moveto 30 25 lineto 35 5 lineto stroke"
      " gsave 20 9 translate 12 13 scale 2 2 8 [2 0 0 2 0 0] <00ff8040> image grestore"
      " 1 0 0 setrgbcolor 0 0 moveto 6 0 rlineto 0 28 rlineto closepath fill"
      " gsave 8 2 22 15 rectclip << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [8 2 30 17]"
      " /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [1 1 0] /N 1 >> >> shfill"
      " grestore";
  // More requests than the record holds in one piece.
  const std::string many =
      "0 1 4199 { /i exch def i 7 mod 7 div setgray i 40 mod i 40 idiv 30 mod 1 1 rectfill } for";
  for (const std::string* text : {&pdf, &postscript, &many}) {
    for (const int megabytes : {16, 0}) {
      SCOPED_TRACE(Format("%s with %d MB in memory", text->substr(0, 8), megabytes));
      ini_SetInt("RIPBandRecordMB", megabytes);
      const Picture whole = Job(*text).Draw();
      TargetSpec band = SpecOf(40, 30);
      band.Info.Height = 7;
      EXPECT_EQ(Job(*text, band).DrawBands(), whole);
    }
  }
  ini_SetInt("RIPBandRecordMB", 16);
}

// A page that the renderer tiles with patterns runs once for all its bands, which draw the cells
// from what painted them then: in a band far from the one that the page ran for, for a second
// colour of the same pattern, and for a pattern that an earlier page used too.
TEST_F(Targets, BandsOfAPageThatTilesPatternsRunItOnce) {
  const std::string cells =
      "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 ";
  const std::string uncoloured =
      "/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 5 5] /XStep 5 /YStep 5 ";
  const std::string pdf_page =
      "/Pattern cs /P scn 0 0 40 12 re f"
      " /CS0 cs 0 1 0 /U scn 0 20 14 10 re f 1 0 1 /U scn 26 20 14 10 re f 0 1 0 /U scn 15 20 10 5 "
      "re f BT /F 6 Tf 2 14 Td (Hi) Tj ET";
  const std::string pdf = PdfOf(
      {pdf_page, "/Pattern cs /P scn 5 3 30 24 re f"},
      "/Pattern << /P 3 0 R /U 4 0 R >> /ColorSpace << /CS0 [/Pattern /DeviceRGB] >>"
      " /Font << /F << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>",
      {PdfStreamText(cells + "/Resources << >>",
                     "1 0 0 rg 0 0 2 2 re f 0 0 1 RG .5 w 0 4 m 4 0 l S"
                     " q 2 0 0 2 2 2 cm BI /W 2 /H 2 /BPC 8 /CS /G /F /AHx ID 00ff8040> EI Q"),
       PdfStreamText(uncoloured + "/Resources << >>", "0 0 2 5 re f 0 0 5 1 re f")});
  const std::string postscript =
      "%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n"
      "/P << " +
      cells +
      "/PaintProc { pop 1 0 0 setrgbcolor 0 0 2 2 rectfill"
      " 0 0 1 setrgbcolor .5 setlinewidth 0 4 moveto 4 0 lineto stroke"
      " gsave 2 2 translate 2 2 scale 2 2 8 [2 0 0 2 0 0] <00ff8040> image grestore } >>"
      " matrix makepattern def"
      " /U << " +
      uncoloured +
      "/PaintProc { pop 0 0 2 5 rectfill 0 0 5 1 rectfill } >>"
      " matrix makepattern def\n"
      "%%Page: 1 1\n"
      "P setpattern 0 0 40 12 rectfill [/Pattern /DeviceRGB] setcolorspace"
      " 0 1 0 U setcolor 0 20 14 10 rectfill 1 0 1 U setcolor 26 20 14 10 rectfill"
      " 0 1 0 U setcolor 15 20 10 5 rectfill"
      " 0 setgray /Helvetica 6 selectfont 2 14 moveto (Hi) show showpage\n"
      "%%Page: 2 2\nP setpattern 5 3 30 24 rectfill showpage\n%%EOF\n";
  constexpr int kScale = 10;  // pixels to a point
  TargetSpec spec = SpecOf(40 * kScale, 30 * kScale);
  spec.XResolution = spec.YResolution = 72 * kScale;
  int heard = 0;
  spec.TextCallbackData = &heard;
  spec.TextCallback = [](void* data, const void*, int32_t, int32_t, double, double, double,
                         double) { ++*static_cast<int*>(data); };
  for (const std::string* text : {&pdf, &postscript}) {
    const Picture first = Job(*text, spec).Draw(0);
    const Picture second = Job(*text, spec).Draw(1);
    EXPECT_EQ(first.At(5, 5), kRed) << text->substr(0, 4);  // a cell of the pattern, not its colour
    // Rows of a band, and megabytes of the record in memory.
    for (const auto& [rows, megabytes] : {std::pair{16, 16}, {64, 16}, {256, 16}, {16, 0}}) {
      SCOPED_TRACE(Format("%s in bands of %d rows, %d MB", text->substr(0, 4), rows, megabytes));
      ini_SetInt("RIPBandRecordMB", megabytes);
      TargetSpec band = spec;
      band.Info.Height = rows;
      heard = 0;
      Job bands(*text, band);
      EXPECT_EQ(bands.DrawBands(0), first);
      EXPECT_EQ(bands.DrawBands(1), second);
      EXPECT_EQ(heard, 1);
    }
    // Rectangles of the first page, the second drawn from what the first kept.
    TargetSpec tile = spec;
    tile.Info.Width = 133;
    tile.Info.Height = 61;
    Job tiles(*text, tile);
    for (const BandRect rect : {BandRect{7, 203, 140, 264}, BandRect{251, 13, 384, 74}}) {
      ASSERT_EQ(VeltRIP_DrawRect(tiles.document, tiles.target, &rect), VELTRIP_OK);
      Picture expected = {tile.Info.Width, 4, {}};
      for (int y = rect.y0; y < rect.y1; ++y)
        expected.rows.emplace_back(&first.rows[y][4 * rect.x0], &first.rows[y][4 * rect.x1]);
      EXPECT_EQ(Picture::Of(tiles.target), expected) << rect.x0 << "," << rect.y0;
    }
  }
  ini_SetInt("RIPBandRecordMB", 16);
}

// A band draws a stroke as the whole page does, to the last level: where a curve of it lies outside
// the band, and joins a line that crosses into it; and where the page's coordinates of a curve
// round otherwise than the band's would.
TEST_F(Targets, BandsStrokeCurvesAsThePageDoes) {
  const auto TallPage = [](const std::string& content) {
    std::string file = PdfOf({content});
    const std::string box = "/MediaBox [0 0 40 30]";
    return file.replace(file.find(box), box.size(), "/MediaBox [0 0 248.4 595.44]");
  };
  struct Case {
    const char* name;
    std::string text;
    TargetSpec spec;
  };
  TargetSpec tall = SpecOf(345, 827);
  tall.XResolution = tall.YResolution = 100;
  const Case cases[] = {
      {"a curve beyond the band",
       PdfOf({"0.5 g 0 0 40 30 re f 1 g 0.659 w 10 M 9.893 28.303 m"
              " 15.469 29.113 10.722 28.731 6.426 28.966 c 22.941 2.850 l S"}),
       SpecOf(40, 30)},
      {"a curve in the band",
       TallPage("0.72 0 0 0.72 0 0 cm 0.5 g 0 0 345 827 re f 1 g 4.107222080230713 w 3.8637 M"
                " 335.33236111111108 234.71347222222221 m 337.29472222222222 231.47611111111109"
                " 338.40125 229.64833333333334 340.36361111111108 226.4109722222222 c S"),
       tall},
  };
  for (const auto& [name, text, spec] : cases) {
    SCOPED_TRACE(name);
    const Picture whole = Job(text, spec).Draw();
    for (const int rows : {7, 64, 400}) {
      TargetSpec band = spec;
      band.Info.Height = rows;
      EXPECT_EQ(Job(text, band).DrawBands(), whole) << rows << " rows";
    }
  }
}

// A pen far wider than the curve it follows, in PDF and in PostScript, whole and in bands: along
// a tiny loop with a cusp it covers a disc about the cusp with no miter spike out of it, and a
// hairpin of coincident control points ends round at its turn, behind its butt start. So it does
// where the stroke becomes an outline that is filled: in a pattern's colour, under a scale that
// stretches the pen, and after strokepath.
TEST_F(Targets, AWidePenTurnsRoundAtTheCuspOfATinyCurve) {
  constexpr int kScale = 10;  // pixels to a point
  const std::string loop = "9.9 15 m 10.1 15.2 9.9 15.2 10.1 15 c";
  const std::string hairpin = "22 15 m 34 15 34 15 22 15 c";
  const std::string cell = PdfStreamText(
      "/PatternType 1 /PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10", "0 g 0 0 10 10 re f");
  const std::string pdf_strokes = "0 J 0 j 12 w " + loop + " S 8 w " + hairpin + " S";
  const std::string ps_strokes =
      " 0 setlinecap 0 setlinejoin 12 setlinewidth 9.9 15 moveto 10.1 15.2 9.9 15.2 10.1 15"
      " curveto STROKE 8 setlinewidth 22 15 moveto 34 15 34 15 22 15 curveto STROKE showpage";
  const auto postscript = [&](const std::string& setup, const std::string& stroke) {
    std::string text = setup + ps_strokes;
    for (size_t at; (at = text.find("STROKE")) != std::string::npos;) text.replace(at, 6, stroke);
    return text;
  };
  const std::string ps_pattern =
      "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10"
      " /PaintProc { pop 0 setgray 0 0 10 10 rectfill } >> matrix makepattern setpattern";
  struct Case {
    const char* name;
    std::string text;
    double y_scale;  // of the page's space against the strokes' own
  };
  const Case cases[] = {
      {"PDF", PdfOf({pdf_strokes}), 1},
      {"PDF in a pattern",
       PdfOf({"/Pattern CS /P0 SCN " + pdf_strokes}, "/Pattern << /P0 3 0 R >>", {cell}), 1},
      {"PostScript", postscript("", "stroke"), 1},
      {"PostScript stretched", postscript("1 0.8 scale", "stroke"), 0.8},
      {"PostScript in a pattern", postscript(ps_pattern, "stroke"), 1},
      {"PostScript strokepath", postscript("", "strokepath fill"), 1},
  };
  TargetSpec spec = SpecOf(40 * kScale, 30 * kScale);
  spec.XResolution = spec.YResolution = 72 * kScale;
  const GxPoint cusp = {10, 15.15};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture whole = Job(c.text, spec).Draw();
    const auto at = [&](GxPoint point) {
      return whole.At(static_cast<int>(point.x * kScale),
                      static_cast<int>(point.y * c.y_scale * kScale));
    };
    for (int i = 0; i < 16; ++i) {
      const double angle = std::numbers::pi * i / 8;
      const GxPoint direction = {std::cos(angle), std::sin(angle)};
      EXPECT_EQ(at(cusp + direction * 5), kBlack) << i;
      EXPECT_EQ(at(cusp + direction * 7.5), kWhite) << i;
    }
    EXPECT_EQ(at({33, 15}), kBlack);  // beyond the turn at 31, within the pen
    EXPECT_EQ(at({31, 18.5}), kBlack);
    EXPECT_EQ(at({35.5, 15}), kWhite);
    EXPECT_EQ(at({21, 15}), kWhite);  // behind the start
    EXPECT_EQ(at({23, 15}), kBlack);
    for (const int rows : {16, 64, 256}) {
      TargetSpec band = spec;
      band.Info.Height = rows;
      EXPECT_EQ(Job(c.text, band).DrawBands(), whole) << rows << " rows";
    }
  }
}

// A band lays the dashes of a stroke as the whole page does: lines that come from far off the page,
// whose dashes would be cut and rounded where the band's box lies, keep every level.
TEST_F(Targets, BandsDashStrokesAsThePageDoes) {
  std::string content = "0 g";
  for (int i = 1; i <= 12; ++i) {
    const double turn = 0.553 * i;
    content += Format(
        " q %.4f %.4f %.4f %.4f 20 15 cm %d J %d j %.2f w [%.2f %.2f] %.1f d"
        " -100000 %d m 100000 %d l -3000 -200 m -1000 5000 3000 -4000 4000 %d l S Q",
        std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), i % 3, i / 2 % 3,
        0.3 + 0.9 * i, 0.05 + 0.37 * i, 0.11 + 1.29 * i, 1000.7 * i, i, i + 1, i);
  }
  const std::string text = PdfOf({content});
  TargetSpec spec = SpecOf(400, 300);
  spec.XResolution = spec.YResolution = 720;
  const Picture whole = Job(text, spec).Draw();
  for (const int rows : {7, 64}) {
    TargetSpec band = spec;
    band.Info.Height = rows;
    EXPECT_EQ(Job(text, band).DrawBands(), whole) << rows << " rows";
  }
}

// Each band of a page starts from the device's own clip, whatever clip the page before it left.
TEST_F(Targets, BandsOfAPageStartFromTheDevicesClip) {
  const std::string text =
      PdfOf({"5 5 10 10 re W n 1 0 0 rg 0 0 40 30 re f", "0 0 1 rg 0 0 40 30 re f"});
  const Picture whole = Job(text).Draw(1);
  TargetSpec band = SpecOf(40, 30);
  band.Info.Height = 7;
  Job bands(text, band);
  bands.DrawBands(0);
  EXPECT_EQ(bands.DrawBands(1), whole);
}

TEST_F(Targets, ARectangleMustFitTheTargetAndMeetThePage) {
  Job job(kPages[0]);
  // Only a rectangle of the target's size can be drawn at all.
  for (const BandRect rect :
       {BandRect{0, 0, 39, 30}, BandRect{0, 0, 40, 31}, BandRect{INT32_MIN, 0, INT32_MAX, 30}}) {
    EXPECT_EQ(VeltRIP_DrawRect(job.document, job.target, &rect), VELTRIP_FAILED);
  }
  for (const BandRect rect : {BandRect{40, 0, 80, 30}, BandRect{-41, 0, -1, 30},
                              BandRect{0, -31, 40, -1}, BandRect{0, 30, 40, 60}}) {
    EXPECT_EQ(VeltRIP_DrawRect(job.document, job.target, &rect), VELTRIP_NOTHING_TO_DRAW);
  }
  EXPECT_EQ(job.DrawNext(), VELTRIP_NO_MORE_PAGES);
}

TEST_F(Targets, ALargePageIsWholeAfterSkippedOnes) {
  Job job("showpage 0 0 700 900 rectfill showpage", SpecOf(700, 900, 1));
  EXPECT_EQ(job.Draw(1).At(699, 899), Pixel{0});
}

TEST_F(Targets, DrawIntoTheHostsBufferAndIntoAFile) {
  // The first page screens, so that it is drawn as a group of its own.
  const std::string screened =
      PdfOf({"1 0 0 rg 0 0 40 8 re f q /Light gs 0 0 1 rg 10 5 20 20 re f Q"},
            "/ExtGState << /Light << /BM /Screen >> >>");
  TargetSpec spec = SpecOf(40, 30);
  std::vector<uint8_t> memory(40 * 30 * 4);
  ClassRecord* buffers = GCO_FindClass("ImageBuffer");
  using Over = ObjectHeader* (*)(ClassRecord*, ImageInfo*, uint8_t*, size_t);
  Picture expected;
  for (const std::string* text : {&screened, &kPages[0]}) {
    expected = Job(*text).Draw();
    spec.Buffer = GCO_CLASS_METHOD(Over, buffers, IMAGE_OVER)(buffers, &spec.Info, memory.data(),
                                                              memory.size());
    EXPECT_EQ(Job(*text, spec).Draw(), expected);
    EXPECT_TRUE(std::ranges::equal(std::span(memory).last(160), expected.rows.back()));
    EXPECT_EQ(GCO_RefCount(spec.Buffer), 1);
    GCO_Discard(std::exchange(spec.Buffer, nullptr));
  }

  const ScratchDirectory directory;
  {
    Job job(kPages[0]);
    spec.FileBacked = 1;
    job.target = VeltRIP_ReSpecTarget(job.target, directory.Path("first").c_str(), &spec);
    job.target = VeltRIP_ReTarget(job.target, directory.Path("second").c_str());
    EXPECT_EQ(job.Draw(), expected);
  }
  EXPECT_TRUE(directory.Read("second").ends_with(AsText(memory)));
}

TEST_F(Targets, TwoTargetsAndTwoDocumentsDoNotDisturbEachOther) {
  for (const std::string& text : {kPages[0], kPages[1]}) {
    Job job(text);
    const Picture colored = job.Draw();
    const TargetSpec spec = SpecOf(40, 30, 1);
    RipTarget* gray = VeltRIP_CreateTarget(job.document, nullptr, &spec);
    VeltRIP_SetNextPage(job.document, nullptr, 0);
    EXPECT_EQ(VeltRIP_DrawNextPage(job.document, gray), VELTRIP_OK);
    EXPECT_EQ(Picture::Of(job.target), colored);
    EXPECT_EQ(job.Draw(), colored);
    EXPECT_EQ(Picture::Of(gray), Job(text, spec).Draw());
    VeltRIP_CloseTarget(gray);
    EXPECT_EQ(job.Draw(), colored);
  }
}

TEST_F(Targets, AreErasedToWhiteOrToNothing) {
  TargetSpec spec = SpecOf(40, 30);
  const Job opaque(kPages[0], spec);
  EXPECT_EQ(VeltRIP_EraseTarget(opaque.target), VELTRIP_OK);
  EXPECT_EQ(Picture::Of(opaque.target).At(0, 0), kWhite);

  spec.Transparent = 1;
  Job clear(kPages[0], spec);
  const Picture picture = clear.Draw();
  EXPECT_EQ(picture.AlphaAt(0, 0), 255);
  EXPECT_EQ(picture.AlphaAt(0, 29), 0);
  VeltRIP_EraseTarget(clear.target);
  EXPECT_EQ(Picture::Of(clear.target).AlphaAt(0, 0), 0);
}

// TIFF with alpha, as a writer reads the target.
std::string WrittenTiff(RipTarget* target) {
  const Ref<FFsBuf> memory = FFsBuf::NewOwnedWriter();
  GCO_Use(ToHost(memory.get()));
  EXPECT_EQ(VeltRIP_FFsWriteTIFF(target, 1, ToHost(memory.get())), VELTRIP_OK);
  return std::string(AsText(memory->GetBuffer()));
}

// The second page paints one corner, after a first that painted all. Neither is looked at before
// it is written, so what the writer reads comes straight from the erase. The pages drawn alone,
// and then the second and a third that paints another corner, are erased into a buffer that the
// host has looked at, and so holds every pixel.
TEST_F(Targets, KeepNothingOfTheLastPage) {
  struct Case {
    int colors, bits, transparent, flattened;
  };
  const std::string pages =
      PdfOf({"1 0 0 rg 0 0 40 30 re f", "0 0 1 rg 30 20 4 4 re f", "0 1 0 rg 0 0 4 4 re f"});
  // CMYK white is not one byte repeated, and gray at sixteen bits is two bytes a value.
  for (const auto& [colors, bits, transparent, flattened] :
       {Case{3, 8, 0, 0}, {3, 8, 1, 0}, {3, 8, 1, 1}, {4, 8, 0, 0}, {1, 16, 0, 0}, {1, 16, 1, 1}}) {
    TargetSpec spec = SpecOf(40, 30, colors, bits);
    spec.Transparent = transparent;
    spec.Flattened = flattened;
    Job alone(pages, spec);
    Picture::Of(alone.target);
    const Picture expected = alone.Draw(1);
    const std::string expected_file = WrittenTiff(alone.target);

    Job job(pages, spec);
    ASSERT_EQ(job.DrawNext(), VELTRIP_OK);
    WrittenTiff(job.target);
    ASSERT_EQ(job.DrawNext(), VELTRIP_OK);
    const std::string description =
        testing::PrintToString(std::array{colors, bits, transparent, flattened});
    EXPECT_EQ(WrittenTiff(job.target), expected_file) << description;
    EXPECT_EQ(Picture::Of(job.target), expected) << description;
    EXPECT_EQ(job.Draw(1), expected) << description;
    EXPECT_EQ(job.Draw(2), Job(pages, spec).Draw(2)) << description;
  }
}

TEST_F(Targets, ImpossibleOnesAreRefused) {
  const WarningLog quiet;
  TargetSpec no_resolution = SpecOf(9, 9);
  no_resolution.YResolution = 0;
  TargetSpec no_file = SpecOf(9, 9);
  no_file.FileBacked = 1;
  for (const TargetSpec& spec : {SpecOf(0, 9), SpecOf(9, -1), SpecOf(9, 9, 2), SpecOf(9, 9, 3, 4),
                                 SpecOf(1 << 28, 1 << 28), no_resolution, no_file}) {
    EXPECT_EQ(Job(kPages[0], spec).target, nullptr);
  }
  EXPECT_EQ(Job(kPages[0], TurnedSpec(45)).DrawNext(), VELTRIP_FAILED);
}

// A red pixel beside an untouched one.
class Writers : public ApiTest {
 protected:
  RipTarget* Drawn(int colors, int bits = 8, bool transparent = false) {
    TargetSpec spec = SpecOf(2, 1, colors, bits);
    spec.Transparent = transparent;
    job_.emplace("1 0 0 setrgbcolor 0 0 1 1 rectfill", spec).Draw();
    return job_->target;
  }
  std::string Written() const { return directory_.Read("out"); }
  const char* Path() const { return path_.c_str(); }

 private:
  std::optional<Job> job_;
  ScratchDirectory directory_;
  std::string path_ = directory_.Path("out");
};

using namespace std::string_literals;

TEST_F(Writers, Ppm) {
  for (const bool transparent : {false, true}) {
    ASSERT_EQ(VeltRIP_WritePPM(Drawn(3, 8, transparent), Path()), VELTRIP_OK);
    EXPECT_EQ(Written(), "P6\n2 1\n255\n\xFF\0\0\xFF\xFF\xFF"s);
  }
  RipTarget* deep = Drawn(1, 16);
  ASSERT_EQ(VeltRIP_WritePPM(deep, Path()), VELTRIP_OK);
  const int gray = Picture::Of(deep).At(0, 0)[0];
  EXPECT_EQ(Written(), "P5\n2 1\n65535\n"s + char(gray >> 8) + char(gray) + "\xFF\xFF");
  EXPECT_EQ(VeltRIP_WritePPM(Drawn(4), Path()), VELTRIP_FAILED);
}

TEST_F(Writers, Dib) {
  for (const int bits : {8, 16}) {
    ASSERT_EQ(VeltRIP_WriteDIB(Drawn(3, bits), Path(), VELTRIP_RGB), VELTRIP_OK);
    EXPECT_TRUE(Written().starts_with("BM") && Written().ends_with("\0\0\xFF\xFF\xFF\xFF\0\0"s));
  }
  EXPECT_EQ(VeltRIP_WriteDIB(Drawn(3), Path(), VELTRIP_CMYK), VELTRIP_UNSUPPORTED_FORMAT);
}

TEST_F(Writers, Jpeg) {
  for (const int colors : {1, 3, 4}) {
    for (const int kind : {1, 3, 4}) {
      RipTarget* target = Drawn(colors, 16);
      VeltRIP_EraseTarget(target);
      ASSERT_EQ(VeltRIP_WriteJPGas(target, Path(), kind), VELTRIP_OK);
      // White is all ones in each model, since CMYK is stored inverted.
      const Ref<FFs> decoder = FFsJpeg::Open(StreamOf(Written()), 0, 0, 0, FFS_READ);
      EXPECT_EQ(ReadToEnd(*decoder), std::string(2 * kind, '\xFF'));
    }
  }
  EXPECT_EQ(VeltRIP_WriteJPG(Drawn(3), Path()), VELTRIP_OK);
  EXPECT_EQ(VeltRIP_WriteJPGas(Drawn(3), Path(), 2), VELTRIP_UNSUPPORTED_FORMAT);
}

TEST_F(Writers, Tiff) {
  const std::string samples_per_pixel = "\x15\x01\x03\0\x01\0\0\0"s;
  for (const int colors : {1, 3, 4}) {
    for (const int alpha : {0, 1}) {
      ASSERT_EQ(VeltRIP_WriteTIFF(Drawn(colors), alpha, Path()), VELTRIP_OK);
      EXPECT_NE(Written().find(samples_per_pixel + char(colors + alpha)), std::string::npos);
    }
  }
  EXPECT_EQ(VeltRIP_WriteTIFFas(Drawn(3), 1, Path(), VELTRIP_GRAY), VELTRIP_UNSUPPORTED_FORMAT);
}

// A file system of its own that has no room left, for as long as it lives. Mounting it needs the
// right to mount, which the test skips without.
class FullDisk {
 public:
  FullDisk() {
    if (mount("tmpfs", directory_.path().c_str(), "tmpfs", 0, "size=64k") != 0) return;
    mounted_ = true;
    std::ofstream filler(directory_.Path("filler"), std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), std::ssize(block))) filler.flush();
  }
  ~FullDisk() {
    if (mounted_) umount2(directory_.path().c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  std::string Path(std::string_view name) const { return directory_.Path(name); }

 private:
  ScratchDirectory directory_;
  bool mounted_ = false;
};

// A file that cannot be written whole is not left behind, nor is one that a writer refuses.
TEST_F(Writers, LeaveNoFileThatTheyCouldNotWrite) {
  const WarningLog quiet;
  RipTarget* target = Drawn(3);
  EXPECT_EQ(VeltRIP_WriteDIB(target, Path(), VELTRIP_CMYK), VELTRIP_UNSUPPORTED_FORMAT);
  EXPECT_EQ(VeltRIP_WriteTIFFas(target, 1, Path(), VELTRIP_GRAY), VELTRIP_UNSUPPORTED_FORMAT);
  EXPECT_FALSE(std::filesystem::exists(Path()));

  const FullDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here to fill";
  const std::string path = disk.Path("page");
  const char* file = path.c_str();
  for (const int result :
       {VeltRIP_WritePPM(target, file), VeltRIP_WriteJPG(target, file),
        VeltRIP_WriteDIB(target, file, VELTRIP_RGB), VeltRIP_WriteTIFF(target, 0, file),
        VeltRIP_WriteTIFF(target, 1, file)}) {
    EXPECT_EQ(result, VELTRIP_FAILED);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

// Takes every byte, and fails only when it is closed, as a file on a full network disk may.
class FailsAtClose final : public FFs {
  GCO_CLASS(FailsAtClose, FFs);

 public:
  FailsAtClose() : FFs(FFS_WRITE) {}
  void Close() override {
    FFs::Close();
    ERR_Raise(Error::IOError);
  }

 private:
  void FlushBuffer() override { TakePending(); }
};

TEST_F(Writers, TakeOverTheStreamAndReportFailure) {
  RipTarget* target = Drawn(3);
  const Ref<FFsBuf> memory = FFsBuf::NewOwnedWriter();
  GCO_Use(ToHost(memory.get()));
  EXPECT_EQ(VeltRIP_FFsWritePPM(target, ToHost(memory.get())), VELTRIP_OK);
  EXPECT_EQ(memory->RefCount(), 1);
  EXPECT_TRUE(AsText(memory->GetBuffer()).starts_with("P6"));

  const WarningLog quiet;
  EXPECT_EQ(VeltRIP_FFsWriteJPG(target, nullptr), VELTRIP_NO_STREAM);
  EXPECT_EQ(VeltRIP_WritePPM(target, "/dev/full"), VELTRIP_FAILED);
  EXPECT_EQ(VeltRIP_WriteJPG(target, "/dev/full"), VELTRIP_FAILED);
  EXPECT_EQ(VeltRIP_WriteDIB(target, "/dev/full", VELTRIP_RGB), VELTRIP_FAILED);
  EXPECT_EQ(VeltRIP_WriteTIFF(target, 0, "/dev/full"), VELTRIP_FAILED);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));

  const auto failing = [] { return ToHost(Make<FailsAtClose>().Leak()); };
  EXPECT_EQ(VeltRIP_FFsWritePPM(target, failing()), VELTRIP_FAILED);
  EXPECT_EQ(VeltRIP_FFsWriteJPG(target, failing()), VELTRIP_FAILED);
  EXPECT_EQ(VeltRIP_FFsWriteDIB(target, failing(), VELTRIP_RGB), VELTRIP_FAILED);
  EXPECT_EQ(VeltRIP_FFsWriteTIFF(target, 0, failing()), VELTRIP_FAILED);
}

}  // namespace
}  // namespace veltrip
