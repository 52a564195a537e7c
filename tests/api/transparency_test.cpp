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

}  // namespace
}  // namespace veltrip
