// The blend operations against the formulas of their standards, and the fast loops against them.

#include <random>

#include "canvas_fixture.h"
#include "raster/agg/blend_ops.h"
#include "raster/agg/rgba_kernels.h"
#include "raster/agg/span_kernels.h"

namespace veltrip {
namespace {

// Doubles the source, then multiplies in the lower half and screens in the upper: b = 0.4 gives
// 0.08 for s = 0.2 and 0.64 for s = 0.7. Overlay calls it with the arguments exchanged, so there
// the backdrop picks the half.
double HardLight(double b, double s) { return s < 0.5 ? 2 * s * b : 1 - 2 * (1 - s) * (1 - b); }

// The formulas take additive values from 0 to 1. Dodge divides by 1 - s and burn by s, so the
// colours used with this table must stay clear of 0 and 1.
const struct {
  BlendMode mode;
  double (*mix)(double backdrop, double source);
} kSeparable[] = {
    {BlendMode::kNormal, [](double, double s) { return s; }},
    {BlendMode::kMultiply, [](double b, double s) { return b * s; }},
    {BlendMode::kScreen, [](double b, double s) { return b + s - b * s; }},
    {BlendMode::kOverlay, [](double b, double s) { return HardLight(s, b); }},
    {BlendMode::kDarken, [](double b, double s) { return std::min(b, s); }},
    {BlendMode::kLighten, [](double b, double s) { return std::max(b, s); }},
    {BlendMode::kColorDodge, [](double b, double s) { return std::min(1.0, b / (1 - s)); }},
    {BlendMode::kColorBurn, [](double b, double s) { return 1 - std::min(1.0, (1 - b) / s); }},
    {BlendMode::kHardLight, HardLight},
    {BlendMode::kSoftLight,
     [](double b, double s) {
       // With b = 0.2 and s = 0.7 this is 0.2 + 0.4 * (0.447 - 0.2) = 0.299; a source of 0.5
       // leaves the backdrop as it is.
       return b + (2 * s - 1) * (s < 0.5 ? b * (1 - b) : std::sqrt(b) - b);
     }},
    {BlendMode::kDifference, [](double b, double s) { return std::fabs(b - s); }},
    {BlendMode::kExclusion, [](double b, double s) { return b + s - 2 * b * s; }},
};

constexpr GxRect kAll = {0, 0, 16, 16};

class Blending : public testing::TestWithParam<int> {
 protected:
  // The parameter is the number of bits per channel. Eight bits allow three levels of rounding
  // error, and sixteen about thirteen of their much finer levels.
  double Tolerance() const { return GetParam() == 8 ? 3.0 / 255 : 0.0002; }
};

TEST_P(Blending, SeparableModesFollowTheirFormulas) {
  const Values backdrop = {0.2, 0.6, 0.8, 0.4}, source = {0.7, 0.3, 0.6, 0.2};
  const double backdrop_alpha = 0.8, alpha = 0.6;
  for (const auto& [mode, mix] : kSeparable) {
    for (const int channels : {1, 3, 4}) {
      TestCanvas canvas(16, 16, channels, GetParam());
      // Starts from transparent pixels, so that the backdrop painted next keeps its alpha of 0.8.
      canvas->EraseClear();
      canvas.FillRect(kAll, {backdrop.begin(), backdrop.begin() + channels}, backdrop_alpha);
      canvas->SetBlendMode(mode);
      canvas.FillRect(kAll, {source.begin(), source.begin() + channels}, alpha);

      Values expected;
      for (int i = 0; i < channels; ++i) {
        const double b = backdrop[i], s = source[i];
        // Four channels are amounts of ink, so the formula is applied to their complements.
        // Multiply with 0.2 and 0.7 gives 0.14 for additive colour, but 1 - 0.8 * 0.3 = 0.76 for
        // ink.
        const double mixed = channels == 4 ? 1 - mix(1 - b, 1 - s) : mix(b, s);
        // The expected colour is premultiplied. Source alone weighs 0.6 * 0.2 = 0.12, backdrop
        // alone 0.8 * 0.4 = 0.32 and the overlap 0.48, which add up to the resulting alpha of
        // 0.92. Normal mode in the first channel gives 0.084 + 0.064 + 0.336 = 0.484.
        expected.push_back(alpha * (1 - backdrop_alpha) * s + backdrop_alpha * (1 - alpha) * b +
                           alpha * backdrop_alpha * mixed);
      }
      // Difference and exclusion leave the black ink of the backdrop alone, here 0.4 * 0.8 = 0.32.
      // The comparison depends on the order of the enum.
      if (channels == 4 && mode >= BlendMode::kDifference)
        expected[3] = backdrop[3] * backdrop_alpha;
      expected.push_back(alpha + backdrop_alpha - alpha * backdrop_alpha);
      EXPECT_TRUE(canvas.Has(5, 5, expected, Tolerance()))
          << "mode " << static_cast<int>(mode) << ", channels " << channels;
    }
  }
}

TEST_P(Blending, NonSeparableModesFollowTheirFormulas) {
  // The backdrop has luminosity 0.362 and saturation 0.4; the source 0.519 and 0.2.
  const std::pair<BlendMode, Values> kCases[] = {{BlendMode::kHue, {0.524, 0.324, 0.124}},
                                                 {BlendMode::kSaturation, {0.281, 0.381, 0.481}},
                                                 {BlendMode::kColor, {0.443, 0.343, 0.243}},
                                                 {BlendMode::kLuminosity, {0.357, 0.557, 0.757}}};
  // Hue, for instance, stretches the source to the backdrop's saturation, 0.4 0.2 0 with
  // luminosity 0.238, then adds 0.124 to reach 0.362, which gives 0.524 0.324 0.124.
  for (const auto& [mode, rgb] : kCases) {
    TestCanvas additive(16, 16, 3, GetParam()), subtractive(16, 16, 4, GetParam());
    additive.FillRect(kAll, {0.2, 0.4, 0.6});
    additive->SetBlendMode(mode);
    additive.FillRect(kAll, {0.6, 0.5, 0.4});
    EXPECT_TRUE(additive.Has(5, 5, rgb, Tolerance())) << static_cast<int>(mode);

    // The first three inks are the complements of the additive colours, so the expected results
    // are complements as well.
    subtractive.FillRect(kAll, {0.8, 0.6, 0.4, 0.2});
    subtractive->SetBlendMode(mode);
    subtractive.FillRect(kAll, {0.4, 0.5, 0.6, 0.6});
    // Black does not take part in the formulas: luminosity takes it from the source, the other
    // three modes from the backdrop.
    const double black = mode == BlendMode::kLuminosity ? 0.6 : 0.2;
    EXPECT_TRUE(subtractive.Has(5, 5, {1 - rgb[0], 1 - rgb[1], 1 - rgb[2], black}, Tolerance()));
  }
}

TEST_P(Blending, OverprintLeavesOtherChannelsAlone) {
  TestCanvas canvas(16, 16, 4, GetParam());
  canvas.FillRect(kAll, {0.2, 0.4, 0.6, 0.8});
  canvas->SetOverprint({true, true, true});
  // The zero components leave their inks untouched, and the first one mixes to 0.6 * 1 + 0.4 * 0.2
  // = 0.68.
  canvas.FillRect({0, 0, 8, 16}, {1, 0, 0, 0}, 0.6);
  EXPECT_TRUE(canvas.Has(4, 4, {0.68, 0.4, 0.6, 0.8, 1}, Tolerance()));
  // The mask has one entry per channel, so only the second channel may be painted. Here a zero
  // does count as a value: that channel drops from 0.4 to 0, while the first stays at 0.2 although
  // the source has 1.
  canvas->SetOverprint({true, true, false, ColorantMask{0, 1}});
  canvas.FillRect({8, 0, 16, 16}, {1, 0, 1, 1});
  EXPECT_TRUE(canvas.Has(12, 4, {0.2, 0, 0.6, 0.8, 1}, Tolerance()));
}

INSTANTIATE_TEST_SUITE_P(Depths, Blending, testing::Values(8, 16));

TEST(BlendOps, PorterDuffOperations) {
  using enum BlendOp;
  // The shares of source and destination in the result.
  const double sa = 0.6, da = 0.8;
  const std::tuple<BlendOp, double, double> kCases[] = {
      {kClear, 0, 0},         {kSrc, 1, 0},           {kDst, 0, 1},           {kDstOver, 1 - da, 1},
      {kSrcIn, da, 0},        {kDstIn, 0, sa},        {kSrcOut, 1 - da, 0},   {kDstOut, 0, 1 - sa},
      {kSrcAtop, da, 1 - sa}, {kDstAtop, 1 - da, sa}, {kXor, 1 - da, 1 - sa}, {kPlus, 1, 1},
      {kReplace, 1, 0}};
  for (const auto& [op, of_source, of_target] : kCases) {
    // Premultiplied value and alpha: 153 / 255 is the 0.6 of sa and 204 / 255 the 0.8 of da.
    // kSrcAtop gives 100 * 0.8 + 50 * 0.4 = 100, and kPlus has to stop its alpha sum of 357 at
    // 255.
    const uint8_t source[] = {100, 153}, before[] = {50, 204};
    uint8_t target[] = {50, 204};
    ApplyBlendOp({{.channels = 1}, op}, target, {source}, 1);
    for (const int i : {0, 1}) {
      EXPECT_NEAR(target[i], std::min(255.0, source[i] * of_source + before[i] * of_target), 1.01)
          << static_cast<int>(op);
    }
  }
}

TEST(SpanKernels, EqualTheGeneralOperation) {
  // 67 leaves three pixels over after blocks of 4, 8 or 16, so the ends of the loops are exercised
  // too.
  constexpr int kCount = 67;
  std::mt19937 random(2);
  // Clamping -120 to 379 makes about a quarter of the levels 0 and another quarter 255, the
  // extremes where a loop may take a shortcut.
  const auto level = [&] { return std::clamp(static_cast<int>(random() % 500) - 120, 0, 255); };
  for (const PixelFormat format : {PixelFormat{1, 8}, {3, 8}, {4, 8, true}, {6, 8}, {3, 16}}) {
    const auto pixels = [&] {
      std::vector<uint8_t> row;
      for (int i = 0; i < kCount; ++i) {
        const Values color = {level() / 255.0, level() / 255.0, level() / 255.0, level() / 255.0};
        // Pixels 16 to 23 are opaque, which gives the solid-colour calls below an opaque colour to
        // pick.
        const PackedColor pixel(format, color, i / 8 == 2 ? 1 : level() / 255.0);
        row.insert(row.end(), pixel.bytes(), pixel.bytes() + format.PixelBytes());
      }
      return row;
    };
    const SpanKernels& kernels = KernelsFor(format);
    for (int trial = 0; trial < 50; ++trial) {
      const std::vector<uint8_t> source = pixels();
      // Both rows start out equal and receive the same operations in the same order. Errors carry
      // forward, so the one comparison at the end of the trial covers every step.
      std::vector<uint8_t> fast = pixels(), general = fast, covers(kCount);
      std::ranges::generate(covers, level);
      kernels.paint_pixels(fast.data(), nullptr, kCount, source.data(), format.Values());
      ApplyBlendOp({format}, general.data(), {source.data()}, kCount);
      kernels.paint_pixels(fast.data(), covers.data(), kCount, source.data(), format.Values());
      ApplyBlendOp({format}, general.data(), {source.data(), false, covers.data()}, kCount);
      // Covers in runs, as inside a glyph, and in every other trial an opaque colour.
      std::vector<uint8_t> runs(kCount);
      // Integer division repeats each cover 11 times: i = 25 reads covers[22].
      for (int i = 0; i < kCount; ++i) runs[i] = covers[i / 11 * 11];
      const uint8_t* color = source.data() + (trial % 2 ? 16 * format.PixelBytes() : 0);
      for (const std::vector<uint8_t>* given : {&covers, &runs}) {
        kernels.paint_covers(fast.data(), given->data(), kCount, color, format.Values());
        ApplyBlendOp({format}, general.data(), {color, true, given->data()}, kCount);
      }

      // Stepping through the enum requires the operations from kMultiply to kLighten to be
      // consecutive.
      for (BlendOp op = BlendOp::kMultiply; op <= BlendOp::kLighten;
           op = static_cast<BlendOp>(static_cast<int>(op) + 1)) {
        const SourceSpan span = {source.data(), trial % 3 == 0,
                                 trial % 2 ? covers.data() : nullptr};
        // The kernel returns how many pixels it handled, and the general operation is applied to
        // just that many. The rows therefore agree even if the kernel stops early.
        ApplyBlendOp({format, op}, general.data(), span,
                     kernels.blend(op, fast.data(), span, kCount));
      }

      // The run ends at 50 at the latest, within the 67 pixels, and the covers are overwritten
      // with its single value so that the general operation sees the same shape.
      const CoverRun run = {0, 1 + trial, covers[0]};
      std::ranges::fill(covers, run.cover);
      kernels.paint_runs(fast.data(), 0, {&run, 1}, source.data(), format.Values());
      ApplyBlendOp({format}, general.data(), {source.data(), true, covers.data()}, run.x1);
      ASSERT_EQ(fast, general) << format.channels << " channels of " << format.bits;
    }
  }
}

// A glyph's box: every width up to two wide blocks and a bit, so every length of a row's last
// block, with the pixels to the right of the box left as they were. Black, another opaque colour
// and a translucent one each have loops of their own.
TEST(SpanKernels, PaintTheBoxOfAGlyphRowByRow) {
  constexpr int kRows = 3, kMargin = 5, kMaxWidth = 19;
  std::mt19937 random(3);
  const auto byte = [&] { return static_cast<uint8_t>(random()); };
  for (const PixelFormat format : {PixelFormat{1, 8}, {3, 8}, {4, 8, true}}) {
    const size_t pixel = format.PixelBytes();
    const SpanKernels& kernels = KernelsFor(format);
    for (const auto& [values, alpha] : {std::pair{Values{0, 0, 0, 1}, 1.0},
                                        {Values{0.2, 0.7, 0.1, 0.4}, 1.0},
                                        {Values{0.2, 0.7, 0.1, 0.4}, 0.6}}) {
      const PackedColor color(format, values, alpha);
      for (int width = 1; width <= kMaxWidth; ++width) {
        // The margin lies inside both strides but outside the width passed on, so any write past
        // the box shows up in the comparison of whole rows.
        const size_t stride = (width + kMargin) * pixel, cover_stride = width + kMargin;
        std::vector<uint8_t> fast(kRows * stride), covers(kRows * cover_stride);
        std::ranges::generate(fast, byte);
        // Cycles through a random, a full and an empty cover, so one block mixes all three.
        for (size_t i = 0; i < covers.size(); ++i)
          covers[i] = i % 3 == 0 ? byte() : (i % 3 == 1 ? kFullCover : 0);
        for (size_t y = 0; y < kRows; ++y)
          for (size_t at = y * stride; at < (y + 1) * stride; at += pixel)
            fast[at + pixel - 1] = kFullCover;  // premultiplied pixels need an alpha of their own
        std::vector<uint8_t> general = fast;
        kernels.paint_cover_box(fast.data(), stride, covers.data(), cover_stride, width, kRows,
                                color.bytes(), format.Values());
        for (size_t y = 0; y < kRows; ++y) {
          ApplyBlendOp({format}, general.data() + y * stride,
                       {color.bytes(), true, covers.data() + y * cover_stride}, width);
        }
        ASSERT_EQ(fast, general) << format.channels << " channels, width " << width;
      }
    }
  }
}

// Rows of every length around the vector loops' blocks, each read exactly to its end.
TEST(SpanKernels, AppendAlphaToColorsOfEveryRowLength) {
  std::mt19937 random(4);
  for (const int channels : {1, 3, 4}) {
    const PixelFormat format = {channels, 8};
    for (int count = 0; count <= 41; ++count) {
      std::vector<uint8_t> colors(count * channels);
      std::ranges::generate(colors, [&] { return static_cast<uint8_t>(random()); });
      // One pixel more than needed, filled with 7, stands after the row: with 3 channels and 2
      // pixels, 8 bytes are written and the last 4 must still be 7.
      std::vector<uint8_t> pixels((count + 1) * (channels + 1), 7), expected = pixels;
      for (int i = 0; i < count; ++i) {
        std::copy_n(&colors[i * channels], channels, &expected[i * (channels + 1)]);
        expected[i * (channels + 1) + channels] = UINT8_MAX;
      }
      AppendAlpha(format, colors.data(), count, pixels.data());
      ASSERT_EQ(pixels, expected) << channels << " channels, " << count << " pixels";
    }
  }
}

// The vector loops of groups and soft masks against their values pixel by pixel, on rows that
// end at every place in a block of eight.
TEST(SpanKernels, GroupLoopsGiveThePlainValues) {
  constexpr int kBytes = 4, kAlpha = 3;
  std::mt19937 random(5);
  const auto byte = [&] { return static_cast<uint32_t>(random() % 256); };
  const auto mul = [](uint32_t a, uint32_t b) { return MulChannels<uint8_t>(a, b); };
  for (int count = 8; count <= 24; ++count) {
    // Premultiplied pixels whose alpha is the group's, over an opaque backdrop.
    std::vector<uint8_t> pixels(count * kBytes), backdrop(count * kBytes), alphas(count);
    for (int i = 0; i < count; ++i) {
      // Every fifth alpha is full, so blocks mix opaque and translucent pixels.
      alphas[i] = static_cast<uint8_t>(i % 5 == 0 ? kFullCover : byte());
      for (int k = 0; k < kAlpha; ++k) {
        // Scaling by the alpha keeps each colour value at or below it, as premultiplied pixels
        // require.
        pixels[i * kBytes + k] = static_cast<uint8_t>(mul(byte(), alphas[i]));
        backdrop[i * kBytes + k] = static_cast<uint8_t>(byte());
      }
      pixels[i * kBytes + kAlpha] = alphas[i];
      backdrop[i * kBytes + kAlpha] = kFullCover;
    }

    std::vector<uint8_t> lums(count);
    // Each of the three loops returns the number of pixels it finished, and only those are
    // compared.
    const int lit = RgbaLuminosities(backdrop.data(), count, lums.data());
    for (int i = 0; i < lit; ++i) {
      const uint8_t* p = &backdrop[i * kBytes];
      EXPECT_EQ(lums[i],
                (p[0] * kRedWeight + p[1] * kGreenWeight + p[2] * kBlueWeight) >> kLuminosityShift)
          << i << " of " << count;
    }

    std::vector<uint8_t> united = alphas, covers(count);
    std::ranges::generate(covers, byte);
    const int joined =
        UniteRgbaAlphas(united.data(), {backdrop.data(), false, covers.data()}, count);
    for (int i = 0; i < joined; ++i) {
      // The backdrop serves as an opaque source here, so the painted alpha is the cover itself. It
      // joins the old alpha as a + b - ab: 128 and 128 give 128 + 128 - 64 = 192.
      const uint32_t painted = mul(kFullCover, covers[i]);
      EXPECT_EQ(united[i], painted + alphas[i] - mul(painted, alphas[i])) << i << " of " << count;
    }

    std::vector<uint8_t> own = pixels;
    const int removed = RemoveRgbaBackdrop(own.data(), backdrop.data(), alphas.data(), count);
    for (int i = 0; i < removed * kBytes; ++i) {
      const uint32_t alpha = alphas[i / kBytes];
      // Takes out the share of the backdrop that shows through. A pixel of 100 with alpha 153 over
      // a backdrop of 200 loses 200 * 102 / 255 = 80 and keeps 20. Rounding can push the result
      // out of range, hence the clamp between 0 and the alpha.
      const int left = pixels[i] - static_cast<int>(mul(backdrop[i], kFullCover - alpha));
      const int expected = i % kBytes == kAlpha ? alpha : std::clamp<int>(left, 0, alpha);
      EXPECT_EQ(own[i], expected) << i / kBytes << " of " << count;
    }
    // With vector kernels at most three pixels of a row may be left undone, so a loop that handled
    // only whole blocks of eight would fail at a count of 15. Without them a loop may return 0.
    EXPECT_GT(std::min({lit, joined, removed}), kHasVectorKernels ? count - 4 : -1) << count;
  }
}

}  // namespace
}  // namespace veltrip
