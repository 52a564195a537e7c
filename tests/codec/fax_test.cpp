/*
 * Checks the CCITT fax filter with known codes, round trips and damaged rows. Fax binds the
 * parameters into an opener, which Encoded and Decoded run over a stream in either direction,
 * while FromBits packs codes written as binary digits. Unless BlackIs1 is set, a 1 bit is a white
 * pixel, so a blank row of 8 is FF.
 */
#include <gtest/gtest.h>

#include "codec/filter/ffs_ccitt.h"
#include "codec/filter_test_support.h"

namespace veltrip {
namespace {

FilterOpener Fax(const CcittParams& params) {
  // The parameters are captured by copy, because callers pass temporaries that are gone before the
  // opener runs.
  return [=](Ref<FFs> file, StreamMode mode) { return FFsCcitt::Open(file, params, mode); };
}

// Spaces are for the reader.
std::string FromBits(std::string_view digits) {
  std::string bytes;
  for (size_t count = 0; const char digit : digits) {
    if (digit == ' ') continue;
    if (count % 8 == 0) bytes += '\0';
    // Bits fill each byte from the top, and only digits advance the count. The 15 digits of "10011
    // 0111 10 1000" become 9B D0, the last bit staying 0.
    bytes.back() |= (digit - '0') << (7 - count++ % 8);
  }
  return bytes;
}

TEST(Fax, MatchesKnownAnswersInBothDirections) {
  const CcittParams group4 = {.K = -1, .Columns = 16, .BlackIs1 = 1};
  const std::string rows = BytesFromHex("f00f78070000");  // the first starts black
  const std::string coded = BytesFromHex("26accdb6e20c004004");
  EXPECT_EQ(Encoded(Fax(group4), rows), coded);
  EXPECT_EQ(Decoded(Fax(group4), coded), rows);

  const CcittParams group3 = {.Columns = 8, .EndOfBlock = 0};
  // FF is a run of 8 white (10011). C7 is 2 white (0111), 3 black (10) and 3 white (1000).
  EXPECT_EQ(Encoded(Fax(group3), "\xFF\xC7"), FromBits("10011 0111 10 1000"));
  EXPECT_EQ(Decoded(Fax(group3), FromBits("10011 0111 10 1000")), "\xFF\xC7");
}

TEST(Fax, DecodesWhatItEncodesAndStopsRightBehindIt) {
  constexpr int kColumns = 5600;
  // Nine noisy rows and two solid ones make the 11 that Rows announces. A solid run of 5600 is
  // longer than the largest make-up code, 2560, so that code has to be repeated.
  const std::string rows =
      SampleData(kColumns / 8 * 9) + std::string(kColumns / 8, 0) + std::string(kColumns / 8, -1);
  for (const int k : {-1, 0, 1, 4}) {
    for (int flags = 0; flags < 16; ++flags) {
      const FilterOpener open = Fax({.K = k,
                                     .EndOfLine = flags & 1,
                                     .EncodedByteAlign = flags & 2,
                                     .Columns = kColumns,
                                     .Rows = 11,
                                     .EndOfBlock = flags & 4,
                                     .BlackIs1 = flags & 8});
      const Ref<FFs> source =
          Make<TrickleStream>(Encoded(open, rows, 100) + "next", flags % 3 * 20 + 1);
      const Ref<FFs> filter = open(source, FFS_READ);
      std::string decoded(rows.size(), 0);
      filter->Read(AsWritableBytes(decoded));
      EXPECT_TRUE(decoded == rows) << k << ' ' << flags;
      // Checked before the filter is asked for more: the end mark, if there is one, must be
      // consumed along with the last row, and not a byte of "next".
      EXPECT_EQ(ReadToEnd(*source), "next") << k << ' ' << flags;
      EXPECT_EQ(filter->GetC(), kEndOfData);
    }
  }
}

// In the second case 2 white and 10 black pixels are cut to the 8 of the row, giving C0. In the
// fourth, the row with the invalid code is dropped and the row before it is kept.
TEST(Fax, DecodesUnusualAndDamagedData) {
  const struct {
    CcittParams params;
    std::string_view bits;
    std::string_view rows;
  } cases[] = {
      {{.EndOfLine = 1, .Columns = 8},
       "1101 000 000000000001 0111 10 1000",
       "\xC7"},                                                    // noise, fill bits
      {{.Columns = 8}, "0111 0000100 10011", "\xC0\xFF"},          // a run past the end of its row
      {{.Columns = 8}, "0111 10 000000000001 10011", "\xC7\xFF"},  // a row that ends early
      {{.Columns = 8}, "10011 0111 0000000010000 10011", "\xFF"},  // an invalid code
      {{.K = -1, .Columns = 8}, "0000001111 01 1 001 0000001 0 1", "\x9B"},  // uncompressed mode
  };
  for (const auto& test : cases)
    EXPECT_EQ(Decoded(Fax(test.params), FromBits(test.bits)), test.rows) << test.bits;
}

TEST(Fax, RefusesImpossibleRunsAndWidths) {
  // Six white and no black pixels put the position at 6. The last code then asks for a change 3 to
  // the left of the reference row's end, at 8 - 3 = 5, which lies behind it.
  const std::string backwards = FromBits("001 1111 0000110111 0000010");
  EXPECT_EQ(RaisedBy([&] { Decoded(Fax({.K = -1, .Columns = 8}), backwards); }), "DataError");
  EXPECT_EQ(RaisedBy([] { Decoded(Fax({.Columns = -8}), ""); }), "RangeCheck");
  // A width of 0 selects the standard 1728, whereas a negative one is refused.
  EXPECT_EQ(FFsCcitt::Open(StreamOf(""), {.Columns = 0}, FFS_READ)->GetParams().Columns, 1728);
}

}  // namespace
}  // namespace veltrip
