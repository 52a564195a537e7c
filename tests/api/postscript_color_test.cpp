// PostScript patterns, shadings and CIE-based images, from the program to the pixels.
#include <gmock/gmock.h>

#include "api/test_host.h"

namespace veltrip {
namespace {

// Pattern instantiates with an identity matrix, so a pattern keeps the coordinates in force when
// it runs, whatever scaling follows.
Picture Draw(const std::string& program) {
  Job job(
      "%!PS\n/Pattern { matrix makepattern setpattern } def\n"
      "/ramp << /FunctionType 2 /Domain [0 1] /N 1 /C0 [1 0 0] /C1 [0 0 1] >> def\n" +
          program + "\nshowpage\n",
      SpecOf(80, 80));
  EXPECT_EQ(job.DrawNext(), 0);
  return Picture::Of(job.target);
}

MATCHER_P(IsWithin, levels, "") { return std::abs(std::get<0>(arg) - std::get<1>(arg)) <= levels; }

auto Near(const Pixel& expected, int levels) {
  return testing::Pointwise(IsWithin(levels), expected);
}

TEST(PostScriptColor, DeviceAndInterpreterTileAlike) {
  // The driver repeats a cell only at scales near 1.
  const auto tiled = [](const std::string& scale) {
    // The u procedure divides by s, so cells keep their page size at either scale. The oversized
    // rectfill relies on BBox to cut it.
    return Draw("/s " + scale + R"( def 3 1 translate gsave s s scale /u { s div } def
      << /PatternType 1 /PaintType 2 /BBox [-2 u 0 4 u 4 u] /XStep 10 u /YStep 8 u
         /PaintProc { pop -9 -9 18 18 rectfill } >> matrix makepattern grestore
      /DeviceRGB setcolorspace 0 1 0 4 -1 roll setpattern 0 0 60 60 rectfill)");
  };
  const Picture by_device = tiled("1");
  EXPECT_EQ(by_device, tiled("4"));
  // Cells start at x = 3 + 10 - 2 = 11 and end before 17; rows start at 1 + 8 = 9.
  EXPECT_EQ(by_device.At(11, 9), kGreen);
  EXPECT_EQ(by_device.At(17, 9), kWhite);
  // A cell reaches here, but the filled rectangle starts at x = 3.
  EXPECT_EQ(by_device.At(1, 1), kWhite);
}

TEST(PostScriptColor, ShadingPatternStaysInsidePathAndClip) {
  const Picture picture = Draw(R"(
    << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0.5 0 60.5 0]
                                  /Function ramp /Extend [false true] >> >> Pattern
    0 0 80 40 rectclip 2 2 scale 5 5 30 30 rectfill)");
  // The pixel centre gives (20.5 - 0.5) / 60 = 1/3 of the ramp, as the later scale moves only the
  // path.
  EXPECT_THAT(picture.At(20, 20), Near({170, 0, 85}, 2));
  EXPECT_EQ(picture.At(65, 20), kBlue);
  EXPECT_EQ(picture.At(5, 20), kWhite);
  // Inside the path, which spans 10 to 70, but above the clip.
  EXPECT_EQ(picture.At(20, 50), kWhite);
}

TEST(PostScriptColor, PiecesOfAShadingTakeAlphaOnce) {
  const Picture picture = Draw(R"(0.5 setalpha
    << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [40 40 0 40 40 60] /Function ramp >> shfill)");
  // Green is 0 along the ramp, so one coat at half alpha over white leaves 127.5; a second would
  // leave about 64.
  for (int i = 0; i < 80; ++i) EXPECT_NEAR(picture.At(i, i)[1], 127.5, 1) << i;
}

TEST(PostScriptColor, CieImagesMatchCieColors) {
  const Picture picture = Draw(R"(
    [/CIEBasedABC << /WhitePoint [0.9505 1 1.089] /RangeABC [0 100 -128 127 -128 127]
      /DecodeABC [{16 add 116 div} {500 div} {200 div}] /MatrixABC [1 1 1 1 0 0 0 0 -1]
      /DecodeLMN [{3 exp 0.9505 mul} {3 exp} {3 exp 1.089 mul}] >>] setcolorspace
    60 30 -20 setcolor 0 0 80 40 rectfill 0 40 translate 80 40 scale
    << /ImageType 1 /Width 1 /Height 1 /BitsPerComponent 8 /Decode [0 100 -128 127 -128 127]
       /ImageMatrix [1 0 0 1 0 0] /DataSource <999e6c> >> image)");
  // The sample bytes decode to the setcolor operands: 153 / 255 * 100 = 60, 158 - 128 = 30 and 108
  // - 128 = -20.
  EXPECT_THAT(picture.At(40, 20), Near({180, 126, 180}, 3));
  EXPECT_THAT(picture.At(40, 60), Near(picture.At(40, 20), 2));
}

}  // namespace
}  // namespace veltrip
