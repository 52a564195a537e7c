// The coders against the known answers of T.88, and whole streams through the filter.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <fstream>

#include "jbig2/ffs_jbig2.h"
#include "jbig2/jbig2_decoder.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

using namespace std::string_literals;

// From '0' and '1'; blanks are for the reader.
std::string Bits(std::string_view digits) {
  std::string bytes;
  int count = 0;
  for (const char digit : digits) {
    if (digit == ' ') continue;
    if (count % 8 == 0) bytes += '\0';
    bytes.back() = static_cast<char>(bytes.back() | (digit - '0') << (7 - count++ % 8));
  }
  return bytes;
}

std::string Word(uint32_t value) {
  std::string bytes(4, '\0');
  StoreBigEndian<uint32_t>(AsWritableBytes(bytes).data(), value);
  return bytes;
}

std::string Segment(uint32_t number, char type, const std::string& data,
                    const std::string& referred = "", std::optional<uint32_t> length = {}) {
  return Word(number) + type + static_cast<char>(referred.size() << 5) + referred + '\1' +
         Word(length.value_or(data.size())) + data;
}

std::string Page(uint32_t width, uint32_t height, char flags = 0, char stripe = 0) {
  return Segment(1, 48, Word(width) + Word(height) + Word(0) + Word(0) + flags + '\0' + stripe);
}

std::string Region(uint32_t width, uint32_t height, uint32_t x = 0, uint32_t y = 0,
                   Jb2Operator op = Jb2Operator::kOr) {
  return Word(width) + Word(height) + Word(x) + Word(y) + static_cast<char>(op);
}

std::string Decode(const std::string& data, const std::string& globals = "") {
  std::string page;
  const auto error = rt_seh_filter([&] {
    page = ReadToEnd(
        *FFsJBig2::Open(StreamOf(data), globals.empty() ? nullptr : StreamOf(globals).get()));
  });
  return error ? error->message : page;
}

// Two rows of eight pixels in MMR: two white, three black, three white.
const std::string kMmrRows = "\1"s + Bits("001 0111 10 1  1 1 1");

// Two symbols, one pixel high: "11" and "101", as they stand in a collective bitmap.
const std::string kDictionary =
    Segment(0, 0,
            "\0\1"s + Word(2) + Word(2) + Bits("0 110 10 111111 00000") + Bits("11101") +
                Bits("00000 00010"));

// Both symbols have codes of one bit. The second is placed at x 1, then the first at x 5.
const std::string kText = Segment(2, 6,
                                  Region(8, 1) + "\0\x11\0\0"s + Word(2) +
                                      Bits("0000 0001" + std::string(33 * 4, '0') + "0 0") +
                                      Bits("0 0 00 0000001 1 11010 0 01"),
                                  "\0"s);

TEST(Jb2MQ, DecodesTheStandardsTestSequence) {
  const std::string coded =
      "\x84\xC7\x3B\xFC\xE1\xA1\x43\x04\x02\x20\x00\x00\x41\x0D\xBB\x86\xF4\x31\x7E\xE1\x91\x5B"s;
  Jb2MQ decoder(AsBytes(coded));
  Jb2Context context = 0;
  std::string digits;
  for (int i = 0; i < 128; ++i) digits += static_cast<char>('0' + decoder.DecodeBit(context));
  EXPECT_EQ(Bits(digits), "\x00\x02\x00\x51\x00\x00\x00\xC0\x03\x52\x87\x2A\xAA\xAA\xAA\xAA"s);
}

// Every string of bits must decode, and the values of all lines must adjoin without overlap.
TEST(Jb2Huffman, StandardTablesAreCompleteCodesOverAdjoiningRanges) {
  for (int n = 1; n <= Jb2Huffman::kStandardCount; ++n) {
    const Jb2Huffman table = Jb2Huffman::Standard(n);
    constexpr int kReach = 1 << 16;
    std::vector<char> seen(2 * kReach);
    for (uint64_t bits = 0; bits < 1 << 19; ++bits) {
      uint8_t data[8];
      StoreBigEndian<uint64_t>(data, bits << 45);
      Bio reader(data);
      const std::optional<int64_t> value = table.Decode(reader);
      if (value && std::abs(*value) < kReach) seen[*value + kReach] = 1;
    }
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(std::ranges::count(seen, 1), 1) << "B." << n;
  }
}

TEST(Jb2Huffman, ReadsACustomTable) {
  const std::string segment = "\x23"s + Word(0) + Word(16) + Bits("01 100  00 10 11");
  Bio table_reader(AsBytes(segment));
  const Jb2Huffman table = Jb2Huffman::FromSegment(table_reader);
  const std::string data = Bits("0 0101  10" + std::string(31, '0') + "1  110  111");
  Bio reader(AsBytes(data));
  EXPECT_EQ(table.Decode(reader), 5);
  EXPECT_EQ(table.Decode(reader), 17);
  EXPECT_EQ(table.Decode(reader), std::nullopt);
  EXPECT_EQ(RaisedBy([&] { table.Decode(reader); }), "SyntaxError");
}

TEST(Jb2Bitmap, ComposesAtEveryOffsetByEveryOperator) {
  Jb2Budget budget;
  Jb2Bitmap source({19, 2}, budget);
  for (const int x : {0, 1, 5, 8, 13, 18}) source.SetBlack(x, 1);
  for (int op = 0; op < 5; ++op) {
    for (int at = -21; at < 30; ++at) {
      Jb2Bitmap target({27, 1}, budget);
      for (int x = 0; x < 27; x += 2) target.SetBlack(x, 0);
      target.Compose(source, at, -1, static_cast<Jb2Operator>(op), budget);
      for (int x = 0; x < 27; ++x) {
        const uint32_t old = x % 2 == 0, added = source.Pixel(x - at, 1);
        const uint32_t combined[] = {old | added, old & added, old ^ added, old == added, added};
        ASSERT_EQ(target.Pixel(x, 0), x >= at && x < at + 19 ? combined[op] : old);
      }
      ASSERT_EQ(target.Row(0)[3] & 0x1F, 0);
    }
  }
}

TEST(Jb2Bitmap, HoldsOnlyTheRowsBetweenItsFirstAndLastBlack) {
  Jb2Budget budget;
  Jb2Bitmap symbol({19, 5}, budget);
  symbol.SetBlack(3, 1);
  symbol.SetBlack(18, 2);
  const Jb2Bitmap whole = symbol;
  EXPECT_EQ(symbol.DropWhiteEdges(), 2 * symbol.stride());
  Jb2Bitmap composed({24, 7}, budget), composed_whole({24, 7}, budget);
  composed.Compose(symbol, 2, 1, Jb2Operator::kOr, budget);
  composed_whole.Compose(whole, 2, 1, Jb2Operator::kOr, budget);
  for (int y = -1; y <= 7; ++y) {
    for (int x = -1; x <= 24; ++x) {
      ASSERT_EQ(symbol.Pixel(x, y), whole.Pixel(x, y)) << x << "," << y;
      ASSERT_EQ(composed.Pixel(x, y), composed_whole.Pixel(x, y)) << x << "," << y;
    }
  }
  Jb2Bitmap white({9, 4}, budget);
  EXPECT_EQ(white.DropWhiteEdges(), 0);
  EXPECT_EQ(white.Pixel(0, 0) + std::as_const(white).Row(3)[0], 0);
}

// The fast loop must read what the general one reads, which a bitmap of pixels to skip selects.
TEST(Jb2Generic, BothLoopsDecodeAlike) {
  const std::string data = "\xAB\xFF\x7F\xFF\x7F\x31\x90\x02\xFF\x7F\xC4\x55\x10\x03"s;
  Jb2Budget budget;
  const Jb2Bitmap none({203, 60}, budget);
  for (int template_number = 0; template_number < 4; ++template_number) {
    Jb2Bitmap fast = none, general = none;
    Jb2MQ first(AsBytes(data)), second(AsBytes(data));
    Jb2GenericCoder(template_number).Decode(first, fast);
    Jb2GenericCoder(template_number).Decode(second, general, false, &none);
    EXPECT_TRUE(std::equal(fast.Row(0), fast.Row(60), general.Row(0))) << template_number;
  }
}

TEST(FFsJBig2, DeliversPagesAndReportsFaults) {
  const std::string range = "JBig2 Data Range Error", format = "JBig2 Data Format Error";
  const std::string unknown_length = Region(8, 99) + kMmrRows + "\0\0"s + Word(2);
  const std::pair<std::string, std::string> kCases[] = {
      {Page(1, 1, 4), "\x7F"},
      {Page(8, 2) + Segment(2, 38, Region(8, 2) + kMmrRows) + "\0\0\0"s, "\xC7\xC7"},
      {Page(8, 2) + Segment(2, 36, Region(8, 2) + kMmrRows), "\xFF\xFF"},
      {Page(8, 3) + Segment(2, 38, unknown_length, "", UINT32_MAX), "\xC7\xC7\xFF"},
      {Page(8, UINT32_MAX, 0, 1) + Segment(2, 38, Region(8, 2, 1, 1) + kMmrRows) +
           Segment(3, 50, Word(3)),
       "\xFF\xE3\xE3\xFF"},
      {kDictionary + Page(8, 1) + kText, "\xA9"},
      {Page(8, 1) + Segment(2, 1, ""), "unrecognized segment type in JBIG2 stream"},
      {Page(65537, 1), range},
      {Page(65536, 65536), range},
      {Segment(2, 38, Region(8, 2) + kMmrRows), format},
      {Page(8, 1) + Segment(2, 22, Region(8, 1) + std::string(21, '\0')), format},
      {Page(8, 1) + Segment(2, 0, "\0\0"s + std::string(8, '\0') + Word(0) + Word(UINT32_MAX)),
       range},
      {Page(8, 1) + Segment(2, 6, Region(8, 1) + "\0\0"s + Word(UINT32_MAX)), range},
      {Page(8, 1) + Segment(2, 38, "short"), std::string(Error::EOFError.definition())}};
  for (const auto& test : kCases) EXPECT_EQ(Decode(test.first), test.second) << &test - kCases;
  EXPECT_EQ(Decode(Page(8, 1) + kText, kDictionary), "\xA9");
}

// Arithmetic data of template 0 with its adaptive pixels in their usual places, of a few bytes.
const std::string kShortArithmetic = "\0\x03\xFF\xFD\xFF\x02\xFE\xFE\xFE"s + "\x9A\x3C\x51\x07";

// Damaged data must not cost more than the page that it could show.
TEST(FFsJBig2, DecodesNoMoreThanTheDataAndThePageHold) {
  // Rows below the page are not decoded; those of a region this tall would not even fit in memory.
  EXPECT_EQ(Decode(Page(65536, 2) + Segment(2, 38, Region(65536, 60000) + kShortArithmetic)).size(),
            2 * 65536 / 8);

  // Once the decoder has run far past its data, the rest of the region stays white.
  const std::string page =
      Decode(Page(4096, 16384) + Segment(2, 38, Region(4096, 16384) + kShortArithmetic));
  ASSERT_EQ(page.size(), 4096 * 16384 / 8);
  EXPECT_LT(page.find_last_not_of('\xFF'), page.size() / 8);

  // Damaged regions, one after another, give up the page before they cost much more than one.
  std::string damaged = Page(4096, 4096);
  for (uint32_t number = 2; number < 10; ++number)
    damaged += Segment(number, 38, Region(4096, 4096) + kShortArithmetic);
  EXPECT_EQ(Decode(damaged), "JBig2 Data Range Error");

  // A page is cut to the rows that its reader takes: here 7 bytes, and so the rows that hold them.
  const Ref<FFsJBig2> cut = FFsJBig2::Open(
      StreamOf(Page(16, 1000, 4) + Segment(2, 38, Region(16, 1000) + kShortArithmetic)), nullptr,
      7);
  EXPECT_EQ(ReadToEnd(*cut).size(), 2 * 4);
}

// The memory that the process holds in fact, which a bitmap only takes where it is written. The
// address sanitizer's allocator keeps freed blocks resident, which hides it: 0 there.
size_t ResidentBytes() {
#ifdef __SANITIZE_ADDRESS__
  return 0;
#else
  std::ifstream status("/proc/self/statm");
  size_t pages = 0, resident = 0;
  status >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

// A page as large as the limits allow, of which damaged data decodes a few rows, holds little more
// than those rows, whether its region becomes the page or is composed into it, refined or
// delivered.
TEST(FFsJBig2, HoldsNoMoreOfALargePageThanItsDataPaints) {
  constexpr uint32_t kWidth = 65536, kHeight = 8192;
  constexpr size_t kPageBytes = size_t{kWidth} / 8 * kHeight;
  const std::string page = Page(kWidth, kHeight);
  const std::string region = Region(kWidth, kHeight);
  const std::string refined = "\0\xFF\xFF\xFF\xFF"s + kShortArithmetic;  // template 0
  const std::string kCases[] = {
      page + Segment(2, 38, region + kShortArithmetic),
      page + Segment(2, 38, Region(kWidth, kHeight, 0, 0, Jb2Operator::kAnd) + kShortArithmetic),
      page + Segment(2, 38, Region(kWidth, kHeight, 3, 5, Jb2Operator::kXor) + kShortArithmetic),
      page + Segment(2, 36, region + kShortArithmetic) + Segment(3, 42, region + refined, "\2"),
      page + Segment(2, 42, Region(kWidth, kHeight / 2) + refined),
      Page(kWidth, kHeight, 4) + Segment(2, 38, region + kShortArithmetic),  // black
      Page(kWidth, UINT32_MAX, 0, 1) + Segment(2, 38, region + kShortArithmetic) +
          Segment(3, 50, Word(kHeight - 1))};
  for (const std::string& data : kCases) {
    const size_t before = ResidentBytes();
    Ref<FFsJBig2> filter;
    const auto error = rt_seh_filter([&] { filter = FFsJBig2::Open(StreamOf(data), nullptr); });
    ASSERT_FALSE(error) << error->message << " in " << &data - kCases;
    EXPECT_LT(ResidentBytes(), before + kPageBytes / 8) << &data - kCases;
    {
      const std::string delivered = ReadToEnd(*filter);
      EXPECT_EQ(delivered.size(), kPageBytes);
      const size_t last_painted = delivered.find_last_not_of(delivered.back());
      EXPECT_TRUE(last_painted == std::string::npos || last_painted < kPageBytes / 8);
    }
    EXPECT_LT(ResidentBytes(), before + kPageBytes / 8) << &data - kCases;  // read, not inverted
  }
}

// A dictionary of many large symbols that its data leaves white holds little more than their
// number: a symbol holds only its rows that hold black.
TEST(FFsJBig2, HoldsNoMoreOfLargeSymbolsThanTheirDataPaints) {
  constexpr int kClasses = 16, kPerClass = 64, kSide = 1000;
  constexpr size_t kDeclaredBytes = size_t{kClasses} * kPerClass * kSide * kSide / 8;
  // Classes of symbols some 1000 high and wide, side by side in MMR rows that stay white, all
  // exported. The codes are those of the standard tables.
  std::string data = "\0\1"s + Word(kClasses * kPerClass) + Word(kClasses * kPerClass);
  for (int height = kSide; height < kSide + kClasses; ++height) {
    std::string codes = height == kSide ? "11111" + std::bitset<32>(kSide - 76).to_string() : "0";
    codes += "111110" + std::bitset<32>(kSide - 75).to_string() + std::string(kPerClass - 1, '0');
    const int mmr_bytes = (height + 7) / 8;  // a one-bit code for each row
    codes += "111111 10" + std::bitset<8>(mmr_bytes - 16).to_string();
    data += Bits(codes) + std::string(mmr_bytes, '\xFF');
  }
  data += Bits("00000 110" + std::bitset<16>(kClasses * kPerClass - 272).to_string());
  const std::string dictionary = Segment(2, 0, data);
  EXPECT_EQ(Decode(Page(8, 1) + dictionary), "\xFF");
  const size_t before = ResidentBytes();
  Ref<FFsJBig2> filter;
  const auto error =
      rt_seh_filter([&] { filter = FFsJBig2::Open(StreamOf(Page(8, 1) + dictionary), nullptr); });
  ASSERT_FALSE(error) << error->message;
  EXPECT_LT(ResidentBytes(), before + kDeclaredBytes / 4);
}

// A large region takes long to decode, so the page's watch hears of it as it goes, and can stop it.
TEST(FFsJBig2, LetsTheWatchOverThePageHearALongDecode) {
  constexpr uint32_t kSide = 8000;
  const std::string white_rows = "\1"s + std::string(kSide / 8, '\xFF');  // in MMR
  const std::string data = Page(kSide, kSide) + Segment(2, 38, Region(kSide, kSide) + white_rows);
  for (const int stop_at : {0, 10}) {
    const CountingWatch watch(stop_at);
    const std::string page = Decode(data);
    if (stop_at == 0) {
      EXPECT_EQ(page.size(), size_t{kSide} * kSide / 8);
      EXPECT_GT(watch.steps, 500);
    } else {
      EXPECT_EQ(page, Error::Abort.definition());
      EXPECT_EQ(watch.steps, stop_at);
    }
  }
}

// Grants the page so many steps of its own work.
class GrantingWatch final : public WorkWatch {
 public:
  explicit GrantingWatch(uint64_t steps) : left_(steps) {}
  void Step() override {}
  bool Charge(uint64_t steps) override {
    left_ -= std::min(left_, steps);
    return left_ > 0;
  }

 private:
  uint64_t left_;
  ScopedWorkWatch watching_{*this};
};

// Decoding sound data is work of the page, and where the page has none left the region stops.
TEST(FFsJBig2, StopsARegionWhereThePageHasNoWorkLeft) {
  constexpr uint32_t kWidth = 2048, kHeight = 1024;
  std::string noise(size_t{1} << 18, '\0');
  uint32_t seed = 1;
  for (char& byte : noise) byte = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
  const std::string data =
      Page(kWidth, kHeight) +
      Segment(2, 38, Region(kWidth, kHeight) + kShortArithmetic.substr(0, 9) + noise);
  constexpr size_t kPageBytes = size_t{kWidth} / 8 * kHeight;
  for (const uint64_t steps : {uint64_t{0}, uint64_t{50000}}) {
    std::optional<GrantingWatch> watch;
    if (steps != 0) watch.emplace(steps);
    const std::string page = Decode(data);
    ASSERT_EQ(page.size(), kPageBytes);
    if (steps == 0)
      EXPECT_GT(page.find_last_not_of('\xFF'), kPageBytes / 2);
    else
      EXPECT_LT(page.find_last_not_of('\xFF'), kPageBytes / 4);
  }
}

TEST(FFsJBig2, GoesOnToTheNextPage) {
  const Ref<FFsJBig2> filter =
      FFsJBig2::Open(StreamOf(Page(8, 1, 4) + Segment(2, 49, "") + Page(16, 1)), nullptr);
  EXPECT_EQ(ReadToEnd(*filter), "\0"s);
  ASSERT_TRUE(filter->NextPage());
  EXPECT_EQ(ReadToEnd(*filter), "\xFF\xFF");
  EXPECT_FALSE(filter->NextPage());
}

}  // namespace
}  // namespace veltrip
