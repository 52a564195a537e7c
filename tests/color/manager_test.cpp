/*
 * Checks colour management from profiles and settings down to converted samples. Profiles are
 * built in memory with Little CMS or loaded by name, opened as colour spaces, and resolved to the
 * current output model either one colour at a time or as whole rows. Settings take effect when a
 * manager is built, so tests write them before first asking for the current one, and the fixture
 * drops both afterwards. Later tests install relays over the manager, which give colours as Lab
 * values, in a working space or as a list of inks, and the last one goes through the slot
 * interface.
 */
#include <lcms2.h>

#include "color/basic_xforms.h"
#include "color/clr_icc.h"
#include "color/color_fixture.h"
#include "color/color_mgr_inks.h"
#include "color/device_spaces.h"
#include "runtime/method_tables.h"

namespace veltrip {
namespace {

using Manager = ColorTest;
constexpr ColorModel kGray = ColorModel::kGray, kRgb = ColorModel::kRgb, kCmyk = ColorModel::kCmyk;

constexpr CieColor kD65 = {0.9505, 1, 1.089};
// Three XYZ triples, for red, green and blue in turn. Together they make the white point: the X
// values 0.4124 + 0.3576 + 0.1805 give the 0.9505 of kD65.
constexpr std::array<double, 9> kSrgbMatrix = {0.4124, 0.2126, 0.0193, 0.3576, 0.7152,
                                               0.1192, 0.1805, 0.0722, 0.9505};

// Takes over the profile and closes it. The first save has no buffer and only reports the size
// that the second one needs.
Bytes DataOf(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes data(size);
  cmsSaveProfileToMem(profile, data.data(), &size);
  cmsCloseProfile(profile);
  return data;
}

Bytes DataOf(std::string_view profile_name) {
  const Ref<ColorProfile> profile = ColorMgr::Current().LoadProfile(profile_name);
  Bytes data(profile->GetDataSize());
  EXPECT_TRUE(profile->SaveToMemory(data));
  return data;
}

// Writes a lookup table of 5 grid points per input, with the sampler called once at each node: 625
// times for four inks, 125 for Lab. The null curves are identities, but the table format expects
// curves on both sides of the grid. The pipeline owns its stages and the profile keeps a copy, so
// freeing the pipeline releases them all.
void WriteTable(cmsHPROFILE profile, cmsTagSignature tag, int n_in, int n_out,
                cmsSAMPLER16 sampler) {
  cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 5, n_in, n_out, nullptr);
  cmsStageSampleCLut16bit(grid, sampler, nullptr, 0);
  cmsPipeline* table = cmsPipelineAlloc(nullptr, n_in, n_out);
  for (cmsStage* stage : {cmsStageAllocToneCurves(nullptr, n_in, nullptr), grid,
                          cmsStageAllocToneCurves(nullptr, n_out, nullptr)}) {
    cmsPipelineInsertStage(table, cmsAT_END, stage);
  }
  cmsWriteTag(profile, tag, table);
  cmsPipelineFree(table);
}

// A made-up press, whose black is not quite black and whose paper is yellowish.
Bytes PressProfile() {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  // The version decides how the tables encode Lab; the numbers in the samplers below are in the
  // version 2 form.
  cmsSetProfileVersion(profile, 2.1);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  const cmsCIEXYZ paper = {0.85, 0.88, 0.68};
  // The absolute intent brings in this paper colour; the tables themselves are relative to it.
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, &paper);
  WriteTable(profile, cmsSigAToB0Tag, 4, 3, [](const uint16_t* ink, uint16_t* lab, void*) {
    // In this encoding 0xFF00 is L = 100 and 0x8000 is a neutral a or b. No ink gives 0xFF00. All
    // four inks at full take away 21845 + 4095 + 32767, leaving 6573, or L of about 10, so the
    // result can't drop below zero.
    lab[0] = 0xFF00 - (ink[0] + ink[1]) / 6 - ink[2] / 16 - ink[3] / 2;
    lab[1] = 0x8000 + (ink[1] - ink[0]) / 8;
    lab[2] = 0x8000 + (2 * ink[2] - ink[0] - ink[1]) / 16;
    return 1;
  });
  WriteTable(profile, cmsSigBToA0Tag, 3, 4, [](const uint16_t* lab, uint16_t* ink, void*) {
    // This is a table of its own rather than the inverse of the one above: neutral white gives
    // dark = 255 and about a quarter each of cyan, magenta and yellow. Sums of two 16-bit values
    // are halved to stay in range.
    const int dark = 0xFFFF - lab[0];
    std::ranges::copy(
        std::array{(dark + 0xFFFF - lab[1]) / 2, (dark + lab[1]) / 2, lab[2] / 2, dark}, ink);
    return 1;
  });
  return DataOf(profile);
}

TEST_F(Manager, NeedsNoSettingsOnAnyTarget) {
  // Each space comes with its own white and black. The component count of 0 leaves the number to
  // the profile, whereas a wrong count is refused, as the next test shows.
  const std::pair<Ref<Clr>, std::array<Numbers, 2>> whites_and_blacks[] = {
      {ClrIcc::NewCalGray(kDefaultWhitePoint, 2.2), {{{1}, {0}}}},
      {ClrIcc::NewCalRgb(kD65, kSrgbMatrix, {2.2, 2.2, 2.2}), {{{1, 1, 1}, {0, 0, 0}}}},
      {ClrIccLab::New(kD65), {{{100, 0, 0}, {0, 0, 0}}}},
      {ClrIcc::New(DataOf("Adobe_RGB"), 0), {{{1, 1, 1}, {0, 0, 0}}}},
      {ClrIcc::New(DataOf("CIELAB"), 3), {{{100, 0, 0}, {0, 0, 0}}}},
  };
  const std::pair<ColorModel, std::array<Numbers, 2>> targets[] = {
      {kCmyk, {{{0, 0, 0, 0}, {1, 1, 1, 0}}}},
      {kGray, {{{1}, {0}}}},
      {kRgb, {{{1, 1, 1}, {0, 0, 0}}}}};
  // The spaces were made before the output changed, and must follow it.
  for (const auto& [model, expected] : targets) {
    ColorMgr::Current().SetOutputModel(model);
    for (const auto& [space, colors] : whites_and_blacks) {
      // The tolerance is half an 8-bit level. On the CMYK target, black is expected as three full
      // inks with no black ink.
      for (const int i : {0, 1})
        EXPECT_THAT(Resolved(space, colors[i]), Near(expected[i], 0.5 / 255));
    }
    EXPECT_TRUE(Cast<ClrCmyk>(CLR_GetDeviceSpace(4)));
  }
  // This depends on the loop having ended with the RGB model. The space has the sRGB matrix but a
  // plain 2.2 gamma, hence the wider tolerance.
  EXPECT_THAT(Resolved(whites_and_blacks[1].first, {1, 0.5, 0}), Near({1, 0.5, 0}, 0.01));

  ColorMgr::Current().SetOutputModel(kCmyk);
  // No CMYK output profile has been set here, so the inks pass through unchanged although the
  // press profile has tables.
  EXPECT_EQ(ConvertRow(ClrIcc::New(PressProfile(), 4), {1, 2, 3, 4}), (Bytes{1, 2, 3, 4}));
}

TEST_F(Manager, RefusesBadProfiles) {
  const Bytes rgb = DataOf("Adobe_RGB");
  EXPECT_FALSE(ClrIcc::New(rgb, 4));
  // 200 bytes hold the 128-byte header but only the beginning of what follows it.
  EXPECT_FALSE(ClrIcc::New(std::span(rgb).first(200), 3));
  EXPECT_FALSE(ClrIcc::New({}, 3));
  EXPECT_FALSE(ClrIcc::NewCalRgb(kD65, std::array<double, 9>{}, {1, 1, 1}));
  EXPECT_FALSE(ClrIccLab::New(CieColor{}));
  EXPECT_FALSE(ColorMgr::Current().LoadProfile("absent"));

  // The manager in use has already read its settings, so it has to go before the bad one can be
  // noticed. A three-component profile in a CMYK setting then raises an error as the next manager
  // is built.
  ColorMgr_Uninstall();
  ini_SetString("ColorProfile[Input][CMYK][All]", "sRGB");
  EXPECT_EQ(RaisedBy([] { ColorMgr::Current(); }), "TypeError");
}

TEST_F(Manager, GivesWhatLittleCmsGives) {
  const ScratchDirectory directory;
  // The profiles are saved as files because the settings and Little CMS both open them by path.
  const std::string press = directory.Write("press.icc", AsText(PressProfile()));
  const std::string monitor = directory.Write("monitor.icc", AsText(DataOf("Apple_RGB")));
  const std::string gray = directory.Write("gray.icc", AsText(DataOf("Gray 6500 1.8")));
  const struct {
    std::string in, out, proof;
    int n_in, n_out;
    const char* intent_name;
    int intent;
    bool compensate;
    int row_tolerance;  // in 8-bit levels
  } cases[] = {
      {press, monitor, "", 4, 3, "Relative", INTENT_RELATIVE_COLORIMETRIC, true, 10},
      {press, monitor, "", 4, 3, "Absolute", INTENT_ABSOLUTE_COLORIMETRIC, false, 10},
      {monitor, press, "", 3, 4, "Perceptual", INTENT_PERCEPTUAL, false, 3},
      {gray, press, "", 1, 4, "Saturated", INTENT_SATURATION, true, 1},
      {monitor, monitor, press, 3, 3, "Relative", INTENT_RELATIVE_COLORIMETRIC, false, 3},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(&test - cases);
    // Drops the manager and settings of the previous case; otherwise the new settings would not be
    // read, or old ones would mix with them.
    TearDown();
    // Builds a settings key from the component count: "Intent" with 3 gives Intent[RGB][All].
    const auto key = [](std::string_view prefix, int n) {
      return Format("%s[%s][All]", prefix, n == 1 ? "Gray" : n == 3 ? "RGB" : "CMYK");
    };
    ini_SetString(key("ColorProfile[Input]", test.n_in).c_str(), test.in.c_str());
    ini_SetString(key("ColorProfile[Output]", test.n_out).c_str(), test.out.c_str());
    if (!test.proof.empty()) ini_SetString("ColorProfile[Proof][CMYK][Fill]", test.proof.c_str());
    ini_SetString(key("Intent", test.n_in).c_str(), test.intent_name);
    ini_SetBool(key("BlackPointCompensation", test.n_in).c_str(), test.compensate);
    ColorMgr::Current().SetOutputModel(DeviceModelOf(test.n_out));

    constexpr int kPixels = 3000;
    Bytes in(kPixels * test.n_in);
    // Scatters the samples over the byte range in a repeatable way: for i = 12, 4464 % 4099 is
    // 365, stored as 109.
    for (size_t i = 0; i < in.size(); ++i) in[i] = i * i * 31 % 4099;
    Bytes expected(kPixels * test.n_out);
    // An empty proof path opens nothing, and the null third entry then keeps the soft-proofing
    // flag off below.
    cmsHPROFILE profiles[] = {cmsOpenProfileFromFile(test.in.c_str(), "r"),
                              cmsOpenProfileFromFile(test.out.c_str(), "r"),
                              cmsOpenProfileFromFile(test.proof.c_str(), "r")};
    // The reference result comes straight from Little CMS. The second intent belongs to the
    // proofing step and matters only when that flag is set.
    cmsHTRANSFORM direct = cmsCreateProofingTransform(
        profiles[0], CHANNELS_SH(test.n_in) | BYTES_SH(1), profiles[1],
        CHANNELS_SH(test.n_out) | BYTES_SH(1), profiles[2], test.intent, INTENT_PERCEPTUAL,
        (test.compensate ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0) |
            (profiles[2] ? cmsFLAGS_SOFTPROOFING : 0));
    cmsDoTransform(direct, in.data(), expected.data(), kPixels);
    cmsDeleteTransform(direct);
    std::ranges::for_each(profiles, cmsCloseProfile);

    const Ref<Clr> space = CLR_GetDeviceSpace(test.n_in);
    // The same pixels are converted twice: as one row here, and colour by colour in the loop. Rows
    // may stray from the reference by the tolerance of the case, while single colours may not.
    const Bytes row = ConvertRow(space, in);
    int worst = 0;
    for (int pixel = 0; pixel < kPixels; ++pixel) {
      Numbers color;
      for (int i = 0; i < test.n_in; ++i) color.push_back(in[pixel * test.n_in + i] / 255.0);
      color = Resolved(space, color);
      for (int i = 0, at = pixel * test.n_out; i < test.n_out; ++i, ++at) {
        // Rounding the reference to bytes costs up to half a level, so 0.51 leaves almost nothing
        // for a real difference.
        ASSERT_NEAR(color[i] * 255, expected[at], 0.51);
        worst = std::max(worst, std::abs(row[at] - expected[at]));
      }
    }
    EXPECT_LE(worst, test.row_tolerance);
  }
}

TEST_F(Manager, SettingsApplyByModeAndTransformsAreSharedUntilDropped) {
  // Values for a single mode override those under [All]. The lower-case "absolute" is not taken as
  // an intent, so text falls back to Relative and shares the fill transform, as checked below.
  ini_LoadGlobals(
      "ColorProfile[Input][RGB][All] = Adobe_RGB\nColorProfile[Output][RGB][All] = sRGB\n"
      "Intent[RGB][All] = Relative\nIntent[RGB][Image] = Saturated\nIntent[RGB][Text] = absolute\n"
      "PdfBlockICC[All][Stroke] = T\n");
  ColorMgr& manager = ColorMgr::Current();
  ColorXform* fill = manager.GetDeviceTransform(kRgb, ColorMode::kFill);
  EXPECT_EQ(fill->GetIntent(), RenderingIntent::kRelative);
  EXPECT_EQ(manager.GetDeviceTransform(kRgb, ColorMode::kText), fill);
  EXPECT_EQ(manager.GetDeviceTransform(kRgb, ColorMode::kImage)->GetIntent(),
            RenderingIntent::kSaturated);

  const Bytes data = DataOf("ProPhoto_RGB");
  const Ref<ClrCms> space = ClrIcc::New(data, 3);
  const Ref<ColorXform> shared =
      manager.NewTransformForProfile(ColorMode::kFill, space->GetProfile());
  // The profile is opened again from the same bytes and asked for in another mode, so sharing must
  // depend on the contents and not on the profile object.
  EXPECT_EQ(manager.NewTransformForProfile(ColorMode::kText, ClrIcc::New(data, 3)->GetProfile()),
            shared);
  manager.DropCaches();
  // The old transform is still held by `shared`, so a new one can't turn up at the same address
  // and make this comparison meaningless.
  EXPECT_NE(manager.NewTransformForProfile(ColorMode::kText, ClrIcc::New(data, 3)->GetProfile()),
            shared);

  const Numbers as_device = Resolved(CLR_GetDeviceSpace(3), {0.5, 0.4, 0.3});
  EXPECT_NE(Resolved(space, {0.5, 0.4, 0.3}), as_device);
  // PdfBlockICC is on for strokes, so in this mode the space ignores its own profile and gives
  // what the device space gives.
  space->SetColorMode(ColorMode::kStroke);
  EXPECT_THAT(space->GetRgb(), Near(as_device));

  manager.ReplaceDeviceSpace(kRgb, space);
  EXPECT_EQ(CLR_GetDeviceSpace(3)->GetType(), ClrType::kIccBased);
  manager.ReplaceDeviceSpace(kRgb, nullptr);
  ColorMgr_Uninstall();
  EXPECT_THAT(Resolved(space->Clone(), {0.5, 0.4, 0.3}), Near(as_device)) << "it keeps its manager";
}

TEST_F(Manager, SmarterTransformKeepsExactColors) {
  ini_SetBool("SmarterTransform[RGB][All]", true);
  ini_SetBool("SmarterTransform[CMYK][All]", true);
  ColorMgr& manager = ColorMgr::Current();
  Bytes other_press = PressProfile();
  // One bit changes in the header field that names a preferred colour module. The tables stay the
  // same, but the output profile no longer equals the input one, so unchanged inks can't be
  // explained by matching profiles.
  other_press[4] ^= 1;
  manager.SetProfile(ColorStage::kOutput, kCmyk, kAllColorModes,
                     manager.OpenProfileFromMemory(other_press));
  manager.SetOutputModel(kCmyk);
  // Black text or lines in RGB must come out as black ink alone, and white as bare paper.
  EXPECT_EQ(ConvertRow(ClrIcc::New(DataOf("sRGB"), 3), {0, 0, 0, 255, 255, 255}),
            (Bytes{0, 0, 0, 255, 0, 0, 0, 0}));
  const Ref<Clr> press = ClrIcc::New(PressProfile(), 4);
  // Four pixels that must survive untouched: black ink alone, one single ink, equal amounts of
  // three inks, and all inks at full.
  const Bytes exact = {0, 0, 0, 128, 40, 0, 0, 0, 9, 9, 9, 0, 255, 255, 255, 255};
  EXPECT_EQ(ConvertRow(press, exact), exact);
  EXPECT_THAT(Resolved(press, {0, 0.3, 0, 0}), Near({0, 0.3, 0, 0}));
  // A mix of two inks is not one of the kept cases, so it goes through the profiles and changes.
  EXPECT_NE(ConvertRow(press, {40, 40, 0, 0}), (Bytes{40, 40, 0, 0}));
}

TEST_F(Manager, ChainsConvertLongRowsInEitherByteOrder) {
  const auto step = [](ColorModel in, ColorModel out) {
    return StdXform::New({in, ComponentsOf(in)}, {out, ComponentsOf(out)}, {});
  };
  const Ref<ColorXform> chain = ChainXform::New(step(kGray, kCmyk), step(kCmyk, kRgb));
  Bytes in;
  Bytes expected;
  for (int i = 0; i < 3000; ++i) {
    // Gray must come back as three equal samples with the bytes swapped and nothing lost: i = 300
    // goes in as 18, 44 and comes out as 44, 18 three times.
    const uint8_t high = i >> 4, low = i;
    in.insert(in.end(), {high, low});
    expected.insert(expected.end(), {low, high, low, high, low, high});
  }
  Bytes out(expected.size());
  chain->TransformRow16(in.data(), SampleOrder::kBigEndian, out.data(), SampleOrder::kLittleEndian,
                        3000);
  EXPECT_EQ(out, expected);
}

TEST_F(Manager, LabRelayConvertsDeviceColors) {
  // Kept to check that removing the relay brings back this very manager.
  const ObjectHeader* wrapped = ColorMgr_GetTheColorMgr();
  CallClassSlot(ColorMgrLab::Class(), COLOR_INSTALL);
  // The relay stores L / 100 and (a + 128) / 255, so a neutral colour has 128 / 255 in its last
  // two values.
  constexpr double kNeutral = 128 / 255.0;
  EXPECT_THAT(Resolved(CLR_GetDeviceSpace(1), {1}), Near({1, kNeutral, kNeutral}, 0.002));
  EXPECT_THAT(Resolved(CLR_GetDeviceSpace(4), {0, 0, 0, 1}), Near({0, kNeutral, kNeutral}, 0.002));
  const Ref<Clr> red = CLR_GetDeviceSpace(3);
  EXPECT_THAT(Resolved(red, {1, 0, 0}),
              Near({0.543, (128 + 80.8) / 255, (128 + 69.9) / 255}, 0.002));

  ColorMgr_Uninstall();
  EXPECT_EQ(ColorMgr_GetTheColorMgr(), wrapped);
  // The space was set while the relay was installed, yet it must answer in CMYK once the relay has
  // gone.
  EXPECT_THAT(red->GetCmyk(), Near({0, 1, 1, 0}, 0.01));
  EXPECT_EQ(RaisedBy([] { ColorMgrAlt::InstallByName("absent", {}); }), "FileNotFound");
}

TEST_F(Manager, PlainRelayPaintsInItsWorkingSpace) {
  ColorMgrAlt::InstallByName("IEC_RGB", {});
  const Ref<Clr> output = Ref<Clr>::Adopt(FromHeader<Clr>(ColorMgr_GetOutputSpace()));
  EXPECT_EQ(output->GetNComponents(), 3);
  const ColorValues white = output->GetWhite(), black = output->GetBlack();
  // The array has room for more values than the space has components, and the unused fourth must
  // be zero.
  EXPECT_THAT(std::span(white).first(4), Near({1, 1, 1, 0}, 0.01));
  EXPECT_THAT(std::span(black).first(4), Near({0, 0, 0, 0}, 0.01));
  output->SetRgb({1, 0.5, 0});
  EXPECT_THAT(output->GetValues(), Near({1, 0.5, 0}, 0.01));
  EXPECT_THAT(output->GetRgb(), Near({1, 0.5, 0}, 0.01));
  EXPECT_NEAR(output->Clone()->GetGray(), 0.3 + 0.59 * 0.5, 0.05);
  ColorMgr_Uninstall();
}

TEST_F(Manager, InkRelayPaintsSpotColorsWithTheirInks) {
  const ScratchDirectory directory;
  const auto install = [&](std::string_view text) {
    return ColorMgrInks::InstallFromFile(directory.Write("inks", text), nullptr, {});
  };
  // Bad input fails in two ways: a line with two numbers in place of four gives a result code,
  // while a bare name that is not a known process ink raises an error.
  EXPECT_EQ(install("Cyan\n0 1 (Magenta)\n"), ColorFileResult::kMalformed);
  EXPECT_EQ(RaisedBy([&] { install("Cyan\nOrange\n"); }), "RangeCheck");
  // Process inks may stand without numbers, a leading %%+ is accepted, and blanks inside the
  // parentheses are not part of the name. The order of lines sets the order of the output
  // components.
  ASSERT_EQ(install("1 0 0 0 (Cyan)\nMagenta\nYellow\nBlack\n%%+ 0 0.5 1 0 ( Orange Ink )\n"),
            ColorFileResult::kOk);

  EXPECT_THAT(Resolved(CLR_GetDeviceSpace(4), {0.1, 0.2, 0.3, 0.4}), Near({0.1, 0.2, 0.3, 0.4, 0}));
  // Each ink is 255 minus its RGB sample, so 200 gives 55, and no black ink is made from the
  // others.
  EXPECT_EQ(ConvertRow(CLR_GetDeviceSpace(3), {255, 0, 200}), (Bytes{0, 255, 55, 0, 0}));
  EXPECT_THAT(Resolved(ClrIccLab::New(kD65), {100, 0, 0}), Near(Numbers(5), 0.002));
  const Ref<Clr> both =
      CLR_NewDeviceN(std::vector<std::string>{"Orange Ink", "None", "Cyan"}, nullptr, nullptr);
  // The tints go to the inks of the same name, cyan first and orange fifth, while "None" paints
  // nothing.
  EXPECT_THAT(Resolved(both, {0.5, 1, 1}), Near({1, 0, 0, 0, 0.5}));
  // Half of the orange adds 0.25 magenta and 0.5 yellow to full cyan, and subtracting these from 1
  // gives the RGB values.
  EXPECT_THAT(both->GetRgb(), Near({0, 0.75, 0.5}));
  // No ink is called Gold, so the colour goes through its function to gray instead: tint 1 becomes
  // gray 0, which is printed as full black.
  const Ref<Clr> gold =
      CLR_NewSeparation("Gold", CLR_GetDeviceSpace(1), FunctionOf(Power({1}, {0})));
  EXPECT_THAT(Resolved(gold, {1}), Near({0, 0, 0, 1, 0}));
}

TEST_F(Manager, HostsReachItThroughSlots) {
  const Generic& manager = *FromHeader(ColorMgr_GetTheColorMgr());
  ObjectHeader* profile =
      CallSlot<ObjectHeader*>(manager, COLORMGR_SET_PROFILE_BY_NAME, COLOR_STAGE_INPUT, COLOR_CMYK,
                              COLOR_ALL_MODES, "absent");
  // An unknown profile name gives null through the slot and raises nothing.
  EXPECT_FALSE(profile);
  profile = CallSlot<ObjectHeader*>(manager, COLORMGR_NEW_GRAY_PROFILE, kD65.data(), 1.0);
  EXPECT_EQ(CallSlot<int>(*FromHeader(profile), PROFILE_GET_N_COMPONENTS), 1);
  CallSlot(manager, COLORMGR_SET_PROFILE, COLOR_STAGE_INPUT, COLOR_GRAY, COLOR_FILL, profile);
  EXPECT_EQ(CallSlot<ObjectHeader*>(manager, COLORMGR_GET_PROFILE, COLOR_STAGE_INPUT, COLOR_GRAY,
                                    COLOR_FILL),
            profile);
  EXPECT_FALSE(CallSlot<int>(manager, COLORMGR_IS_UNMANAGED, COLOR_GRAY));

  CallSlot(manager, COLORMGR_SET_OUTPUT_MODEL, COLOR_CMYK);
  const Ref<Generic> space = Ref<Generic>::Adopt(FromHeader(ColorMgr_GetOutputSpace()));
  const std::array<float, 4> cyan = {1, 0, 0, 0};
  CallSlot(*space, CLR_SET_VALUES_F, 4, cyan.data());
  const Ref<Generic> clone =
      Ref<Generic>::Adopt(FromHeader(CallSlot<ObjectHeader*>(*space, GCO_CLONE)));
  // Read from the clone, so the values set on the original have to be copied along with it.
  Numbers rgb(3);
  CallSlot(*clone, CLR_GET_RGB, rgb.data());
  EXPECT_THAT(rgb, Near({0, 174 / 255.0, 239 / 255.0}));
  std::array<const char*, 2> names;
  // The call returns the full count of 4 although the array has room for only two names.
  EXPECT_EQ(CallSlot<int>(*space, CLR_GET_COLORANT_NAMES, names.data(), 2), 4);
  EXPECT_STREQ(names[1], "Magenta");
  EXPECT_FALSE(CallSlot<void*>(*space, CLR_GET_SCRATCH, 41));

  const Ref<Clr> rgb_space = CLR_NewDeviceSpace(3);
  const std::array<double, 3> orange = {1, 0.5, 0};
  CallSlot(*rgb_space, CLR_SET_RGB, orange.data());
  Numbers values(4), pairs(6);
  std::array<float, 4> narrow{};
  EXPECT_EQ(CallSlot<int>(*rgb_space, CLR_GET_VALUES, values.data()), 3);
  EXPECT_THAT(std::span(values).first(3), Near({1, 0.5, 0}));
  CallSlot(*rgb_space, CLR_GET_GRAY, values.data());
  EXPECT_NEAR(values[0], 0.3 + 0.59 * 0.5, 1e-6);
  CallSlot(*rgb_space, CLR_GET_CMYK_F, narrow.data());
  EXPECT_THAT(narrow, testing::ElementsAre(0, 0.5, 1, 0));
  CallSlot(*rgb_space, CLR_GET_WHITE, values.data());
  EXPECT_THAT(std::span(values).first(3), Near({1, 1, 1}));
  // A false result means the ranges are the default ones, but the low and high pairs are still
  // written.
  EXPECT_FALSE(CallSlot<int>(*rgb_space, CLR_GET_RANGES, pairs.data()));
  EXPECT_THAT(pairs, Near({0, 1, 0, 1, 0, 1}));
  // A space that is not built on another one is its own base.
  EXPECT_EQ(CallSlot<ObjectHeader*>(*rgb_space, CLR_GET_BASE), ToHeader(rgb_space.get()));
  // The count of 33 has to be refused before any value is read, since the buffer holds only four.
  EXPECT_EQ(RaisedBy([&] { CallSlot(*rgb_space, CLR_SET_VALUES, 33, values.data()); }),
            "RangeCheck");
}

}  // namespace
}  // namespace veltrip
