// Profiles that would take more than a page may give are refused before the engine reads them.

#include "color/profile_bounds.h"

#include <lcms2.h>

#include "color/clr_icc.h"
#include "color/color_fixture.h"
#include "runtime/bytes.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

using ProfileBounds = ColorTest;

void Put32(Bytes& data, size_t at, uint32_t value) {
  if (data.size() < at + 4) data.resize(at + 4);
  StoreBigEndian<uint32_t>(data.data() + at, value);
}

void PutText(Bytes& data, size_t at, std::string_view text) {
  if (data.size() < at + text.size()) data.resize(at + text.size());
  std::ranges::copy(text, data.begin() + static_cast<std::ptrdiff_t>(at));
}

// A header of a CMYK printer profile and one tag, whose table starts at byte 144; only what the
// bounds read of the tag is there, as in a profile cut short.
Bytes ProfileWithTable(std::string_view tag, const Bytes& table) {
  constexpr size_t kTable = 144;
  Bytes data(kTable);
  PutText(data, 12, "prtrCMYKLab ");
  PutText(data, 36, "acsp");
  Put32(data, 128, 1);
  PutText(data, 132, tag);
  Put32(data, 136, kTable);
  Put32(data, 140, static_cast<uint32_t>(table.size()));
  data.insert(data.end(), table.begin(), table.end());
  Put32(data, 0, static_cast<uint32_t>(data.size()));
  return data;
}

// A table of the first version, 8 or 16 bits, of one number of grid points for all inputs.
Bytes LegacyTable(std::string_view type, int inputs, int outputs, int points) {
  Bytes table;
  PutText(table, 0, type);
  table.resize(12);
  table[8] = static_cast<uint8_t>(inputs);
  table[9] = static_cast<uint8_t>(outputs);
  table[10] = static_cast<uint8_t>(points);
  return table;
}

// An A-to-B table whose grid, of points along each input, lies 32 bytes into it.
Bytes StagedTable(const Bytes& points, int outputs) {
  Bytes table;
  PutText(table, 0, "mAB ");
  table.resize(32);
  table[8] = static_cast<uint8_t>(points.size());
  table[9] = static_cast<uint8_t>(outputs);
  Put32(table, 24, 32);
  table.insert(table.end(), points.begin(), points.end());
  table.resize(32 + 20);
  return table;
}

// A floating-point table of one element, a grid.
Bytes ElementTable(const Bytes& points, int outputs) {
  Bytes table;
  PutText(table, 0, "mpet");
  Put32(table, 12, 1);
  Put32(table, 16, 24);
  Put32(table, 20, 28);
  PutText(table, 24, "clut");
  table.resize(36);
  table[33] = static_cast<uint8_t>(points.size());
  table[35] = static_cast<uint8_t>(outputs);
  table.insert(table.end(), points.begin(), points.end());
  table.resize(36 + 16);
  return table;
}

Bytes Cut(Bytes data, size_t size) {
  data.resize(size);
  return data;
}

TEST_F(ProfileBounds, TablesOfMoreEntriesThanAPageGivesAreRefused) {
  const struct {
    Bytes profile;
    const char* refusal;  // the start of it; null for none
  } kCases[] = {
      // 33 points of CMYK, as the largest press profiles have, give 3.6 million entries of 16 bits.
      {ProfileWithTable("A2B0", LegacyTable("mft2", 4, 3, 33)), nullptr},
      {ProfileWithTable("A2B0", LegacyTable("mft2", 8, 3, 9)), "its table A2B0 of 129140163 "},
      {ProfileWithTable("B2A0", LegacyTable("mft1", 4, 4, 90)), "its table B2A0 of 262440000 "},
      {ProfileWithTable("A2B0", StagedTable({33, 33, 33, 33}, 3)), nullptr},
      {ProfileWithTable("A2B1", StagedTable({90, 90, 90, 90}, 3)), "its table A2B1 of 196830000 "},
      {ProfileWithTable("D2B0", ElementTable({33, 33, 33, 33}, 3)), "its table D2B0 of 3557763 "},
      {ProfileWithTable("D2B0", ElementTable({17, 17, 17, 17}, 3)), nullptr},
      // Sixteen inputs of 255 points overflow any count, and a profile cut short is left to the
      // engine, which refuses it.
      {ProfileWithTable("A2B0", StagedTable(Bytes(16, 255), 15)), "its table A2B0 of "},
      {Cut(ProfileWithTable("A2B0", LegacyTable("mft2", 8, 3, 9)), 150), nullptr},
      {Bytes(kMaxProfileSize + 1), "it holds 16777217 bytes, more than 16777216"},
  };
  for (const auto& [profile, refusal] : kCases) {
    const std::optional<std::string> found = ProfileRefusal(profile);
    EXPECT_EQ(found.has_value(), refusal != nullptr) << found.value_or("");
    if (found && refusal) {
      EXPECT_TRUE(found->starts_with(refusal)) << *found;
    }
  }
}

TEST_F(ProfileBounds, ARefusedProfileMakesNoSpaceAndSaysWhy) {
  const WarningLog log;
  EXPECT_FALSE(ClrIcc::New(ProfileWithTable("A2B0", LegacyTable("mft2", 8, 3, 9)), 0));
  EXPECT_THAT(log.messages, testing::ElementsAre(testing::StartsWith(
                                "ICC profile refused: its table A2B0 of 129140163 entries")));
}

// A press profile of 33 points for each ink, within the bounds, of which a few take all that the
// colour engine may hold; the next then makes no space, until those made and kept are gone.
TEST_F(ProfileBounds, TheEngineHoldsOnlySoManyProfiles) {
  cmsHPROFILE press = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(press, 2.1);
  cmsSetDeviceClass(press, cmsSigOutputClass);
  cmsSetColorSpace(press, cmsSigCmykData);
  cmsSetPCS(press, cmsSigLabData);
  cmsPipeline* table = cmsPipelineAlloc(nullptr, 4, 3);
  cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 33, 4, 3, nullptr));
  cmsWriteTag(press, cmsSigAToB0Tag, table);
  cmsPipelineFree(table);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(press, nullptr, &size);
  Bytes data(size);
  cmsSaveProfileToMem(press, data.data(), &size);
  cmsCloseProfile(press);
  ASSERT_FALSE(ProfileRefusal(data));

  const WarningLog log;
  std::vector<Ref<Clr>> held;
  while (held.size() < 8) {
    Ref<Clr> space = ClrIcc::New(data, 4);
    if (!space) break;
    held.push_back(std::move(space));
  }
  EXPECT_GE(held.size(), 2);
  EXPECT_LT(held.size(), 8);
  EXPECT_THAT(log.messages, testing::ElementsAre(testing::HasSubstr("hold 64 MB")));
  held.clear();
  ColorMgr::Current().DropCaches();  // of transforms, which hold what their profiles did
  EXPECT_TRUE(ClrIcc::New(data, 4));
}

}  // namespace
}  // namespace veltrip
