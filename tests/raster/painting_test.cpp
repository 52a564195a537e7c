// Clips, strokes, images, patterns, gradients and text on the canvas.

#include <cstring>
#include <random>
#include <tuple>

#include "canvas_fixture.h"
#include "color/clr_pat.h"
#include "font/fnt_files.h"
#include "geometry/pth.h"
#include "image/resample.h"
#include "image/row_filter.h"
#include "raster/agg/tk_agg_val.h"
#include "shading/shader_spec.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

// Paints small scenes on a canvas over a bitmap, then reads the stored pixels back as values, as
// one character per pixel, or as raw bytes. Where no value can be written down beforehand, the
// same scene is drawn twice by different routes, such as gray and RGB, erased and painted paper,
// or bands and a whole page, and the two buffers are compared. The canvas keeps its clip, matrix,
// colour and alpha between calls, so the order of calls within a test matters, and many cases
// start from a fresh canvas. Random and noise samples come from fixed formulas or a fixed seed, so
// a failure repeats.
constexpr GxRect kAll = {0, 0, 16, 16};

void StrokeLine(tk_Canvas& canvas, GxPoint from, GxPoint to) {
  canvas.GetPath().MoveTo(from);
  canvas.GetPath().LineTo(to);
  canvas.Stroke();
}

TEST(Clip, IsHardEdgedAndFollowsItsRule) {
  TestCanvas canvas;
  // Pixels 2 to 10 come out fully black although the box covers only 0.8 of pixel 2 and 0.7 of
  // pixel 10. A soft clip would show '+' at both ends.
  canvas->RectClip({2.2, 0, 10.7, 4});
  canvas.FillRect(kAll, {0});
  EXPECT_EQ(canvas.Row(1), "..#########.....");

  // The same path again, by another rule, must not be taken for the clip before.
  for (const auto& [rule, row] : {std::pair{FillRule::kEvenOdd, "..####....####.."},
                                  std::pair{FillRule::kNonZero, "..############.."}}) {
    // Clips intersect, so without this the second rule would be tested inside what the first one
    // left.
    canvas->InitClip();
    canvas->GetPath().AddRect({2.5, 5, 13.5, 15});
    // The inner box makes a hole under the even-odd rule only. A pixel that the ring merely
    // touches still belongs to the clip: the hole spans 5.5 to 10.5, but pixels 5 and 10 are
    // painted and only 6 to 9 stay white.
    canvas->GetPath().AddRect({5.5, 7, 10.5, 13});
    canvas->Clip(rule);
    // Empties the path so that the fill below takes FillRect's rectangle alone, without the two
    // that made the clip.
    canvas->NewPath();
    canvas.FillRect(kAll, {0});
    EXPECT_EQ(canvas.Row(10), row);
  }
}

// Glyph masks come one after another, and a clip that begins or ends between two of them holds
// from the next one on.
TEST(Clip, HoldsForCoverageFromTheNextOneOn) {
  TestCanvas canvas;
  canvas->SetFillColorSpace(CLR_NewDeviceSpace(1));
  canvas->SetFillColor(Values{0});
  const std::vector<uint8_t> full(16, 255);
  const auto cover_row = [&](int y) {
    // One row of 16 full-coverage bytes; the matrix spreads the unit square over 16 by 1 pixels at
    // row y, so each byte falls on one pixel.
    canvas->DrawCoverage({full.data(), full.size(), 16, 1},
                         GxMatrix::Scaling(16, 1).WithOrigin({0, static_cast<double>(y)}), true);
  };
  cover_row(1);
  canvas->SaveState();
  canvas->RectClip({4, 0, 8, 16});
  cover_row(3);
  cover_row(5);
  // Intersects with the clip from 4 to 8 that is still in force, which leaves pixels 6 and 7 for
  // row 7.
  canvas->RectClip({6, 0, 16, 16});
  cover_row(7);
  // Drops both clips made since the save, so row 9 is full again.
  canvas->RestoreState();
  cover_row(9);
  EXPECT_EQ(canvas.Row(1), "################");
  EXPECT_EQ(canvas.Row(3), "....####........");
  EXPECT_EQ(canvas.Row(5), "....####........");
  EXPECT_EQ(canvas.Row(7), "......##........");
  EXPECT_EQ(canvas.Row(9), "################");
}

// A line of width 2 along y = 8 covers y from 7 to 9, so row 7 is wholly covered and shows no soft
// pixels. A square cap adds half the width, 1 pixel, at each end. Phase -1 starts the line in the
// last unit of {3, 1}, a gap, so its first dash begins at 3. A lone {2} means 2 on and 2 off, and
// 4e9 is a multiple of that period of 4, so phase 4e9 + 2 acts as 2. Zero-length dashes with
// square caps give squares at 2, 7 and 12. Patterns that sum to zero or hold a negative length
// draw a solid line.
TEST(Stroke, DrawsCapsAndDashes) {
  const struct {
    LineCap cap;
    Values dashes;
    double phase;
    const char* row;
  } kCases[] = {{LineCap::kButt, {}, 0, "..############.."},
                {LineCap::kSquare, {}, 0, ".##############."},
                {LineCap::kButt, {3, 1}, 0, "..###.###.###..."},
                {LineCap::kButt, {3, 1}, -1, "...###.###.###.."},
                {LineCap::kButt, {2}, 4e9 + 2, "....##..##..##.."},
                {LineCap::kSquare, {0, 5}, 0, ".##...##...##..."},
                {LineCap::kButt, {0, 0}, 0, "..############.."},
                {LineCap::kButt, {-1, 2}, 0, "..############.."}};
  for (const auto& test : kCases) {
    TestCanvas canvas;
    canvas->SetLineWidth(2);
    canvas->SetLineCap(test.cap);
    canvas->SetDash(test.dashes, test.phase);
    StrokeLine(*canvas, {2, 8}, {14, 8});
    // The message is the index of the case, which works because `test` is a reference into kCases.
    EXPECT_EQ(canvas.Row(7), test.row) << &test - kCases;
  }
}

TEST(Stroke, PassesOverDashesThatCannotShow) {
  TestCanvas canvas;
  canvas->SetLineWidth(2);
  canvas->SetDash(Values{2, 2}, 0);
  // The line holds two billion dashes, of which four touch the canvas, so building them all would
  // exhaust time or memory. The skipped length must keep the phase: 4e9 is a multiple of the
  // period 4, so a dash begins exactly at x = 0.
  StrokeLine(*canvas, {-4e9, 8}, {4e9, 8});
  EXPECT_EQ(canvas.Row(7), "##..##..##..##..");
}

TEST(Stroke, FollowsADistortingMatrixWithItsOwnAlpha) {
  TestCanvas canvas;
  // The pen is stretched along with the path: the default width of 1 becomes 4 pixels across,
  // centred on x = 2 * 4 = 8, which covers pixels 6 to 9.
  canvas->SetMatrix(GxMatrix::Scaling(4, 1));
  canvas->SetFillAlpha(1);
  // Differs from the fill alpha so that a stroke that took the wrong one would show '#' instead of
  // '+'.
  canvas->SetStrokeAlpha(0.5);
  StrokeLine(*canvas, {2, 0}, {2, 16});
  EXPECT_EQ(canvas.Row(4), "......++++......");
  EXPECT_TRUE(canvas.Has(7, 4, {0.5}));
}

TEST(Images, AreStoodOnWholePixelsInEveryOrientation) {
  // The left column is black above mid gray and the right column is white, so each flip or turn
  // gives its own pair of top and bottom rows. In the first case the box starts at 0.6, yet pixel
  // 0 is fully black rather than blended at the edge. The last matrix is tilted by 0.02, little
  // enough to be drawn as upright.
  const Ref<ImageBuffer> image = ImageOf(2, 2, 1, 8, {0, 255, 128, 255});
  const std::tuple<GxMatrix, const char*, const char*> kCases[] = {
      {{4, 0, 0, 4, 0.6, 0.6}, "##..", "++.."}, {{-4, 0, 0, 4, 4, 0}, "..##", "..++"},
      {{4, 0, 0, -4, 0, 4}, "++..", "##.."},    {{0, 4, 4, 0, 0, 0}, "##++", "...."},
      {{0, -4, 4, 0, 0, 4}, "....", "##++"},    {{4, 0.02, -0.02, 4, 0, 0}, "##..", "++.."}};
  for (const int bits : {8, 16}) {
    for (const auto& [matrix, top, bottom] : kCases) {
      TestCanvas canvas(4, 4, 3, bits);
      EXPECT_TRUE(canvas->DrawImage(*image, {matrix}));
      EXPECT_EQ(canvas.Row(0), top);
      EXPECT_EQ(canvas.Row(3), bottom);
    }
  }
  TestCanvas canvas(4, 4);
  // The box is 0.1 pixels high, from y = 1.3 to 1.4, and still paints the whole of row 1 instead
  // of vanishing or fading.
  canvas->DrawImage(*ImageOf(1, 1, 1, 8, {0}), {{4, 0, 0, 0.1, 0, 1.3}});
  EXPECT_EQ(canvas.Row(1), "####");
}

TEST(Images, KeepEveryPixelWhenTurned) {
  // A width of 21 is no multiple of 8, so a row of 1-bit samples ends inside its third byte. The
  // data is sized for the RGB image, which is more than the 1-bit one needs.
  constexpr int kWidth = 21, kHeight = 530;
  for (const int components : {1, 3}) {
    std::vector<uint8_t> data(kWidth * kHeight * 3);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * i / 11);
    const Ref<ImageBuffer> image =
        ImageOf(kWidth, kHeight, components, components == 1 ? 1 : 8, data);
    TestCanvas upright(kWidth, kHeight), turned(kHeight, kWidth);
    upright->DrawImage(*image, {GxMatrix::Scaling(kWidth, kHeight)});
    // Swaps the axes at one pixel per sample: sample (x, y) lands on pixel (y, x), hence the
    // swapped arguments in the comparison.
    turned->DrawImage(*image, {{0, kWidth, kHeight, 0, 0, 0}});
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) ASSERT_EQ(turned.At(y, x), upright.At(x, y));
  }
}

// An opaque image replaces the erased pixels beneath it without the page storing the erase colour
// there first, whether it has colours of its own or mixes two by level. Rows where something was
// painted before keep it, the pixels between that and the image are erased, a row of the image
// that serves two of the page gives both, and a source that fails leaves erased rows rather than
// raw memory.
TEST(Images, ReplaceTheErasedPageWhereTheyCoverIt) {
  // The image has three rows for six page rows, so page row y shows source row y / 2. The failing
  // source raises at source row 2, after page rows 0 to 3 have had their samples.
  constexpr int kWidth = 300, kHeight = 6, kImageX = 200, kImageWidth = 60, kFailingRow = 2;
  const Values white = {1, 1, 1, 1}, blue = {0, 0, 1, 1}, black = {0, 0, 0, 1};
  const auto failing = [](const ImageInfo& info, const uint8_t* in, uint8_t* out, int row) {
    if (row == kFailingRow) ERR_Raise(Error::IOError);
    std::memcpy(out, in, static_cast<size_t>(info.Width * info.BitsPerComponent / 8));
  };
  // The second colour stays zero, which is black in RGB, so level 0 gives white and 255 black.
  // That is why the levels below are the inverse of the direct gray samples.
  tk_TwoColors white_to_black{};
  std::fill_n(white_to_black[0].begin(), 3, 1.0);
  for (const int bits : {8, 16}) {
    for (const bool by_level : {false, true}) {
      for (const bool fails : {false, true}) {
        TestCanvas canvas(kWidth, kHeight, 3, bits);
        // Covers rows 1 to 4 only, so the image meets both rows that hold paint and rows that are
        // still just erased. Pixels 20 to 199 lie between the paint and the image.
        canvas.FillRect({10, 1, 20, 5}, {0, 0, 1});
        // Three rows, black, white and black, each drawn on two of the page's.
        const std::vector<uint8_t> levels = by_level ? std::vector<uint8_t>{255, 0, 255}
                                            : bits == 8
                                                ? std::vector<uint8_t>{0, 255, 0}
                                                : std::vector<uint8_t>{0, 0, 255, 255, 0, 0};
        Ref<ImageSource> rows =
            ImageOf(1, kHeight / 2, 1, by_level ? 8 : bits, levels)->OpenSource();
        if (fails) rows = Make<ImageCallbackConverter>(rows, 1, failing);
        // The source's error has to reach the caller. The canvas is inspected afterwards in either
        // case, as the pixels must be valid even then.
        const std::string raised = RaisedBy([&] {
          canvas->DrawImage(*rows, {{kImageWidth, 0, 0, kHeight, kImageX, 0}},
                            by_level ? &white_to_black : nullptr);
        });
        const std::string kind =
            std::to_string(bits) + (by_level ? " by level" : "") + (fails ? " failing" : "");
        EXPECT_EQ(raised, fails ? "IOError" : "") << kind;
        for (int y = 0; y < kHeight; ++y) {
          for (int x = 0; x < kWidth; ++x) {
            const bool in_image = x >= kImageX && x < kImageX + kImageWidth;
            const bool in_rect = x >= 10 && x < 20 && y >= 1 && y < 5;
            const bool drawn = !fails || y / 2 < kFailingRow;
            // The rectangle is asked first, since its paint must outlast a failure: with a failing
            // source, row 4 is blue at x = 15 but white at x = 210.
            const Values& expected = in_rect                             ? blue
                                     : !in_image || !drawn || y / 2 == 1 ? white
                                                                         : black;
            ASSERT_TRUE(canvas.Has(x, y, expected)) << kind;
          }
        }
      }
    }
  }
}

// A large opaque box replaces the erased page beneath the rows that it covers whole, and is
// blended onto it at its soft edges, as it is onto a page that holds the paper already.
TEST(Boxes, ReplaceTheErasedPageAsTheyPaintOverThePaper) {
  constexpr int kWidth = 400, kHeight = 300;
  const std::tuple<int, int, Values> kFormats[] = {
      {1, 8, {0.3}}, {3, 8, {1, 0, 0}}, {3, 16, {1, 0, 0}}, {4, 8, {0, 1, 1, 0}}};
  for (const auto& [channels, bits, color] : kFormats) {
    // White is no ink in CMYK and full value in gray or RGB.
    const Values paper(color.size(), channels == 4 ? 0 : 1);
    const auto draw = [&color = color](TestCanvas& canvas) {
      // Shares rows 20 to 39 with the box drawn next, so that box meets rows which are partly
      // painted as well as rows that are only erased.
      canvas.FillRect({10.3, 20.7, 60, 40}, Values(color.size(), 0.5));
      // The box covers 0.75 of row 10 and 0.5 of row 250, 0.5 of column 100 and 0.75 of column
      // 390. Those pixels are blended with the paper, and the ones between are covered whole.
      canvas.FillRect({100.5, 10.25, 390.75, 250.5}, color);
    };
    TestCanvas erased(kWidth, kHeight, channels, bits), painted(kWidth, kHeight, channels, bits);
    // Paints the paper for real, so the same drawing then blends onto stored pixels instead of
    // replacing erased ones.
    painted.FillRect({0, 0, kWidth, kHeight}, paper);
    draw(erased);
    draw(painted);
    // Compares the raw bytes, alpha included, so a difference of one level fails.
    EXPECT_EQ(
        std::memcmp(erased.buffer().Data(), painted.buffer().Data(), erased.buffer().DataSize()), 0)
        << channels << " channels of " << bits << " bits";
    EXPECT_TRUE(erased.Has(200, 100, color));
  }
}

TEST(Images, AreFilteredWhenReduced) {
  // Three forms of the same picture, columns that alternate between white and black: in bytes, in
  // 16-bit samples of two equal bytes, and in bits, where 0x55 is 01010101.
  std::vector<uint8_t> stripes(64 * 64), wide_stripes(64 * 64 * 2), bits(8 * 64, 0x55);
  for (size_t i = 0; i < stripes.size(); i += 2) stripes[i] = 255;
  for (size_t i = 0; i < wide_stripes.size(); i += 4) wide_stripes[i] = wide_stripes[i + 1] = 255;
  for (const Ref<ImageBuffer>& image :
       {ImageOf(64, 64, 1, 8, stripes), ImageOf(64, 64, 1, 16, wide_stripes),
        ImageOf(64, 64, 1, 1, bits)}) {
    // The first matrix puts four columns on a pixel, two of each colour, so the mean is 0.5. The
    // second turns the image and puts about five on a pixel, which need not balance exactly, hence
    // the tolerance of 0.1. Taking a single sample would give 0 or 1.
    for (const GxMatrix& matrix : {GxMatrix::Scaling(16, 16), GxMatrix{12, 4, -4, 12, 4, 0}}) {
      for (const int channels : {1, 3}) {
        for (const int depth : {8, 16}) {
          TestCanvas canvas(16, 16, channels, depth);
          canvas->DrawImage(*image, {matrix});
          EXPECT_TRUE(canvas.Has(8, 8, {0.5}, 0.1));
        }
      }
    }
  }
}

// Colour pixels are mixed several at a time and gray ones one by one, to the same values, whether
// a pixel takes a few samples or many, and whatever the width of the row. Gray pixels whose samples
// are all alike take runs of them at once: in rows of two levels, whose runs begin and end
// anywhere in a block of samples, as the image is reduced or enlarged.
TEST(Images, MixColorsAsTheyMixGray) {
  std::mt19937 random(7);
  for (const auto& [width, height, scale_x, scale_y, levels] : {std::tuple{37, 23, 35.4, 21.3, 0},
                                                                {37, 23, 13.0, 9.0, 0},
                                                                {64, 5, 31.0, 4.0, 0},
                                                                {300, 9, 299.6, 8.7, 2},
                                                                {300, 9, 143.0, 4.0, 2},
                                                                {300, 9, 91.0, 9.0, 2},
                                                                {300, 9, 517.0, 13.0, 2}}) {
    std::vector<uint8_t> gray(width * height), rgb;
    // Has no step of its own, as the body advances by the length of each run.
    for (size_t i = 0; i < gray.size();) {
      // Runs are 1 to 40 samples long, and the last is cut to what is left so that the fill stays
      // inside the buffer. Level count 0 means plain noise, one sample at a time.
      const size_t run = levels == 0 ? 1 : std::min<size_t>(random() % 40 + 1, gray.size() - i);
      const auto sample = static_cast<uint8_t>(levels == 0 ? random() : random() % 2 * 255);
      std::fill_n(&gray[i], run, sample);
      i += run;
    }
    for (const uint8_t sample : gray) rgb.insert(rgb.end(), 3, sample);
    // Translucent, the pixels are found apart from being painted.
    for (const double alpha : {1.0, 0.5}) {
      // One more than the whole part of the width, so that a last pixel covered in part is
      // compared too: 35.4 gives 36.
      const int canvas_width = static_cast<int>(scale_x) + 1, canvas_height = 24;
      TestCanvas as_gray(canvas_width, canvas_height, 1), as_rgb(canvas_width, canvas_height, 3);
      const GxMatrix matrix = GxMatrix::Scaling(scale_x, scale_y);
      for (TestCanvas* canvas : {&as_gray, &as_rgb}) (*canvas)->SetFillAlpha(alpha);
      as_gray->DrawImage(*ImageOf(width, height, 1, 8, gray), {matrix});
      as_rgb->DrawImage(*ImageOf(width, height, 3, 8, rgb), {matrix});
      for (int y = 0; y < canvas_height; ++y) {
        for (int x = 0; x < canvas_width; ++x) {
          // A gray pixel is stored as two bytes and an RGB one as four, each ending in alpha.
          // Reading the bytes directly makes the match exact.
          const uint8_t level = as_gray.buffer().Row(y)[2 * x];
          const uint8_t* const pixel = as_rgb.buffer().Row(y) + 4 * x;
          ASSERT_TRUE(pixel[0] == level && pixel[1] == level && pixel[2] == level)
              << width << " at " << x << "," << y << " with alpha " << alpha;
        }
      }
    }
  }
}

// The second canvas has no image plug-in, so it paints runs of samples as polygons.
TEST(Images, ShowThroughEachKindOfMaskNativelyAndEmulated) {
  // 0x50 starts with the bits 0, 1, 0, 1, which is black, white, black, white as an image. As a
  // stencil or an explicit mask, 0 paints and 1 leaves the page. Each sample covers two pixels.
  const Ref<ImageBuffer> bits = ImageOf(4, 1, 1, 1, {0x50}),
                         alphas = ImageOf(4, 1, 1, 8, {255, 0, 128, 0});
  const auto masked = [](int type, Image* mask) {
    // The image is a single black sample and its mask has four, so the pattern in the row comes
    // from the mask alone and the two need not be the same size.
    Ref<ImageBuffer> image = ImageOf(1, 1, 3, 8, {0, 0, 0});
    image->SetMask(type, mask);
    return image;
  };
  const std::pair<Ref<ImageBuffer>, const char*> kCases[] = {
      {bits, "##..##.."},
      {ImageOf(4, 1, 1, 1, {0x50}, kStencilMask), "##..##.."},
      {ImageOf(4, 1, 1, 8, {255, 0, 255, 0}, kSoftStencilMask), "##..##.."},
      {ImageOf(4, 1, 1, 8, {1, 0, 1, 128}, kColorKeyMask), "##..##++"},
      {masked(kExplicitMask, bits.get()), "##..##.."},
      {masked(kSoftMask, alphas.get()), "##..++.."}};
  for (const auto& [image, row] : kCases) {
    TestCanvas native(8, 2), emulated(8, 2);
    // Draws into the buffer of `emulated`, which is why that canvas is read afterwards. It has a
    // graphics state of its own, so it needs its own page size.
    tk_BaseCanvas plain({std::make_unique<tk_AggVAL>(emulated->GetImageBuffer())});
    plain.SetPageSize(8, 2);
    EXPECT_TRUE(native->DrawImage(*image, {GxMatrix::Scaling(8, 2)}));
    EXPECT_TRUE(plain.DrawImage(*image, {GxMatrix::Scaling(8, 2)}));
    EXPECT_EQ(native.Row(1), row);
    EXPECT_EQ(emulated.Row(1), row);
  }
}

// With two colours given, bytes are levels from the first colour to the second.
TEST(Images, MixTwoColoursByLevelNativelyAndEmulated) {
  const Ref<ImageBuffer> levels = ImageOf(4, 1, 1, 8, {0, 255, 128, 0});
  tk_TwoColors colors{};
  std::fill_n(colors[0].begin(), 3, 1.0);  // from white to black
  TestCanvas native(8, 2), emulated(8, 2);
  tk_BaseCanvas plain({std::make_unique<tk_AggVAL>(emulated->GetImageBuffer())});
  plain.SetPageSize(8, 2);
  // Level 128 lies about halfway between the colours and shows as '+', which tells mixing from a
  // mere choice of one of the two.
  EXPECT_TRUE(native->DrawImage(*levels, {GxMatrix::Scaling(8, 2)}, &colors));
  EXPECT_TRUE(plain.DrawImage(*levels, {GxMatrix::Scaling(8, 2)}, &colors));
  EXPECT_EQ(native.Row(1), "..##++..");
  EXPECT_EQ(emulated.Row(1), "..##++..");
}

// An enlarged row of two colours that replaces the erased page gives each pixel its nearest
// sample, whether the pixel lies in a long run of one colour or among short ones, and where the
// page's edge cuts a run.
TEST(Images, GiveEachPixelOfAnEnlargedRowItsNearestSample) {
  constexpr int kSamples = 120, kWidth = 200, kHeight = 2;
  // A centre on a boundary would need n + 0.5 = 1.6k, that is 10n + 5 = 16k for whole n and k, and
  // an odd number cannot equal an even one.
  constexpr double kScale = 1.6;  // no pixel's centre lies between two samples
  // The lengths add up to 120. Runs at even positions are level 255, black, and those between them
  // level 0, white.
  constexpr int kRuns[] = {1, 2, 3, 18, 1, 1, 30, 2, 5, 25, 4, 1, 9, 18};
  std::vector<uint8_t> levels;
  for (size_t run = 0; run < std::size(kRuns); ++run)
    levels.resize(levels.size() + kRuns[run], run % 2 ? 0 : 255);
  ASSERT_EQ(levels.size(), kSamples);
  const Ref<ImageBuffer> image = ImageOf(kSamples, 1, 1, 8, levels);
  tk_TwoColors colors{};
  std::fill_n(colors[0].begin(), 3, 1.0);  // from white to black
  for (const int bits : {8, 16}) {
    // The image is 192 pixels wide. From 0 it leaves 8 white pixels at the right, from -13 and -70
    // the left edge of the page cuts it, and from 20 the right edge does.
    for (const int left : {0, -13, -70, 20}) {
      TestCanvas canvas(kWidth, kHeight, 3, bits);
      canvas->DrawImage(*image, {{kSamples * kScale, 0, 0, kHeight, double(left), 0}}, &colors);
      for (int x = 0; x < kWidth; ++x) {
        // Goes back from the pixel's centre to a sample: pixel 0 with the image at -13 gives 13.5
        // / 1.6 = 8.4, so sample 8, which lies in the white run from 6 to 23.
        const double at = (x - left + 0.5) / kScale;
        // The bounds come before the index, as converting a negative number to size_t is
        // undefined.
        const bool black = at < kSamples && at >= 0 && levels[static_cast<size_t>(at)] != 0;
        for (int y = 0; y < kHeight; ++y)
          ASSERT_TRUE(canvas.Has(x, y, {black ? 0.0 : 1.0})) << bits << " bits from " << left;
      }
    }
  }
}

// Black squares of side 2, every 4 units.
class Squares final : public ClrPat {
  GCO_CLASS(Squares, ClrPat);

 public:
  // Holds the canvas by reference, so the canvas must outlive the pattern.
  Squares(tk_Canvas& canvas, const GxMatrix& matrix)
      : ClrPat(nullptr), canvas_(canvas), matrix_(matrix) {}

  Ref<Clr> Clone() const override { return nullptr; }
  PatternPaintType GetPaintType() const override { return PatternPaintType::kColored; }
  ShaderSpec* GetShadingSpec() const override { return nullptr; }
  Ref<ImageSource> GetCellImage(GxMatrix*) override { return nullptr; }
  std::optional<PdfTileInfo> GetTileInfo() const override {
    // The tile info takes a pointer that is not const, while this method is const. The box of 2 by
    // 2 and the steps of 4 must agree with what FillPathUnclipped draws, or tiles and direct
    // painting would differ.
    return PdfTileInfo{const_cast<Squares*>(this), {0, 0, 2, 2}, 4, 4, {}, matrix_};
  }
  void FillPath(const Pth& path, FillRule rule) override { FillPathUnclipped(path, rule); }
  // Ignores the path and the rule and paints squares far past the canvas on every side, so the
  // result can serve as the reference for the tiled one.
  void FillPathUnclipped(const Pth&, FillRule) override {
    ++paintings;
    canvas_.NewPath();
    // Not undone here: the pattern's matrix stays on the canvas after the call unless the caller
    // saves the state around it.
    canvas_.Concat(matrix_);
    canvas_.SetFillGray(0);
    for (double y = -64; y < 64; y += 4)
      for (double x = -64; x < 64; x += 4) canvas_.GetPath().AddRect({x, y, x + 2, y + 2});
    canvas_.Fill(FillRule::kNonZero);
  }

  int paintings = 0;

 private:
  tk_Canvas& canvas_;
  GxMatrix matrix_;
};

TEST(Patterns, TileAsTheyPaintThemselvesAndKeepTheirCell) {
  for (const GxMatrix& matrix :
       {GxMatrix{1, 0, 0, 1, 1, 0}, GxMatrix{0, -2, 1, 0, 3.5, -7}, GxMatrix{2.2, 0, 0, -2.2, 0, 0},
        GxMatrix{2.4, 1.8, -1.8, 2.4, 5, 5}}) {
    TestCanvas tiled(48, 48), direct(48, 48);
    // Paints the squares straight onto the page, without tiling. An empty path will do, as it is
    // ignored.
    Make<Squares>(*direct, matrix)->FillPath(*Pth::New(), FillRule::kNonZero);
    const Ref<Squares> pattern = Make<Squares>(*tiled, matrix);
    tiled->SetFillColorSpace(pattern);
    tiled->SetFillAlpha(0.5);
    // Two fills share one pattern, and the counter below shows that the second reuses the cell
    // that the first had painted.
    for (const GxRect& half : {GxRect{0, 0, 48, 24}, GxRect{0, 24, 48, 48}}) {
      tiled->GetPath().AddRect(half);
      tiled->Fill(FillRule::kNonZero);
    }
    EXPECT_EQ(pattern->paintings, 1);
    double error = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x)
        error += std::fabs(2 * tiled.At(x, y)[0] - 1 - direct.At(x, y)[0]);
    EXPECT_LT(error / (48 * 48), 0.05) << matrix.a;
  }
}

TEST(Gradients, RunLinearlyAndLeaveNoSeam) {
  for (const int bits : {8, 16}) {
    TestCanvas canvas(16, 16, 3, bits);
    EXPECT_FALSE(canvas->Shade(ShadingType::kRadial));
    ASSERT_TRUE(canvas->Shade(ShadingType::kAxial));
    // The colour depends on position alone, so pieces that share an edge agree along it, and the
    // value expected at a pixel is that at its centre.
    const auto at = [](double x, double y) { return tk_ShadeVertex{{x, y}, {x / 16, 0, y / 16}}; };
    canvas->ShadeQuad({at(0, 0), at(7.5, 0), at(7.5, 16), at(0, 16)});
    // The quad and the triangles meet at x = 7.5, in the middle of pixel 7, and the triangles meet
    // along a diagonal that crosses row 5 in pixel 10. With soft edges the white page would show
    // through at both places and raise the green channel above 0.
    canvas->ShadeTriangle({at(7.5, 0), at(16, 0), at(16, 16)});
    canvas->ShadeTriangle({at(7.5, 0), at(7.5, 16), at(16, 16)});
    for (int x = 0; x < 16; ++x) EXPECT_TRUE(canvas.Has(x, 5, {(x + 0.5) / 16, 0, 5.5 / 16}, 0.03));
  }
}

TEST(Text, IsFilledAndClipsByItsRenderFlags) {
  const auto ink_of = [](uint32_t flags) {
    TestCanvas canvas(64, 64);
    canvas->SetPageSize(64, 64);
    canvas->SetFont(FntFiles::New("Helvetica"), 40);
    canvas->SetTextMatrix(GxMatrix::Translation(4, 10));
    canvas->SetTextRenderMode(flags);
    canvas->BeginText();
    canvas->ShowText(AsBytes("LT"));
    canvas->EndText();
    // In clip mode the text itself leaves no mark, so a fill of the whole page has to reveal the
    // glyphs. It follows EndText, since in PDF a text clip takes hold when the text object ends.
    if (flags == tk_text::kClip) canvas.FillRect({0, 0, 64, 64}, {0});
    // The foot of the L.
    return 1 - canvas.At(18, 52)[0] + 1 - canvas.At(18, 40)[0];
  };
  EXPECT_EQ(ink_of(0), 0);
  EXPECT_EQ(ink_of(tk_text::kFill), 1);
  EXPECT_EQ(ink_of(tk_text::kClip), 1);
}

// Uses page coordinates and never sets the matrix, as that would drop the shift which puts a
// band's first row at the top of its buffer. The clip stays in force at the end, so each canvas is
// drawn on once.
void DrawScene(TestCanvas& canvas) {
  std::vector<uint8_t> noise(50 * 70 * 3);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * i / 7);
  const Ref<ImageBuffer> image = ImageOf(50, 70, 3, 8, noise);
  canvas->DrawImage(*image, {{30.5, 0, 0, -47.3, 2, 55.1}});
  canvas->DrawImage(*image, {{20, 9, -7, 40, 40, 3}});
  canvas->GetPath().AddEllipse({30, 33}, 28, 29.5);
  canvas->Clip(FillRule::kNonZero);
  canvas->NewPath();
  canvas->BeginGroup({{0, 0, 64, 64}});
  canvas->SetBlendMode(BlendMode::kMultiply);
  canvas->ShadeQuad(
      {{{{5, 5}, {1, 0, 0}}, {{9, 60}, {0, 1, 0}}, {{29, 60}, {0, 1, 0}}, {{25, 5}, {1, 0, 0}}}});
  canvas->SetLineWidth(3);
  // The dash does not divide evenly into the bands, so its phase along the path must not depend on
  // which rows are shown.
  canvas->SetDash(Values{5, 2.5}, 1);
  canvas->GetPath().AddRoundRect({10.3, 8.7, 50, 58}, 12, 15);
  canvas->Stroke();
  canvas->EndGroup();
}

TEST(Bands, EqualTheWholePage) {
  constexpr int kSide = 64, kRows = 8;
  TestCanvas whole(kSide, kSide);
  DrawScene(whole);
  // Eight bands of eight rows. Each has the width and format of the whole page, so its buffer can
  // be compared in one piece with the page's bytes from row `first` on.
  for (int first = 0; first < kSide; first += kRows) {
    TestCanvas band(kSide, kRows, 3, 8, first);
    DrawScene(band);
    EXPECT_EQ(
        std::memcmp(band.buffer().Data(), whole.buffer().Row(first), band.buffer().DataSize()), 0)
        << first;
  }
}

// A part of an image, drawn in its window, gives the pixels of the whole image where its samples
// reach, as a band of the page asks for the part that it shows.
TEST(Bands, APartOfAnImageEqualsTheWhole) {
  constexpr int kSide = 64, kWidth = 96, kHeight = 96;
  constexpr int kMargin = 3;  // samples from the edges of the part
  std::vector<uint8_t> noise(kWidth * kHeight);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * i / 7);
  const Ref<ImageBuffer> image = ImageOf(kWidth, kHeight, 1, 8, noise);
  std::vector<GxIRect> parts;
  // Each part is 40 rows high and starts one row lower than the last, up to rows 49 to 88, so the
  // resampling is tried from many offsets. The left edge goes through 0, 8 and 16.
  for (int y0 = 1; y0 < 50; ++y0) parts.push_back({8 * (y0 % 3), y0, kWidth, y0 + 40});
  for (const GxMatrix matrix : {GxMatrix{25, 0, 0, 25, 1.7, 2.3},
                                {25, 0, 0, -25, 30.1, 60.3},
                                {38.4, 0, 0, 38.4, 0, 0},
                                {20, 9, -7, 40, 40, 3}}) {
    TestCanvas whole(kSide, kSide);
    whole->DrawImage(*image, {matrix});
    for (const GxIRect& part : parts) {
      TestCanvas cut(kSide, kSide);
      // The window is the part's place in the unit square of the whole image, so the matrix stays
      // that of the whole.
      const GxRect window = {
          static_cast<double>(part.x0) / kWidth, static_cast<double>(part.y0) / kHeight,
          static_cast<double>(part.x1) / kWidth, static_cast<double>(part.y1) / kHeight};
      cut->DrawImage(*CropImageSource::New(image->OpenSource(), part), {matrix, window});
      // The left factor applies first: page to unit square, then to samples. With the first
      // matrix, the centre (14.5, 14.5) becomes 12.8 / 25 * 96 = 49.2 across and 12.2 / 25 * 96 =
      // 46.8 down.
      const GxMatrix to_samples = matrix.Inverse() * GxMatrix::Scaling(kWidth, kHeight);
      for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
          const GxPoint at = to_samples.Transform({x + 0.5, y + 0.5});
          // Near the edge of the part a pixel also mixes samples that were cut away, so it may
          // differ from the whole. This also passes over pixels outside the image.
          if (at.x < part.x0 + kMargin || at.x > part.x1 - kMargin || at.y < part.y0 + kMargin ||
              at.y > part.y1 - kMargin)
            continue;
          ASSERT_EQ(cut.At(x, y), whole.At(x, y)) << x << ", " << y << " from row " << part.y0;
        }
      }
    }
  }
}

TEST(Target, RefusesPixelsItCannotPaint) {
  // The count leaves out alpha: two colour channels are refused, and so are samples of 4 bits. The
  // error is raised while the fixture is being built.
  EXPECT_EQ(RaisedBy([] { TestCanvas(4, 4, 2); }), "RangeCheck");
  EXPECT_EQ(RaisedBy([] { TestCanvas(4, 4, 3, 4); }), "RangeCheck");
}

}  // namespace
}  // namespace veltrip
