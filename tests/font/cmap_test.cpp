/*
 * Parses small CMap texts written into the tests, and named ones from the resource folders, and
 * checks which CIDs or Unicode units come out of given code bytes. Cids() and Space() serve the
 * common case of a codespace, some ranges and one conversion. The last tests cover broken text,
 * the places where a name is looked up, and the line numbers in errors of encoding files. Search
 * path, working directory and ini settings are process-wide, so the test that changes them sets
 * them back.
 */
#include <gtest/gtest.h>

#include "font/byte_maps.h"
#include "font/charset.h"
#include "font/encoding_file.h"
#include "platform/process.h"
#include "stream/search_path.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

using enum UnitOrder;
using namespace std::string_view_literals;

std::u16string Cids(const std::string& cmap, std::string_view codes) {
  return WideCMap::FromStream(*StreamOf(cmap))->ConvertToUnits(codes, kProper);
}

std::string Space(const std::string& ranges) {
  return "1 begincodespacerange " + ranges + " endcodespacerange\n";
}

TEST(CMap, EveryPredefinedCMapLoads) {
  int count = 0;
  for (const auto& file :
       std::filesystem::directory_iterator(platform::ResourceDirectory() + "encoding")) {
    EXPECT_TRUE(WideCMap::New(file.path().filename().string())) << file.path();
    ++count;
  }
  // Without this an empty folder would pass, as the loop would check nothing.
  EXPECT_GT(count, 200);
}

TEST(CMap, PredefinedCMapsGiveCidsAndText) {
  struct Case {
    std::string_view name, codes;
    int charset;
    std::u16string_view text;
  };
  // In the UTF-16 case D840 DC0B is a surrogate pair for U+2000B. The UTF-32 case needs sv, since
  // its first byte is zero.
  const Case cases[] = {{"90ms-RKSJ-H", "A\x88\x9F", charset::kShiftJis, u"A亜"},
                        {"90ms-RKSJ-V", "\x88\x9F", charset::kShiftJis, u"亜"},
                        {"UniJIS-UTF8-H", "A亜", charset::kShiftJis, u"A亜"},
                        {"UniJIS-UTF16-H", "\xD8\x40\xDC\x0B\x4E\x9C", charset::kShiftJis, u"𠀋亜"},
                        {"UniKS-UTF32-H", "\0\0\xD5\x5C"sv, charset::kHangul, u"한"},
                        {"GBK2K-H", "\x81\x39\xEE\x39\xB0\xA1", charset::kGb2312, u"㐀啊"},
                        {"ETen-B5-H", "\xA4\x40", charset::kBig5, u"一"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ref<WideCMap> cmap = WideCMap::New(c.name);
    EXPECT_EQ(cmap->GetCharset(), c.charset);
    EXPECT_EQ(cmap->IsVertical(), c.name.ends_with('V'));
    EXPECT_EQ(cmap->GetCodeToUnicodeMap()->ConvertToUnits(c.codes, kNative), c.text);
    // The second way to the text goes through the CID, and both must agree.
    EXPECT_EQ(cmap->GetValueToUnicodeMap()->ConvertToUnits(cmap->ConvertToBytes(c.codes), kNative),
              c.text);
  }
  // The code is U+4E9C with its low byte first.
  EXPECT_EQ(WideCMap::New("H")->GetFromUnicodeMap()->ConvertToUnit("\x9C\x4E", kProper), 1125);
  EXPECT_EQ(WideCMap::SymbolUtf16()->ConvertToUnits(UnitsToBytes(u"αΩ\xF041Ж", kNative), kNative),
            u"aWAЖ");
}

TEST(CMap, RangesFollowTheCodespace) {
  // A row has the 189 trailing bytes 40 to FC of the codespace, not 256. So 8240 lies 189 codes
  // after 8140 and gets 633 + 189 = 822, which is hex 336.
  EXPECT_EQ(
      Cids(Space("<8140><9FFC>") + "1 begincidrange <8140><84FC> 633 endcidrange", "\x82\x40"),
      u"\x336");
  // Here trailing bytes run from 00 to FF, so 0100 is 16 codes after 00F0 and gets 17.
  EXPECT_EQ(Cids(Space("<0000><FFFF>") + "1 begincidrange <00F0><0110> 1 endcidrange", "\1\0"sv),
            u"\x11");
  // A range ends with the last code of its length.
  EXPECT_EQ(
      Cids(Space("<8140><9FFC>") + "1 begincidrange <8140> 4294967295 1 endcidrange", "\x81\x41"),
      u"\x2");
  // 2F gets 100 + 15; 31 lies in both CID ranges and the later one wins with 7 + 1; 32 gets 100 +
  // 18. The three bytes 90 yield a single 5, the value of the notdef range.
  EXPECT_EQ(Cids(Space("<00><7F>") + Space("<8000><FFFF>") +
                     "1 beginnotdefrange <00><1F> 5 endnotdefrange 2 begincidrange <20><7F> 100 "
                     "<30><31> 7 endcidrange",
                 "\x2F\x31\x32\x90\x90\x90"),
            (std::u16string{115, 8, 118, 5}));
  // A code mapped here overrides the one taken over by usecmap.
  EXPECT_EQ(Cids("/Identity-H usecmap 1 begincidchar <0002> 9 endcidchar", "\0\1\0\2"sv),
            u"\1\x09");
}

TEST(CMap, ToUnicodeGivesSeveralUnits) {
  // The bad hex stands in a % comment and must be skipped. Code 32 is the third of its range, so
  // DC00 counts up to DC02 behind the same D835.
  const Ref<WideCMap> cmap = WideCMap::FromStreamBytes(
      *StreamOf("/CIDSystemInfo<</Ordering(UCS)>>def%<zz>\n" + Space("<0000><FFFF>") +
                "2 beginbfrange <20><21>[<0041><00660069>] <0030><0032><D835DC00> endbfrange 1 "
                "beginbfchar <40><0062> endbfchar"));
  EXPECT_EQ(cmap->ConvertToUnits(" !2@", kNative), u"Afi𝐂b");
  const CodeTable table = cmap->GetByteTable().value();
  const Ref<ToWide> wide = ToWide::New(&table);
  // The byte table has one unit per code, so the two units of 21 have to come from the map.
  wide->SetMultiUnitMap(cmap);
  EXPECT_EQ(wide->ConvertToUnits("!@", kNative), u"fib");
}

TEST(CMap, GuessesTheCharacterSet) {
  const auto map_to = [](const std::string& unit) {
    return WideCMap::FromStreamWide(*StreamOf("1 beginbfchar <0001><" + unit + "> endbfchar"));
  };
  EXPECT_EQ(map_to("0041")->GetCharset(), charset::kPlainText);
  EXPECT_EQ(map_to("0158")->GetCharset(), charset::kEastEuropean);
  EXPECT_EQ(map_to("F041")->GetCharset(), charset::kPrivateUse);
  EXPECT_FALSE(map_to("FFFD"));
}

TEST(CMap, BrokenTextRaises) {
  EXPECT_EQ(RaisedBy([] { Cids("1 begincidchar <0G> 1", ""); }), "SyntaxError");
  EXPECT_EQ(RaisedBy([] { Cids("1 beginbfrange <00> [<01>]", ""); }), "RangeCheck");
  EXPECT_EQ(RaisedBy([] {
              Cids("1 beginbfrange <00000000><FFFFFFFF><D835DC00> endbfrange /Ordering (", "abcd");
            }),
            "");
}

TEST(CMap, NamesStayInsideTheResourceFolders) {
  const ScratchDirectory directory;
  const std::string path =
      directory.Write("loop", "%!\n/Loop usecmap 1 begincidchar <0001> 2 endcidchar");
  EXPECT_FALSE(WideCMap::New(path) || WideCMap::New("../encoding/H") ||
               WideCMap::New("encoding/H") || WideCMap::New("Loop"));
  FFS_AppendSearchPath(directory.path());
  // Loop names itself in usecmap, and loading must still end. 0002 has no entry and gives FFFF.
  EXPECT_EQ(WideCMap::New("Loop")->ConvertToUnits("\0\1\0\2"sv, kProper), u"\2\xFFFF");
  FFS_ClearSearchPath();

  // The working directory is no resource folder, unless the host names it.
  std::filesystem::create_directory(directory.Path("encoding"));
  directory.Write("encoding/Here", "%!\n1 begincidchar <0001> 3 endcidchar");
  const std::filesystem::path working_directory = std::filesystem::current_path();
  std::filesystem::current_path(directory.path());
  EXPECT_FALSE(WideCMap::New("Here"));
  std::filesystem::current_path(working_directory);
  ini_SetString("EncodingDir", directory.Path("encoding").c_str());
  EXPECT_TRUE(WideCMap::New("Here"));
  ini_UnloadGlobals();
}

TEST(EncodingFile, ChecksItsCounts) {
  const std::string header = "ENCODING: Test\nNRANGES2: 1\nNCIDS2: 2\nCIDS2: {\n{0x20, 0x7e, 1}\n";
  const std::pair<std::string, std::string> cases[] = {
      {header + "};\nRANGES2:\n", ""},
      {header + "RANGES2:\n", "Insufficient Data in line 6"},
      {header + "1,2,3\n4,5,6\n", "too much data in line 7"},
      {header + "1,x,3\n", "Number format error in line 6"},
      {"NMAP8: 128\n", "MAP8: must be 0 or 256 in line 1"},
      {"CIDS1:\n", "missing ENCODING: name in line 1"}};
  for (const auto& c : cases) {
    const auto error = rt_seh_filter([&] { CodeMap_ReadEncodingFile(c.first); });
    EXPECT_EQ(error ? error->message : "", c.second);
  }
}

}  // namespace
}  // namespace veltrip
