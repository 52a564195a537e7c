/*
 * Checks colour spaces by setting component values and comparing what they resolve to, with
 * numbers worked out by hand or by a second route. Single colours go through calls such as GetRgb
 * or Resolved, whole rows of pixels through ConvertRow or a row converter. Device and Separation
 * build the spaces for many of the tests. Some tests change a setting, the output model or the
 * colorant database halfway, so the order of their statements matters: what is made before the
 * change is compared with what is made after it.
 */
#include "color/clr_device_n.h"
#include "color/clr_icc.h"
#include "color/clr_separation.h"
#include "color/color_fixture.h"
#include "color/colorant_db.h"
#include "color/device_conversion.h"
#include "color/device_spaces.h"
#include "color/pixel_memo.h"

namespace veltrip {
namespace {

using Spaces = ColorTest;
using Names = std::vector<std::string>;

// The count of values chooses the space: one gives gray, three RGB and four CMYK.
Ref<Clr> Device(const Numbers& values) {
  Ref<Clr> space = CLR_NewDeviceSpace(static_cast<int>(values.size()));
  space->SetValues(values);
  return space;
}

// The tint function runs from no ink at tint 0 to full_tint at tint 1, as a power of the tint.
// Because the space comes from CLR_NewSeparation, the name matters too: it can make the result a
// None colorant or, with a database installed, replace the function.
Ref<Clr> Separation(std::string_view name, const Numbers& full_tint, double exponent = 1) {
  return CLR_NewSeparation(name, ClrCmyk::New(),
                           FunctionOf(Power(Numbers(4), full_tint, exponent)));
}

TEST_F(Spaces, DeviceColorsConvertByFormula) {
  EXPECT_THAT(Device({0, 0, 0, 0})->GetRgb(), Near({1, 1, 1}, 0));
  // Values outside 0 to 1 are clamped first, 1.001 to 1 and -1 to 0, so this is plain full cyan.
  EXPECT_THAT(Device({1.001, 0, 0, -1})->GetRgb(), Near({0, 174 / 255.0, 239 / 255.0}));
  // Half black lies midway between full red, 237, 28, 36, and zero: 237 / 2 = 118.5.
  EXPECT_THAT(Device({0, 1, 1, 0.5})->GetRgb(), Near({118.5 / 255, 14 / 255.0, 18 / 255.0}));
  // The inks are the complements 0, 0.5 and 1; their least is 0, so no black is taken out.
  EXPECT_THAT(Device({1, 0.5, 0})->GetCmyk(), Near({0, 0.5, 1, 0}));
  EXPECT_THAT(Device({0.25})->GetCmyk(), Near({0, 0, 0, 0.75}));
  // Weighted sum: 0.3 * 1 + 0.59 * 0.5 = 0.595.
  EXPECT_NEAR(Device({1, 0.5, 0})->GetGray(), 0.595, 1e-9);
  // The fast rule adds black to each ink and subtracts from 1, stopping at 0: red 1 - 1.5 gives 0,
  // green 1 - 0.75 gives 0.25.
  ini_SetBool("FastCMYK", true);
  EXPECT_THAT(Device({1, 0.25, 0, 0.5})->GetRgb(), Near({0, 0.25, 0.5}));

  // One value given to a space of three components replaces the first and leaves the other two as
  // they were.
  EXPECT_THAT(Resolved(Device({0.1, 0.2, 0.3}), {1}), Near({1, 0.2, 0.3}));
  EXPECT_EQ(RaisedBy([] { ClrGray::New()->SetValues(Numbers(33)); }), "RangeCheck");
  EXPECT_EQ(RaisedBy([] { CLR_GetDeviceSpace(2); }), "RangeCheck");
}

// Inks without black come back from RGB as they were; colours beyond the cube take its edge.
TEST_F(Spaces, TheCubeOfPrintedColorsCanBeUndone) {
  for (const double c : {0.0, 0.3, 1.0}) {
    for (const double m : {0.0, 0.55, 1.0}) {
      for (const double y : {0.0, 0.8, 1.0}) {
        const CmykColor back = CLR_RgbToCmykByCube(CLR_CmykToRgb({c, m, y, 0}));
        EXPECT_THAT(Numbers(back.begin(), back.end()), Near({c, m, y, 0}, 1e-3)) << c << m << y;
      }
    }
  }
  // Black comes back as full cyan, magenta and yellow, since this inverse puts nothing in the
  // black ink.
  const CmykColor black = CLR_RgbToCmykByCube({0, 0, 0});
  EXPECT_THAT(Numbers(black.begin(), black.end()), Near({1, 1, 1, 0}, 1e-3));
}

TEST_F(Spaces, RowConvertersAgreeWithSingleColors) {
  constexpr int kPixels = 700;
  for (const bool fast : {false, true}) {
    ini_SetBool("FastCMYK", fast);
    for (const auto& [n_in, n_out] : {std::pair{1, 3}, {1, 4}, {3, 1}, {3, 4}, {4, 1}, {4, 3}}) {
      for (const int size : {1, 2}) {
        Bytes in(kPixels * n_in * size);
        // Filling starts after the first pixel, which stays all zero; that one must convert
        // without any error, as the tolerance below demands.
        for (size_t i = n_in * size; i < in.size(); ++i) in[i] = i * i * 31 % 257;
        Bytes out(kPixels * n_out * size);
        // The converter is told of the fast rule by argument, while the single colours it is
        // compared with follow the setting, so both must be given the same value.
        CLR_FindRowConverter(n_in, n_out, 8 * size, fast)(in.data(), out.data(), kPixels);

        // Reads samples of either depth as a share of 65535. With one byte a sample both indices
        // name the same byte, so v becomes v * 257, and v * 257 / 65535 = v / 255; with two bytes
        // the high one comes first.
        const auto pixel = [size](const Bytes& row, int index, int n) {
          Numbers values;
          for (int i = index * n; i < (index + 1) * n; ++i)
            values.push_back((row[i * size] * 256 + row[i * size + size - 1]) / 65535.0);
          return values;
        };
        for (int i = 0; i < kPixels; ++i) {
          Numbers expected(n_out);
          Device(pixel(in, i, n_in))->GetColor(DeviceModelOf(n_out), expected);
          // Rounding may cost slightly more than one step of the output depth.
          const double tolerance = i == 0 ? 0 : size == 1 ? 1.3 / 255 : 1.1 / 65535;
          ASSERT_THAT(pixel(out, i, n_out), Near(expected, tolerance)) << n_in << n_out << size;
        }
      }
    }
  }
}

TEST_F(Spaces, SameColorMeansInterchangeable) {
  const Ref<Clr> cyan = Separation("Cyan", {1, 0, 0, 0});
  cyan->SetInitialColor();
  EXPECT_TRUE(Device({0.5})->IsSameColor(*Device({0.5, 0.5, 0.5})));
  // Gray 0.5 converts to black ink 0.5 by formula, yet the two do not count as the same colour;
  // equal RGB components do.
  EXPECT_FALSE(Device({0.5})->IsSameColor(*Device({0, 0, 0, 0.5})));
  EXPECT_TRUE(cyan->IsSameColor(*cyan->Clone()));
  EXPECT_FALSE(cyan->IsSameColor(*Device({1, 0, 0, 0})));
  EXPECT_FALSE(ClrNone::New()->IsSameColor(*Separation("Spot", {1, 0, 0, 0})));
}

TEST_F(Spaces, IndexedStaysInsideItsTable) {
  // Two entries of three bytes: 0, 51, 102 and 255, 10, 20. Indices below or above the table take
  // its first or last entry.
  const Ref<Clr> indexed = ClrIndex::New(ClrRgb::New(), 2, Bytes{0, 51, 102, 255, 10, 20});
  EXPECT_THAT(Resolved(indexed, {-0.7}), Near({0, 0.2, 0.4}));
  // Index 9 ends at entry 1, whose red is 255. It is set on a clone, so the original still shows
  // entry 0 on the next line.
  EXPECT_EQ(Resolved(indexed->Clone(), {9})[0], 1);
  EXPECT_EQ(indexed->GetRgb()[0], 0);
  EXPECT_EQ(ConvertRow(indexed, {200, 0}), (Bytes{255, 10, 20, 0, 51, 102}));
  // With two bytes a sample the input is one pixel, and each table byte is doubled to widen it: 10
  // becomes 10, 10.
  EXPECT_EQ(ConvertRow(indexed, {1, 0}, 2), (Bytes{255, 255, 10, 10, 20, 20}));

  Bytes long_table(1000);
  long_table.back() = 7;
  EXPECT_EQ(ConvertRow(ClrIndex::New(ClrGray::New(), 1000, long_table), {0, 255}), (Bytes{0, 7}));

  // Table bytes are spread over the range of each Lab component: 255 gives L = 100, and 128 gives
  // 0 for a and b.
  const Ref<ClrIndex> over_lab =
      ClrIndex::New(ClrIccLab::New(kDefaultWhitePoint), 1, Bytes{255, 128, 128});
  EXPECT_THAT(Resolved(over_lab, {0}), Near({1, 1, 1}, 0.002));
  EXPECT_THAT(over_lab->GetBase()->GetValues(), testing::ElementsAre(100, 0, 0));
  // The first call changes the base, the second finds nothing left to do, and rows then come out
  // as RGB bytes.
  EXPECT_TRUE(over_lab->FlattenBase());
  EXPECT_FALSE(over_lab->FlattenBase());
  EXPECT_EQ(ConvertRow(over_lab, {0}), (Bytes{255, 255, 255}));
}

TEST_F(Spaces, SeparationsFollowTheirTint) {
  // The slash is dropped from the name, and the 1.5 in the function's result is held to 1.
  const Ref<Clr> spot = Separation("/Spot", {0, 1.5, 0.4, 0});
  EXPECT_STREQ(spot->GetColorantNames()[0], "Spot");
  EXPECT_THAT(Resolved(spot, {1}), Near({0, 1, 0.4, 0}));
  // One pixel of 16 bits: 0.4 * 65535 = 26214, which is 102, 102 in bytes.
  EXPECT_EQ(ConvertRow(spot, {0xFF, 0xFF}, 2), (Bytes{0, 0, 255, 255, 102, 102, 0, 0}));
  EXPECT_TRUE(Separation("none", Numbers(4))->IsNone());

  const Ref<Clr> red = ClrSepTint::New(ClrRgb::New(), "Red", Numbers{1, 0, 0});
  // The tint fades from white to the full colour: 1 + 0.25 * (0 - 1) = 0.75 for green and blue. At
  // 16 bits, 0xFFFF - 0x4000 = 0xBFFF.
  EXPECT_THAT(Resolved(red, {0.25}), Near({1, 0.75, 0.75}));
  EXPECT_EQ(ConvertRow(red, {0, 255}), (Bytes{255, 255, 255, 255, 0, 0}));
  EXPECT_EQ(ConvertRow(red, {0x40, 0}, 2), (Bytes{255, 255, 0xBF, 255, 0xBF, 255}));
}

TEST_F(Spaces, DeviceNRowsEqualItsColors) {
  // The procedure turns a, b, c into c, a, b, so a wrong order or a mixed-up pixel shows in the
  // output.
  const Ref<Clr> space =
      CLR_NewDeviceN(Names{"A", "B", "C"}, ClrRgb::New(), Calculator(3, 3, "{3 1 roll}"));
  Bytes in;
  Bytes expected;
  // The triples repeat after 65536 pixels, so the tail of the row meets earlier colours again.
  for (int i = 0; i < 100000; ++i) {  // more than are remembered
    const uint8_t a = i, b = i >> 8, c = i * 7;
    in.insert(in.end(), {a, b, c});
    expected.insert(expected.end(), {c, a, b});
  }
  EXPECT_EQ(ConvertRow(space, in), expected);
  EXPECT_EQ(ConvertRow(space, {1, 2, 3, 4, 5, 6}, 2), (Bytes{5, 6, 1, 2, 3, 4}));
  // A colour met again, at either depth, runs the tint transform no more.
  for (const int bytes : {1, 2}) {
    // These six bytes are two colours at one byte a sample and one colour at two, so the function
    // has to run only a few times for the whole row.
    Bytes repeated;
    for (int i = 0; i < 1000; ++i) repeated.insert(repeated.end(), {9, 8, 7, 6, 5, 4});
    const uint64_t work = space->FunctionWork();
    EXPECT_EQ(ConvertRow(space, repeated, bytes).size(), repeated.size());
    EXPECT_LT(space->FunctionWork() - work, 100u) << bytes;
  }
  space->SetInitialColor();
  EXPECT_THAT(space->GetRgb(), Near({1, 1, 1}));
}

// Remembered pixels give what converting them gives, across batches, in runs of one colour and
// however their slots collide; a pixel met again is converted only once.
TEST(PixelMemoTest, ConvertsInBatchesWhatItDoesNotRemember) {
  constexpr int kPixels = 2000;
  const auto convert = [](const uint8_t* in, uint8_t* out) {
    out[0] = static_cast<uint8_t>(in[0] * 3 + in[1]);
    out[1] = static_cast<uint8_t>(in[1] ^ 0x5A);
  };
  Bytes in;
  // Runs of one to four pixels, ten in every four runs, make 800 runs for 2000 pixels. They hold
  // 533 different colours, which leaves room below the 666 conversions allowed in the second pass.
  for (int run = 0; in.size() < 2 * kPixels; ++run) {
    const int kind = run % 3 == 0 ? 7 : run;  // every third run the same
    for (int i = 0; i <= run % 4 && in.size() < 2 * kPixels; ++i)
      in.insert(in.end(), {static_cast<uint8_t>(kind), static_cast<uint8_t>(kind * 7 >> 8)});
  }
  Bytes expected(2 * kPixels);
  for (int i = 0; i < kPixels; ++i) convert(&in[2 * i], &expected[2 * i]);

  // One memo serves both passes, so the second starts with what the first left in it.
  PixelMemo memo(2, 2);
  for (int pass = 0; pass < 2; ++pass) {
    Bytes out(2 * kPixels);
    int converted = 0;
    memo.ConvertRowInBatches(in.data(), out.data(), kPixels,
                             [&](const uint8_t* from, uint8_t* to, int count) {
                               converted += count;
                               for (int i = 0; i < count; ++i) convert(from + 2 * i, to + 2 * i);
                             });
    EXPECT_EQ(out, expected) << pass;
    EXPECT_LT(converted, pass == 0 ? kPixels : kPixels / 3) << pass;
  }
}

TEST_F(Spaces, SeparationsAddUp) {
  const Names names = {"A", "None", "B"};
  const std::vector separations = {Separation("A", {1, 0.2, 0, 0}, 2),
                                   Separation("None", Numbers(4)), Separation("B", {0, 1, 0, 0})};
  const Ref<ClrDevSeps> linear = ClrDevSeps::New(names, separations, ClrCmyk::New());
  // Inks are summed and held to 1: magenta is 0.4 * 0.2 + 1 = 1.08, which becomes 1. The None
  // colorant adds nothing, whatever its tint.
  EXPECT_THAT(Resolved(linear, {0.4, 1, 1}), Near({0.4, 1, 0, 0}));
  // With the setting off, the separation's own curve counts: 0.4 squared is 0.16, and 0.2 of that
  // 0.032.
  ini_SetBool("DeviceNLinearColorants", false);
  EXPECT_THAT(Resolved(ClrDevSeps::New(names, separations, ClrCmyk::New()), {0.4, 1, 0}),
              Near({0.16, 0.032, 0, 0}, 0.004));
  // The separations resolve to CMYK, so no space is made over RGB.
  EXPECT_FALSE(ClrDevSeps::New(names, separations, ClrRgb::New()));

  const Ref<FFsBuf> text = FFsBuf::NewOwnedWriter();
  // The written procedure still takes tints as linear, as its space was made before the setting
  // changed: magenta is 0.5 * 0.2 + 0.25 = 0.35.
  linear->WriteTintProcedure(*text);
  Numbers cmyk(4);
  Calculator(3, 4, AsText(text->GetBuffer()))->Evaluate(Numbers{0.5, 1, 0.25}, cmyk);
  EXPECT_THAT(cmyk, Near({0.5, 0.35, 0, 0}));

  // Joining puts the entries of both tables side by side, three bytes from each; the colour shown
  // is that of the second, 255, 51, 0.
  const Ref<ClrIndex> joined =
      ClrDevJoin::Join(*ClrIndex::New(linear, 256, Bytes{9, 8, 7}),
                       *ClrIndex::New(ClrRgb::New(), 256, Bytes{255, 51, 0}), ClrRgb::New());
  EXPECT_EQ(ConvertRow(joined, {0}), (Bytes{9, 8, 7, 255, 51, 0}));
  EXPECT_THAT(Resolved(joined, {0}), Near({1, 0.2, 0}));
}

TEST_F(Spaces, DatabaseSuppliesTheColorantsItKnows) {
  const ScratchDirectory directory;
  // Both line forms must load: values with or without the leading mark. A first value of -1 makes
  // the colorant None. The file "short" is malformed because it gives three values for four
  // components.
  const std::string path =
      directory.Write("inks", "# inks\n%%+ 0 1 0.6 0 (Warm Red)\n-1 0 0 0 (Varnish)\n");
  EXPECT_EQ(ColorantDBi::Install(4, directory.Write("short", "0 1 0 (Red)\n")),
            ColorFileResult::kMalformed);
  EXPECT_EQ(ColorantDBi::New(4)->LoadFile(directory.Path("absent")), ColorFileResult::kCannotOpen);
  ASSERT_EQ(ColorantDBi::Install(4, path), ColorFileResult::kOk);
  EXPECT_TRUE(Cast<ClrSep>(Separation("WARMRED", {1, 0, 0, 0}))) << "the output is RGB";

  ColorMgr::Current().SetOutputModel(ColorModel::kCmyk);
  // With CMYK output the database's inks replace the cyan function, scaled by the tint: 0.5 * 0.6
  // = 0.3. The name is matched without regard to case or spaces.
  EXPECT_THAT(Resolved(Separation("WARMRED", {1, 0, 0, 0}), {0.5}), Near({0, 0.5, 0.3, 0}));
  EXPECT_TRUE(Separation("Varnish", {1, 0, 0, 0})->IsNone());
  // The function passes two tints on as cyan and magenta and adds two zeros, so a result of 1, 1,
  // 0, 0 shows that it was used.
  const auto device_n = [](const Names& names) {
    return CLR_NewDeviceN(names, ClrCmyk::New(), Calculator(2, 4, "{0 0}"));
  };
  EXPECT_THAT(Resolved(device_n({"Varnish", "warm red"}), {1, 1}), Near({0, 1, 0.6, 0}));
  // One unknown name is enough to put the whole space back on its own function.
  EXPECT_THAT(Resolved(device_n({"Gold", "warm red"}), {1, 1}), Near({1, 1, 0, 0}));

  const Ref<FFsBuf> saved = FFsBuf::NewOwnedWriter();
  Cast<ColorantDBi>(ColorMgr::Current().GetColorantDB())->Save(*saved);
  const Ref<ColorantDBi> reloaded = ColorantDBi::New(4);
  ASSERT_EQ(reloaded->Load(*StreamOf(AsText(saved->GetBuffer()))), ColorFileResult::kOk);
  EXPECT_THAT(reloaded->Lookup("Warm Red")->values, Near({0, 1, 0.6, 0}));

  // The capture records colorants as spaces are made. B is first seen in the DeviceN space, where
  // its full tint is 0, 1, 0, 0; the later separation of the same name neither adds an entry nor
  // overwrites it.
  const Ref<ColorantDBCapture> capture = ColorantDBCapture::New();
  ColorMgr::Current().SetColorantDB(capture);
  device_n({"A", "B"});
  Separation("B", {1, 1, 1, 1});
  ASSERT_EQ(capture->Count(), 2);
  EXPECT_THAT(std::span(capture->Find("B")->values).first(4), testing::ElementsAre(0, 1, 0, 0));
}

}  // namespace
}  // namespace veltrip
