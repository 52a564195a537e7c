// How Separation and DeviceN colours reach the plates of a CMYK page: straight onto the plates the
// target has, through their alternate for those it lacks.

#include "support/pdf_builder.h"
#include "test_host.h"

namespace veltrip {
namespace {

using Colorants = ApiTest;

// The blanks at both ends let it be joined to operators before and after it.
const std::string kWholePage = " 0 0 40 30 re f ";

// The alternate is RGB, so a colour that goes through it has no black. Objects 3 and 4 are the
// tint transforms of one and two colorants.
std::string ByRgb(const std::string& names, int count) {
  // The object number follows from the count: one colorant gives "3 0 R" and two give "4 0 R".
  return "[/DeviceN [" + names + "] /DeviceRGB " + std::to_string(count + 2) + " 0 R]";
}

// The first turns a tint t into 1 - t for red, green and blue alike; the second takes 1 - (a + b)
// / 2, so tints 1 and 0 give a middle gray. Their order here sets their object numbers.
const std::vector<std::string> kTintTransforms = {
    PdfStreamText("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]", "{1 exch sub dup dup}"),
    PdfStreamText("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]",
                  "{add 2 div 1 exch sub dup dup}"),
};

std::string Resources() {
  return "/ExtGState << /Op << /op true /OP true >> >> /ColorSpace << "
         "/Black [/Separation /Black /DeviceRGB << /FunctionType 2 /Domain [0 1] /N 1 /C0 [1 1 1] "
         "/C1 [0 0 0] >>] "
         "/All [/Separation /All /DeviceGray << /FunctionType 2 /Domain [0 1] /N 1 /C0 [1] /C1 [0] "
         ">>] "
         "/Gold [/Separation /Gold /DeviceRGB << /FunctionType 2 /Domain [0 1] /N 1 /C0 [1 1 1] "
         "/C1 [0 0 0] >>] "
         "/MK " +
         ByRgb("/Magenta /Black", 2) + " /CN " + ByRgb("/Cyan /None", 2) + " /NN " +
         ByRgb("/None", 1) + " /CG " + ByRgb("/Cyan /Gold", 2) +
         " /Inks [/Indexed /MK 1 <00FF 8040>] >>";
}

// The backdrop is painted first, as 51, 102, 153, 0 in bytes, so a plate that overprinting leaves
// alone still shows its value. Targets without four colours start from bare paper. `paint` must do
// its own filling, as only the pixel at the middle of the page is read.
Pixel Painted(const std::string& paint, int colors = 4, bool overprint = false) {
  TargetSpec spec = SpecOf(40, 30, colors);
  spec.SimulateOverprint = overprint;
  const std::string backdrop = colors == 4 ? "0.2 0.4 0.6 0 k" : "";
  return Job(PdfOf({backdrop + kWholePage + paint}, Resources(), kTintTransforms), spec)
      .Draw()
      .At(20, 15);
}

TEST_F(Colorants, GoStraightOntoThePlatesTheTargetHas) {
  // Without overprint, a plate that the colour does not name drops to 0 instead of keeping the
  // backdrop. A tint of 0.2 gives 0.2 * 255 = 51. For /CG the tints 1 and 0 go through the
  // alternate to RGB 0.5, which is 128 on three plates and no black.
  const struct {
    const char* paint;
    Pixel cmyk;
  } kCases[] = {
      {"/Black cs 1 sc", {0, 0, 0, 255}},
      {"/Black cs 0.5 sc", {0, 0, 0, 128}},
      {"/MK cs 0.2 1 sc", {0, 51, 0, 255}},
      {"/MK cs 0.6 0.2 sc", {0, 153, 0, 51}},
      {"/All cs 1 sc", {255, 255, 255, 255}},
      {"/All cs 0.4 sc", {102, 102, 102, 102}},
      {"/CN cs 1 1 sc", {255, 0, 0, 0}},
      // Through the alternate: the target lacks Gold.
      {"/Gold cs 1 sc", {255, 255, 255, 0}},
      {"/CG cs 1 0 sc", {128, 128, 128, 0}},
  };
  for (const auto& test : kCases) {
    EXPECT_EQ(Painted(test.paint + kWholePage), test.cmyk) << test.paint;
  }
  EXPECT_EQ(Painted("/All cs 1 sc" + kWholePage, 3), kBlack);
  // Gray counts light, not ink: 1 - 0.4 = 0.6, and 0.6 * 255 = 153.
  EXPECT_EQ(Painted("/All cs 0.4 sc" + kWholePage, 1), Pixel{153});
  EXPECT_EQ(Painted("/Black cs 1 sc" + kWholePage, 3), kBlack);
}

TEST_F(Colorants, OfImagesGoStraightOntoThePlates) {
  EXPECT_EQ(Painted("q 40 0 0 30 0 0 cm BI /W 1 /H 1 /CS /Black /BPC 8 ID \x80 EI Q"),
            (Pixel{0, 0, 0, 128}));
  // Index 1 picks the second palette entry, 8040, which is 128 of magenta and 64 of black.
  EXPECT_EQ(Painted("q 40 0 0 30 0 0 cm BI /W 2 /H 1 /CS /Inks /BPC 8 ID \x01\x01 EI Q"),
            (Pixel{0, 128, 0, 64}));
  // The reversed /D array turns the sample FF into tint 0, which clears the backdrop from all four
  // plates.
  EXPECT_EQ(Painted("q 40 0 0 30 0 0 cm BI /W 1 /H 1 /CS /All /BPC 8 /D [1 0] ID \xFF EI Q"),
            (Pixel{0, 0, 0, 0}));
}

TEST_F(Colorants, OverprintExactlyThePlatesTheyName) {
  // A named plate is painted even at tint 0, so /CN with 0 1 takes cyan from 51 to 0, while /NN
  // names no plate and changes nothing. /Gold goes through its alternate and so replaces cyan,
  // magenta and yellow.
  const struct {
    const char* paint;
    Pixel cmyk;
  } kCases[] = {
      {"/CN cs 1 1 sc", {255, 102, 153, 0}},    {"/CN cs 0 1 sc", {0, 102, 153, 0}},
      {"/NN cs 1 sc", {51, 102, 153, 0}},       {"/MK cs 1 0.5 sc", {51, 255, 153, 128}},
      {"/All cs 0.5 sc", {128, 128, 128, 128}}, {"/Black cs 1 sc", {51, 102, 153, 255}},
      {"/Gold cs 1 sc", {255, 255, 255, 0}},
  };
  for (const auto& test : kCases) {
    // The graphics state is set after the backdrop and before the tested fill, which must find
    // overprint on.
    EXPECT_EQ(Painted(std::string("/Op gs ") + test.paint + kWholePage, 4, true), test.cmyk)
        << test.paint;
  }
}

}  // namespace
}  // namespace veltrip
