// Transparency on a CMYK page.

#include "support/pdf_builder.h"
#include "test_host.h"

namespace veltrip {
namespace {

using Transparency = ApiTest;

const std::string kWholePage = " 0 0 40 30 re f ";

Picture DrawCmyk(const std::string& content, const std::string& resources,
                 const std::vector<std::string>& objects = {}, int bits = 8) {
  return Job(PdfOf({content}, resources, objects), SpecOf(40, 30, 4, bits)).Draw();
}

// Objects blend with nothing, and what they make is laid on the paper.
TEST_F(Transparency, APageBlendsOverATransparentBackdrop) {
  const struct {
    const char* mode;
    const char* paint;
    Pixel cmyk;
  } kCases[] = {
      {"SoftLight", "0 0 0 1 k", {0, 0, 0, 255}},
      {"Luminosity", "0 0 1 rg", {255, 255, 0, 0}},
      {"Color", "1 0 0 rg", {0, 255, 255, 0}},
      {"Screen", "0.5 0 0 0 k", {128, 0, 0, 0}},
  };
  for (const auto& test : kCases) {
    const std::string resources = std::string("/ExtGState << /B << /BM /") + test.mode + " >> >>";
    const Picture page =
        DrawCmyk(std::string("/B gs ") + test.paint + " 10 0 20 30 re f", resources);
    EXPECT_EQ(page.At(20, 15), test.cmyk) << test.mode;
    EXPECT_EQ(page.At(5, 15), (Pixel{0, 0, 0, 0})) << test.mode;
    EXPECT_EQ(page.AlphaAt(5, 15), 255) << test.mode;
  }
  // What lies below still counts.
  EXPECT_EQ(DrawCmyk("1 0 0 0 k" + kWholePage + "/B gs 0 0 0 1 k" + kWholePage,
                     "/ExtGState << /B << /BM /Luminosity >> >>")
                .At(20, 15),
            (Pixel{0, 0, 0, 255}));
}

// A knockout group of a cyan square and, over its left half, an object of no alpha.
TEST_F(Transparency, AnObjectOfNoAlphaStillKnocksOut) {
  for (const std::string isolated : {"false", "true"}) {
    const std::string form =
        PdfStreamText("/Subtype /Form /BBox [0 0 40 30] /Group << /S /Transparency /K true /I " +
                          isolated + " >> /Resources << /ExtGState << /None << /ca 0 >> >> >>",
                      "1 0 0 0 k" + kWholePage + "/None gs 0 0 0 1 k 0 0 20 30 re f");
    const Picture page =
        DrawCmyk("0 0 1 0 k" + kWholePage + "/F Do", "/XObject << /F 3 0 R >>", {form});
    EXPECT_EQ(page.At(10, 15), (Pixel{0, 0, 255, 0})) << isolated;
    EXPECT_EQ(page.At(30, 15), (Pixel{255, 0, 0, 0})) << isolated;
  }
}

// Black through a luminosity mask of a gray: ink in proportion, to the precision of the page.
TEST_F(Transparency, ASoftMaskKeepsTheDepthOfThePage) {
  for (const double gray : {0.3, 0.5003, 0.9991}) {
    const std::string mask = PdfStreamText(
        "/Subtype /Form /BBox [0 0 40 30] /Group << /S /Transparency /CS /DeviceRGB >>",
        std::to_string(gray) + " g" + kWholePage);
    const Picture page =
        DrawCmyk("/M gs 0 0 0 1 k" + kWholePage,
                 "/ExtGState << /M << /SMask << /S /Luminosity /G 3 0 R >> >> >>", {mask}, 16);
    EXPECT_NEAR(page.At(20, 15)[3], gray * 65535, 3) << gray;
  }
}

std::string PageGroup(const std::string& space) {
  return "/Group << /S /Transparency /CS " + space + " >>";
}

const std::string kHalf = "/ExtGState << /H << /ca 0.5 >> >>";

// What is painted into a group is taken into its colour space, and its result into the target's.
TEST_F(Transparency, AGroupBlendsInItsOwnColourSpace) {
  const std::string red = "/H gs 1 0 0 rg" + kWholePage;
  EXPECT_EQ(Job(PdfOf({red}, kHalf)).Draw().At(20, 15), (Pixel{255, 127, 127}));
  const std::string form = PdfStreamText(
      "/Subtype /Form /BBox [0 0 40 30] /Group << /S /Transparency /CS /DeviceGray >> "
      "/Resources << " +
          kHalf + " >>",
      "/H gs 1 0 0 rg 0 0 20 30 re f");
  const std::string over_green =
      PdfOf({"0 1 0 rg" + kWholePage + "/F Do"}, "/XObject << /F 3 0 R >>", {form});
  for (const int bits : {8, 16}) {
    const double full = (1 << bits) - 1;
    TargetSpec spec = SpecOf(40, 30, 3, bits);
    // Red half over white, in gray: a gray between the two, on every channel.
    const Pixel between =
        Job(PdfOf({red}, kHalf, {}, "", PageGroup("/DeviceGray")), spec).Draw().At(20, 15);
    EXPECT_EQ(between, Pixel(3, between[0])) << bits;
    EXPECT_NEAR(between[0], (0.5 + 0.5 * 0.3) * full, full / 100) << bits;

    // A form of gray, not isolated, over green: what it leaves bare stays green, and its red
    // comes back as gray laid over the green. Bands draw it alike.
    const Picture over = Job(over_green, spec).Draw();
    EXPECT_EQ(over.At(30, 15), (Pixel{0, static_cast<int>(full), 0})) << bits;
    const Pixel laid = over.At(10, 15);
    EXPECT_NEAR(laid[0], 0.5 * 0.3 * full, full / 100) << bits;
    EXPECT_NEAR(laid[1], (0.5 + 0.5 * 0.3) * full, full / 100) << bits;
    EXPECT_EQ(laid[0], laid[2]) << bits;
    spec.Info.Height = 7;
    EXPECT_EQ(Job(over_green, spec).DrawBands(), over) << bits;
  }
}

// On CMYK plates: inside an RGB group a colorant that the target has goes through its alternate,
// and inks without black come back as they were. A group of the target's model changes nothing.
TEST_F(Transparency, AGroupOfAnotherModelTakesColorantsThroughTheirAlternate) {
  const std::string resources =
      kHalf +
      " /ColorSpace << /Black [/Separation /Black /DeviceRGB << /FunctionType 2 /Domain "
      "[0 1] /N 1 /C0 [1 1 1] /C1 [0 0 0] >>] >>";
  const std::string page = "/Black cs 1 sc" + kWholePage +
                           "0.2 0.6 0.8 0 k 30 0 10 30 re f /H gs 0 0 1 0 k 0 0 10 30 re f";
  const auto draw = [&](const std::string& group) {
    return Job(PdfOf({page}, resources, {}, "", group), SpecOf(40, 30, 4)).Draw();
  };
  EXPECT_EQ(draw("").At(20, 15), (Pixel{0, 0, 0, 255}));
  const Picture rgb = draw(PageGroup("/DeviceRGB"));
  EXPECT_EQ(rgb.At(20, 15), (Pixel{255, 255, 255, 0}));
  const Pixel inks = {51, 153, 204, 0};  // to a level, through the RGB of 8 bits
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(rgb.At(35, 15)[i], inks[i], 1) << i;
  EXPECT_EQ(draw(PageGroup("/DeviceCMYK")), draw(""));
}

// SoftLight black over white paper stays black only in the page's group: the page needs one when
// an annotation or a Type 3 glyph paints in that mode.
TEST_F(Transparency, AnnotationsAndType3GlyphsCanNeedThePageGroup) {
  const std::string soft_light = "/Resources << /ExtGState << /B << /BM /SoftLight >> >> >>";
  const std::string appearance = PdfStreamText("/Subtype /Form /BBox [0 0 20 30] " + soft_light,
                                               "/B gs 0 0 0 1 k 0 0 20 30 re f");
  const std::string annotation =
      "<< /Type /Annot /Subtype /Square /F 4 /Rect [10 0 30 30] /AP << /N 4 0 R >> >>";
  EXPECT_EQ(Job(PdfOf({""}, "", {annotation, appearance}, "", "/Annots [3 0 R]"), SpecOf(40, 30, 4))
                .Draw()
                .At(20, 15),
            (Pixel{0, 0, 0, 255}));

  const std::string font =
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a 4 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar "
      "97 /LastChar 97 /Widths [1000] " +
      soft_light + " >>";
  const std::string glyph = PdfStreamText("", "1000 0 0 0 1000 1000 d1 /B gs 0 0 1000 1000 re f");
  EXPECT_EQ(
      DrawCmyk("0 0 0 1 k BT /T 20 Tf 10 5 Td (a) Tj ET", "/Font << /T 3 0 R >>", {font, glyph})
          .At(20, 15),
      (Pixel{0, 0, 0, 255}));
}

// In a knockout group over yellow, cyan, then black through a soft mask that is full on the left,
// half in the middle and nothing on the right. The mask is opacity, so the black knocks the cyan
// out everywhere and shows that much of itself over the yellow, whether the group is isolated or
// not.
TEST_F(Transparency, ASoftMaskedObjectKnocksOutWithItsShape) {
  const std::string mask = PdfStreamText(
      "/Subtype /Form /BBox [0 0 40 30] /Group << /S /Transparency /CS /DeviceGray >>",
      "1 g 0 0 10 30 re f 0.5 g 10 0 10 30 re f 0 g 20 0 20 30 re f");
  for (const std::string isolated : {"false", "true"}) {
    const std::string form = PdfStreamText(
        "/Subtype /Form /BBox [0 0 40 30] /Group << /S /Transparency /K true /I " + isolated +
            " >> /Resources << /ExtGState << /M << /SMask << /S /Luminosity /G 3 0 R >> >> >> >>",
        "1 0 0 0 k" + kWholePage + "/M gs 0 0 0 1 k" + kWholePage);
    for (const int bits : {8, 16}) {
      SCOPED_TRACE(isolated + " " + std::to_string(bits));
      const int full = (1 << bits) - 1, half = (full + 1) / 2;
      const Picture page = DrawCmyk("0 0 1 0 k" + kWholePage + "/F Do", "/XObject << /F 4 0 R >>",
                                    {mask, form}, bits);
      EXPECT_EQ(page.At(5, 15), (Pixel{0, 0, 0, full}));
      EXPECT_NEAR(page.At(15, 15)[0], 0, 1);
      EXPECT_NEAR(page.At(15, 15)[2], half, 2);
      EXPECT_NEAR(page.At(15, 15)[3], half, 2);
      EXPECT_EQ(page.At(30, 15), (Pixel{0, 0, full, 0}));
    }
  }
}

}  // namespace
}  // namespace veltrip
