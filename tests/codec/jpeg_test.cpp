/*
 * Sends images through the JPEG encoder and decoder and checks samples, limits and errors. Gray
 * ramps go through an encoder into a memory buffer and come back through a decoder, so those tests
 * need no stored pictures. A small progressive file, grown by repeating its last scan or by
 * enlarging its frame, drives the bounds on scans, memory and charged work. Cut, closed and
 * meaningless sources, and a device that takes no data, cover the failure paths.
 */
#include <gmock/gmock.h>

#include "codec/format/ffs_jpeg.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

constexpr int kWidth = 250, kHeight = 201;

// All components of a pixel get the same value, and neighbours differ by at most one, so lossy
// coding stays close. The largest value is (249 + 200) / 2 = 224, which fits a byte.
std::string Ramp(int components) {
  std::string samples;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth * components; ++x)
      samples += static_cast<char>((x / components + y) / 2);
  return samples;
}

std::string Encode(const std::string& samples, int components) {
  const Ref<FFsBuf> file = FFsBuf::NewOwnedWriter();
  const Ref<FFs> encoder = FFsJpeg::Open(file, kWidth, kHeight, components, FFS_WRITE);
  encoder->PutString(samples);
  // The buffer is read only after Close, which lets the encoder finish the file.
  encoder->Close();
  return std::string(AsText(file->GetBuffer()));
}

Ref<FFsJpeg> Decoder(Ref<FFs> source) {
  return FFsJpeg::Open(std::move(source), 0, 0, 0, FFS_READ);
}

TEST(Jpeg, DecodesWhatItEncodesAndLeavesTheSourceAfterIt) {
  for (const int components : {1, 3, 4}) {
    const std::string samples = Ramp(components);
    const Ref<FFs> bytes = StreamOf("junk" + Encode(samples, components) + "after");
    // Two inversions cancel out, so the decoder sees the original bytes but has to pull them
    // through a chain of filters.
    const Ref<FFs> source = FFsInvert::Open(FFsInvert::Open(bytes, FFS_READ), FFS_READ);
    const Ref<FFsJpeg> decoder = Decoder(source);
    EXPECT_EQ(decoder->GetInfo()->components, components);
    EXPECT_EQ(decoder->Source()->PeekC(), 0xFF);

    // The first read stops inside a row: for one component it takes 25126 of 50250 samples, which
    // is 100 rows of 250 and 126 more. The second read has to resume exactly there.
    std::string decoded(samples.size() / 2 + 1, 0);
    decoder->Read(AsWritableBytes(decoded));
    decoded += ReadToEnd(*decoder);
    ASSERT_EQ(decoded.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
      ASSERT_NEAR(uint8_t(decoded[i]), uint8_t(samples[i]), 4);
    EXPECT_FALSE(decoder->IsOpen());
    EXPECT_EQ(ReadToEnd(*source), "after");
  }
}

// Two rows of eight gray ramps, made by another JPEG library, in six scans.
const std::string kProgressive = BytesFromHex(
    "ffd8ffe000104a46494600010100000100010000ffdb0043000101010101010101010101010101010101010101"
    "0101010101010101010101010101010101010101010101010101010101010101010101010101010101010101ff"
    "c2000b080002000801011100ffc40014000100000000000000000000000000000007ffda00080101000000012a"
    "ffc4001510010100000000000000000000000000000008ffda00080101000105029ddfffc40017100003010000"
    "0000000000000000000000000483c1ffda0008010100063f0246787fffc4001710010003000000000000000000"
    "0000000001004181ffda0008010100013f21250c47ffda00080101000000107fffc40015100101000000000000"
    "0000000000000000c100ffda0008010100013f103c85ffd9");
constexpr int kProgressiveScans = 6;

// The progressive image with its last scan repeated up to `scans`, and its frame made `width` by
// `height`, where each scan goes over every block of the frame though its data ends sooner.
std::string ProgressiveOf(int scans, int width = 8, int height = 2) {
  const size_t last_scan = kProgressive.rfind("\xFF\xDA");
  // The two-byte end marker is left off here, so that copies of the last scan can follow, and is
  // put back after them.
  const size_t end = kProgressive.size() - 2;
  std::string file = kProgressive.substr(0, end);
  for (int i = kProgressiveScans; i < scans; ++i)
    file += kProgressive.substr(last_scan, end - last_scan);
  file += "\xFF\xD9";
  // The frame marker is followed by a two-byte length and one byte of precision, so the height
  // starts 5 bytes in and the width follows it, both high byte first.
  const size_t size = file.find("\xFF\xC2") + 5;
  file[size] = static_cast<char>(height >> 8);
  file[size + 1] = static_cast<char>(height);
  file[size + 2] = static_cast<char>(width >> 8);
  file[size + 3] = static_cast<char>(width);
  return file;
}

TEST(Jpeg, ReadsAProgressiveFileWrittenElsewhere) {
  const Ref<FFsJpeg> decoder = Decoder(StreamOf(kProgressive));
  EXPECT_EQ(decoder->GetInfo()->width, 8);
  const std::string samples = ReadToEnd(*decoder);
  ASSERT_EQ(samples.size(), 16U);
  // Each column adds 30 and the second row adds 2: sample 11 is column 3 of row 1, so about 92.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(uint8_t(samples[i]), i % 8 * 30 + i / 8 * 2, 1) << i;
}

// Every scan of an image held whole is read before its first row, each over all the blocks of its
// components: the page is charged for each, may stop them, and an image of more scans than any
// sound one has is refused, as is one whose coefficients would take more memory than a page has.
TEST(Jpeg, AnImageHeldWholeIsChargedForItsScansAndBounded) {
  constexpr int kSide = 1024;  // 16384 blocks a scan
  constexpr uint64_t kBlocks = (kSide / 8) * (kSide / 8);
  for (const int scans : {50, 400}) {
    const WarningLog warnings;
    const CountingWatch watch;
    EXPECT_EQ(ReadToEnd(*Decoder(StreamOf(ProgressiveOf(scans, kSide, kSide)))).size(),
              size_t{kSide} * kSide);
    // A block costs a third of a unit, with one scan of leeway either way: 50 scans must charge
    // between 267605 and 278528.
    EXPECT_GE(watch.charged, (scans - 1) * kBlocks / 3) << scans;
    EXPECT_LE(watch.charged, (scans + 1) * kBlocks / 3) << scans;
  }
  {
    const CountingWatch stopping(0, 10 * kBlocks);
    const WarningLog warnings;
    // All 400 scans would charge over two million, so the watch has to end the work while GetC is
    // still waiting for the first sample.
    EXPECT_EQ(RaisedBy([&] { Decoder(StreamOf(ProgressiveOf(400, kSide, kSide)))->GetC(); }),
              "LimitCheck");
    EXPECT_LT(stopping.charged, 11 * kBlocks);
  }
  struct Refused {
    int scans, side;
    const char* warning;
  };
  for (const Refused& test : {Refused{501, 8, "it has more than 500 scans"},
                              Refused{10, 30000, "more memory than an image may"}}) {
    const WarningLog warnings;
    const Ref<FFsJpeg> decoder = Decoder(StreamOf(ProgressiveOf(test.scans, test.side, test.side)));
    // The header can still be read from a file that is refused; the error waits for the first
    // sample.
    EXPECT_EQ(decoder->GetInfo()->width, test.side);
    EXPECT_EQ(RaisedBy([&] { decoder->GetC(); }), "LimitCheck");
    EXPECT_THAT(warnings.messages, testing::Contains(testing::HasSubstr(test.warning)));
  }
  const WarningLog warnings;
  // Exactly 500 scans are still accepted.
  EXPECT_EQ(ReadToEnd(*Decoder(StreamOf(ProgressiveOf(500)))).size(), 16U);
}

TEST(Jpeg, SurvivesDamageAndReportsFailedWrites) {
  const WarningLog warnings;
  const std::string samples = Ramp(3), jpeg = Encode(samples, 3);
  EXPECT_EQ(ReadToEnd(*Decoder(StreamOf(jpeg.substr(0, jpeg.size() / 2)))).size(), samples.size());

  const Ref<FFs> source = StreamOf(jpeg), tap = source->Clone(), interrupted = Decoder(tap);
  interrupted->GetC();
  tap->Close();
  // One sample was taken before the source closed, so the rest comes to one less than the full
  // image.
  EXPECT_EQ(ReadToEnd(*interrupted).size(), samples.size() - 1);

  const Ref<FFs> garbage = Decoder(StreamOf("\xFFnot a picture"));
  EXPECT_EQ(RaisedBy([&] { garbage->GetC(); }), "DataError");
  // The error is raised once; after it the decoder reports a plain end of data.
  EXPECT_EQ(garbage->GetC(), kEndOfData);

  EXPECT_FALSE(FFsJpeg::Open(FFsBuf::NewOwnedWriter(), 0, 1, 3, FFS_WRITE));
  // The device /dev/full fails writes as a full disk does. PutString is called outside RaisedBy,
  // so the error has to surface in Close.
  const Ref<FFs> full = FFsJpeg::Open(FFS_Create("/dev/full"), kWidth, kHeight, 3, FFS_WRITE);
  full->PutString(samples);
  EXPECT_EQ(RaisedBy([&] { full->Close(); }), "DiskFull");
}

}  // namespace
}  // namespace veltrip
