/*
 * Runs small images through the sources and targets that decode, convert, mask, resample and crop
 * them, and compares the samples that come out. A typical test wraps raw samples with SourceOf,
 * stacks one filter or a whole pipeline on top, and reads the result with SamplesOf. Expected
 * values are either written out by hand or, for decoding and resampling, computed by a plain
 * reference formula in floating point. Tolerances appear where rounding may differ from that
 * formula, and the other comparisons are exact.
 */
#include <gtest/gtest.h>

#include <random>

#include "color/clr_index.h"
#include "color/color_xform.h"
#include "image/alpha_filters.h"
#include "image/buffer_target.h"
#include "image/color_key.h"
#include "image/image_decoder.h"
#include "image/pipeline.h"
#include "image/resample.h"
#include "image/stream_image.h"
#include "support/test_images.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

constexpr int kDepths[] = {1, 2, 4, 8, 12, 16};

// The generator is seeded with the count, so a test sees the same samples on each run and a
// failure can be repeated. Masking works because the largest sample of a depth has all its bits
// set.
Samples RandomSamples(size_t count, int bits) {
  std::mt19937 random(count);
  Samples samples(count);
  for (uint32_t& sample : samples) sample = random() & MaxSample(bits);
  return samples;
}

TEST(ImageDecoderTest, EveryPairOfDepths) {
  // No decode array, one that inverts all components, and one that differs by component, whose
  // last range of -1 to 2 goes beyond the unit interval and must be clamped. Seven pixels of three
  // components also leave the rows of 1, 2, 4 and 12 bits ending inside a byte.
  const std::vector<double> decodes[] = {{}, {1, 0, 1, 0, 1, 0}, {0, 1, 1, 0, -1, 2}};
  for (const int in : kDepths) {
    const Samples raw = RandomSamples(7 * 2 * 3, in);
    for (const int out : kDepths) {
      for (const std::vector<double>& decode : decodes) {
        const Samples result = SamplesOf(
            *Make<ImageDecoder>(SourceOf(MakeImageInfo(7, 2, 3, in), raw), out, false, decode));
        for (size_t i = 0; i < raw.size(); ++i) {
          double value = static_cast<double>(raw[i]) / MaxSample(in);
          if (!decode.empty()) value = std::lerp(decode[i % 3 * 2], decode[i % 3 * 2 + 1], value);
          // For one-bit output a tolerance of 1 would accept any result, so it is 0.5 there, which
          // still lets an exact middle round either way.
          ASSERT_NEAR(result[i], ClampUnit(value) * MaxSample(out), out == 1 ? 0.5 : 1)
              << in << " to " << out;
        }
      }
    }
  }
}

TEST(ImageDecoderTest, IndexesAndRanges) {
  const auto decoded = [](int bits, Samples raw, bool index, std::vector<double> decode,
                          std::vector<double> ranges) {
    const Ref<ImageSource> source = SourceOf(MakeImageInfo(2, 1, 1, bits), raw);
    return SamplesOf(*Make<ImageDecoder>(source, 8, index, decode, ranges));
  };
  // Indexes are not scaled to the output depth: 15 of 4 bits stays 15 rather than becoming 255. A
  // decode array of 15 to 0 reverses them, and an index too large for the output, such as 4000,
  // stops at 255.
  EXPECT_EQ(decoded(4, {0, 15}, true, {}, {}), (Samples{0, 15}));
  EXPECT_EQ(decoded(4, {0, 15}, true, {15, 0}, {}), (Samples{15, 0}));
  EXPECT_EQ(decoded(12, {200, 4000}, true, {}, {}), (Samples{200, 255}));
  // The decoded value is placed within its range: 0 lies halfway between -100 and 100, and 127.5
  // is cut to 127. A range of no width, 5 to 5, must give 0 instead of dividing by zero.
  EXPECT_EQ(decoded(8, {0, 255}, false, {0, 100}, {-100, 100}), (Samples{127, 255}));
  EXPECT_EQ(decoded(8, {0, 255}, false, {0, 1}, {5, 5}), (Samples{0, 0}));
}

TEST(ImageColorConverterTest, LayoutsAtBothDepths) {
  using enum ColorLayout;
  // Leaving an alpha layout for plain color divides the alpha out: with alpha 85, a third of 255,
  // 17 becomes 51, 51 becomes 153, and 255 stops at 255. Fully transparent pixels have nothing to
  // divide and become white. Padding is dropped, and kAlpha keeps just the last sample.
  const struct {
    ColorLayout from, to;
    Samples in, out;
  } cases[] = {
      {kGray, kRgb, {51}, {51, 51, 51}},
      {kGrayAlpha, kBgr, {51, 9}, {51, 51, 51}},
      {kRgb, kBgr, {1, 2, 3}, {3, 2, 1}},
      {kRgbPadded, kGray, {255, 255, 255, 0}, {255}},
      {kRgba, kRgb, {17, 51, 255, 85}, {51, 153, 255}},
      {kRgba, kGray, {0, 0, 0, 0}, {255}},
      {kRgba, kAlpha, {1, 2, 3, 4}, {4}},
      {kCmykPadded, kCmyk, {1, 2, 3, 4, 5}, {1, 2, 3, 4}},
      {kCmyka, kBgr, {9, 9, 9, 9, 0}, {255, 255, 255}},
      {kCmyka, kAlpha, {1, 2, 3, 4, 5}, {5}},
  };
  for (const int bits : {8, 16}) {
    const auto widened = [bits](Samples samples) {
      // At 16 bits the factor is 65535 / 255 = 257, which maps 255 exactly to 65535, so one table
      // of cases serves both depths.
      for (uint32_t& sample : samples) sample *= MaxSample(bits) / 255;
      return samples;
    };
    for (const auto& [from, to, in, out] : cases) {
      const ImageInfo info = MakeImageInfo(1, 1, static_cast<int>(in.size()), bits);
      EXPECT_EQ(SamplesOf(*ImageColorConverter::New(SourceOf(info, widened(in)), from, to)),
                widened(out));
    }
  }
  const Ref<ImageSource> gray = SourceOf(MakeImageInfo(1, 1, 1, 8), {});
  // Equal layouts need no converter, and New returns null. A layout with more components than the
  // source has is an error instead.
  EXPECT_FALSE(ImageColorConverter::New(gray, kGray, kGray));
  EXPECT_EQ(RaisedBy([&] { ImageColorConverter::New(gray, kCmyk, kRgb); }), "RangeCheck");
}

TEST(ImageColorConverterTest, LongOpaqueRowsWithOneTranslucentPixel) {
  constexpr int kWidth = 100;
  // The value -1 matches no pixel and leaves the whole row opaque. The other positions put the
  // single translucent pixel at different places in the row, so a shortcut for opaque stretches
  // cannot pass over it unnoticed.
  for (const int translucent : {-1, 0, 21, 49, 70, 83}) {
    Samples in;
    Samples out;
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint32_t scale = std::cmp_equal(x, translucent) ? 3 : 1;
      in.insert(in.end(), {x, x + 1, x + 2, 255 / scale});
      // Alpha 85 triples the colors. The largest, (83 + 2) * 3 = 255, just fits, so no expected
      // value needs clamping.
      out.insert(out.end(), {x * scale, (x + 1) * scale, (x + 2) * scale});
    }
    EXPECT_EQ(SamplesOf(*ImageColorConverter::New(SourceOf(MakeImageInfo(kWidth, 1, 4, 8), in),
                                                  ColorLayout::kRgba, ColorLayout::kRgb)),
              out);
  }
}

TEST(PipelineTest, SmallAndLargeIndexedImagesGiveTheTablesColors) {
  const uint8_t table[] = {10, 20, 30, 40};
  const Ref<Clr> space = ClrIndex::New(CLR_NewDeviceSpace(1), 4, table);
  for (const int bits : {2, 8, 12}) {
    for (const int width : {3, 301}) {
      ImageInfo info = MakeImageInfo(width, 1, 1, bits);
      info.ColorSpace = space.get();
      // Two random bits at any sample depth keep the indexes within the four entries of the table.
      const Samples indexes = RandomSamples(width, 2);
      Samples expected;
      // Gray turns into three equal components: index 2 gives 30, 30, 30.
      for (const uint32_t index : indexes) expected.insert(expected.end(), 3, table[index]);
      EXPECT_EQ(
          SamplesOf(*ImageSource_BuildPipeline(SourceOf(info, indexes), 8, ColorLayout::kRgb)),
          expected);
    }
  }
}

TEST(RowFilterTest, LabGammaAndOneBitCmyk) {
  // The second and third samples move by 128 modulo 256, from an offset to a signed byte: 128
  // becomes 0 and 0 becomes 128. The first and fourth stay as they are.
  EXPECT_EQ(SamplesOf(*Make<IccLabToCieLabConverter>(
                SourceOf(MakeImageInfo(1, 1, 4, 8), {255, 128, 0, 7}), false)),
            (Samples{255, 0, 128, 7}));

  std::array<SampleTable, 1> tables{};
  // The sample is inverted before and after the lookup, which goes by the high byte: 0x12 reads
  // entry 237, finds 5 and yields 250, widened by 257. The second component has no table and
  // passes through.
  tables[0][255 - 0x12] = 5;
  EXPECT_EQ(SamplesOf(*Make<ImageGammaConverter>(
                SourceOf(MakeImageInfo(1, 1, 2, 16), {0x1234, 0x5656}), tables, true)),
            (Samples{250 * 257, 0x5656}));

  const Ref<ImageSource> indexed =
      Make<ImageIndexedFromOneBpc>(SourceOf(MakeImageInfo(1, 1, 4, 1), {1, 0, 1, 0}), 4);
  EXPECT_EQ(SamplesOf(*ImageSource_BuildPipeline(indexed, 8, ColorLayout::kCmyk)),
            (Samples{255, 0, 255, 0}));
}

// Inverts gray into gray, and counts the pixels that it converts.
class CountingInverter final : public ColorXform {
  GCO_CLASS(CountingInverter, ColorXform);

 public:
  CountingInverter()
      : ColorXform({ColorModel::kGray, 1}, {ColorModel::kGray, 1}, RenderingIntent::kPerceptual) {}

  void TransformRow8(const uint8_t* in, uint8_t* out, int count) override {
    pixels += count;
    for (int i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(~in[i]);
  }
  void TransformSamples16(const uint16_t* in, uint16_t* out, int count) override {
    pixels += count;
    for (int i = 0; i < count; ++i) out[i] = static_cast<uint16_t>(~in[i]);
  }

  // Counts pixels, not calls, so the test can tell how many rows were really converted.
  int pixels = 0;
};

// A row equal to the last one converted is not converted again; skipped rows change nothing.
TEST(RowFilterTest, RowsEqualToTheLastConvertedAreNotConvertedAgain) {
  constexpr int kWidth = 3;
  // The rows differ only in their last sample, so a comparison that stops early would take one for
  // the other.
  const Samples a = {1, 2, 3}, b = {1, 2, 4};
  for (const int bits : {8, 16}) {
    Samples in;
    for (const Samples* row : {&a, &a, &b, &b, &a, &a})
      in.insert(in.end(), row->begin(), row->end());
    Samples expected = in;
    for (uint32_t& sample : expected) sample ^= MaxSample(bits);

    const Ref<CountingInverter> inverter = Make<CountingInverter>();
    const Ref<ImageSource> rows =
        Make<ImageTransformSource>(SourceOf(MakeImageInfo(kWidth, 6, 1, bits), in), *inverter);
    EXPECT_EQ(SamplesOf(*rows), expected) << bits;
    // Of the rows a, a, b, b, a, a, three are converted: the first a, the first b, and a again,
    // because only the last converted row is remembered.
    EXPECT_EQ(inverter->pixels, 3 * kWidth) << bits;

    const Ref<CountingInverter> skipping = Make<CountingInverter>();
    const Ref<ImageSource> skipped =
        Make<ImageTransformSource>(SourceOf(MakeImageInfo(kWidth, 6, 1, bits), in), *skipping);
    Samples tail(expected.begin() + 3 * kWidth, expected.end());
    // This skips a, a and the first b. The second b must now be converted although it equals the
    // row before it, since that row was skipped and has no output to reuse.
    ASSERT_EQ(skipped->SkipRows(3), 3);
    EXPECT_EQ(SamplesOf(*skipped), tail) << bits;
  }
}

TEST(AlphaFilterTest, Premultiplies) {
  const auto gray = [](int bits, const Samples& samples) {
    return SourceOf(MakeImageInfo(2, 1, 1, bits), samples);
  };
  // Each array is a color of two components. A set bit takes the first and a clear bit the second,
  // with 0.5 * 255 = 127.5 cut to 127.
  const double one[] = {1, 0.5};
  const double zero[] = {0, 1};
  EXPECT_EQ(SamplesOf(*Make<ImageFromMono>(gray(1, {1, 0}), one, zero)),
            (Samples{255, 127, 0, 255}));
  // The sample acts as coverage: it scales both color components and follows them as alpha, so 100
  // gives 100, 50, 100.
  EXPECT_EQ(SamplesOf(*Make<ImageFromSoftStencil>(gray(8, {255, 100}), one)),
            (Samples{255, 127, 255, 100, 50, 100}));
  EXPECT_EQ(SamplesOf(*Make<ImageAlphaFromImage>(gray(8, {200, 0}), 0.5)),
            (Samples{100, 127, 0, 127}));
  // In a one-bit mask a set bit hides the pixel, while deeper masks hold opacity: 5 of 15 is a
  // third, which turns 0xFFFF into 0x5555.
  EXPECT_EQ(SamplesOf(*Make<ImageAlphaFromExplicit>(gray(8, {200, 200}), gray(1, {1, 0}))),
            (Samples{0, 0, 200, 255}));
  EXPECT_EQ(SamplesOf(*Make<ImageAlphaFromExplicit>(gray(16, {0xFFFF, 0x2020}), gray(4, {5, 15}))),
            (Samples{0x5555, 0x5555, 0x2020, 0xFFFF}));
  // Alpha 128 roughly halves the color, 200 * 128 / 255 = 100, and alpha 255 leaves it unchanged.
  const Ref<ImageSource> rgb = SourceOf(MakeImageInfo(2, 1, 3, 8), {200, 100, 50, 10, 20, 30});
  EXPECT_EQ(SamplesOf(*Make<ImageAlphaFromExplicit>(rgb, gray(8, {128, 255}))),
            (Samples{100, 50, 25, 128, 10, 20, 30, 255}));
}

TEST(ColorKeyTest, ComparesRawSamplesWhicheverSideIsReadFirst) {
  ImageInfo info = MakeImageInfo(2, 2, 2, 4);
  // The key holds a lowest and a highest value for each component, both inclusive: 3 to 5, then 0
  // to 1. Pixels (3, 0) and (5, 1) match; (6, 0) and (5, 2) each fail in one component, and one is
  // enough.
  std::ranges::copy(std::array{3, 5, 0, 1}, info.ColorKey);
  const Samples samples = {3, 0, 6, 0, 5, 2, 5, 1};
  const auto keyed = Make<ImageExplicitFromChromaKey>(SourceOf(info, samples));
  EXPECT_EQ(SamplesOf(*keyed->GetMask()), (Samples{1, 0, 0, 1}));
  // Reading the mask to its end first must not use up the rows of the image.
  EXPECT_EQ(SamplesOf(*keyed), samples);
}

struct Resize {
  int from_width, from_height, width, height;
};
constexpr Resize kResizes[] = {{4, 4, 2, 2}, {7, 3, 3, 7}, {100, 2, 1000, 3}, {900, 700, 3, 2}};

// The reference result: each input pixel is weighted by the area it covers of output pixel (x, y).
// Overlaps are measured in output pixels, so the weights add up to 1 and no division follows. From
// 4 by 4 to 2 by 2, four inputs weigh 0.5 * 0.5 = 0.25 each.
double AreaMean(const Samples& samples, Resize r, int components, int x, int y, int k) {
  const auto overlap = [](int out, int out_size, int in, int in_size) {
    const double scale = static_cast<double>(out_size) / in_size;
    // Pixels that do not meet give a negative length, which is raised to 0.
    return std::max(0.0, std::min(out + 1.0, (in + 1) * scale) - std::max<double>(out, in * scale));
  };
  double sum = 0;
  for (int row = 0; row < r.from_height; ++row) {
    for (int column = 0; column < r.from_width; ++column) {
      sum += samples[(row * r.from_width + column) * components + k] *
             overlap(x, r.width, column, r.from_width) * overlap(y, r.height, row, r.from_height);
    }
  }
  return sum;
}

TEST(ResampleTest, AveragesAreas) {
  for (const auto& [bits, components] : {std::pair{8, 1}, {8, 3}, {8, 5}, {16, 2}}) {
    for (const Resize r : kResizes) {
      const ImageInfo info = MakeImageInfo(r.from_width, r.from_height, components, bits);
      const Samples in = RandomSamples(r.from_width * r.from_height * components, bits);
      const Samples out = SamplesOf(*SizeImageSource::New(SourceOf(info, in), r.width, r.height));
      ASSERT_EQ(out.size(), r.width * r.height * components);
      for (int i = 0; i < std::ssize(out); ++i) {
        const int pixel = i / components;
        ASSERT_NEAR(out[i],
                    AreaMean(in, r, components, pixel % r.width, pixel / r.width, i % components),
                    bits == 8 ? 1.01 : 4);
      }
      const auto target =
          ImageBuffer_NewTarget(MakeImageInfo(r.width, r.height, components, bits), {});
      // Pushing the rows into a target must give exactly the samples that pulling them from a
      // source gave.
      ImageSource_CopyTo(*SourceOf(info, in), Make<SizeImageTarget>(info, target).get());
      EXPECT_EQ(SamplesOf(*target->GetBuffer()), out);
    }
  }
}

TEST(ResampleTest, PackedDepthsTakeTheNearestPixel) {
  for (const auto& [bits, components] : {std::pair{1, 1}, {1, 4}, {2, 3}, {4, 1}, {12, 3}}) {
    for (const Resize r : kResizes) {
      const ImageInfo info = MakeImageInfo(r.from_width, r.from_height, components, bits);
      const Samples in = RandomSamples(r.from_width * r.from_height * components, bits);
      const Samples out = SamplesOf(*SizeImageSource::New(SourceOf(info, in), r.width, r.height));
      for (int i = 0; i < r.width * r.height; ++i) {
        // The center of the output pixel is mapped back to the input: from 7 to 3 pixels, the
        // centers 1.17, 3.5 and 5.83 pick columns 1, 3 and 5.
        const auto x = static_cast<int>((i % r.width + 0.5) * r.from_width / r.width);
        const auto y = static_cast<int>((i / r.width * 2 + 1) * 0.5 * r.from_height / r.height);
        ASSERT_EQ(out[i * components], in[(y * r.from_width + x) * components]);
      }
    }
  }
}

// Each byte is the share of set bits under its pixel, and the decode array maps it as it mapped
// the bits.
TEST(ResampleTest, BitsAverageIntoLevels) {
  for (const Resize r : kResizes) {
    ImageInfo info = MakeImageInfo(r.from_width, r.from_height, 1, 1);
    info.NDecode = 1;
    info.Decode[0] = 1;
    info.Decode[1] = 0;
    const Samples in = RandomSamples(r.from_width * r.from_height, 1);
    const Ref<ImageSource> levels = Make<BitLevelSizer>(SourceOf(info, in), r.width, r.height);
    ASSERT_EQ(levels->BitsPerComponent(), 8);
    // The sizer averages the raw bits and passes the decode array on unapplied. If it also
    // inverted the levels, whoever applies the array would invert them a second time.
    EXPECT_EQ(std::vector(levels->GetDecode().begin(), levels->GetDecode().end()),
              (std::vector<double>{1, 0}));
    const Samples out = SamplesOf(*levels);
    ASSERT_EQ(out.size(), r.width * r.height);
    for (int i = 0; i < std::ssize(out); ++i) {
      ASSERT_NEAR(out[i], UINT8_MAX * AreaMean(in, r, 1, i % r.width, i / r.width, 0), 1.01);
    }
  }
  const Ref<ImageSource> bytes = SourceOf(MakeImageInfo(2, 2, 1, 8), {0, 0, 0, 0});
  // Only the depth is at fault here: the sizer refuses bytes, as it counts bits.
  EXPECT_EQ(RaisedBy([&] { Make<BitLevelSizer>(bytes, 1, 1); }), "RangeCheck");
}

// A row that would need a missing one is left out, like the missing rows themselves.
TEST(ResampleTest, EndsWithTheLastRowThatTheDataMakeWhole) {
  // Halving eight rows averages them in pairs: a and c give b, e and g give f. With "ace" the row
  // e has no partner and is dropped, not averaged with a made-up row.
  const std::pair<std::string_view, Samples> kCases[] = {
      {"aceg", {'b', 'f'}}, {"ace", {'b'}}, {"", {}}};
  for (const auto& [data, expected] : kCases) {
    const Ref<ImageSource> cut = FFsImageSource::New(MakeImageInfo(1, 8, 1, 8), StreamOf(data));
    EXPECT_EQ(SamplesOf(*SizeImageSource::New(cut, 1, 4)), expected) << data;
  }
}

TEST(CropTest, IsClampedAndSeesTheSameRowsThroughAResampler) {
  const ImageInfo info = MakeImageInfo(3, 3, 1, 8);
  const Samples in = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  // The box gives left, top, right and bottom, the last two exclusive, and is cut to the image: 9
  // becomes 3.
  EXPECT_EQ(SamplesOf(*CropImageSource::New(SourceOf(info, in), {1, 1, 9, 9})),
            (Samples{4, 5, 7, 8}));
  // The left edge, pixel 4 of a one-bit row, falls inside a byte, and New returns null.
  EXPECT_FALSE(CropImageSource::New(SourceOf(MakeImageInfo(16, 1, 1, 1), {}), {4, 0, 16, 1}));

  const auto enlarged = [&] { return SizeImageSource::New(SourceOf(info, in), 2, 7); };
  const Samples whole = SamplesOf(*enlarged());
  // The crop starts at row 4 of two-pixel rows, hence 8 samples in. Rows passed over in the
  // resampler must leave the later ones as they are in a full read.
  EXPECT_EQ(SamplesOf(*CropImageSource::New(enlarged(), {0, 4, 2, 7})),
            Samples(whole.begin() + 8, whole.end()));
}

}  // namespace
}  // namespace veltrip
