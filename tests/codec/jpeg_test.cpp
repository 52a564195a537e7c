#include <gtest/gtest.h>

#include "codec/format/ffs_jpeg.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

constexpr int kWidth = 250, kHeight = 201;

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
    const Ref<FFs> source = FFsInvert::Open(FFsInvert::Open(bytes, FFS_READ), FFS_READ);
    const Ref<FFsJpeg> decoder = Decoder(source);
    EXPECT_EQ(decoder->GetInfo()->components, components);
    EXPECT_EQ(decoder->Source()->PeekC(), 0xFF);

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

TEST(Jpeg, ReadsAProgressiveFileWrittenElsewhere) {
  // Two rows of eight gray ramps, made by another JPEG library.
  const std::string file = BytesFromHex(
      "ffd8ffe000104a46494600010100000100010000ffdb0043000101010101010101010101010101010101010101"
      "0101010101010101010101010101010101010101010101010101010101010101010101010101010101010101ff"
      "c2000b080002000801011100ffc40014000100000000000000000000000000000007ffda00080101000000012a"
      "ffc4001510010100000000000000000000000000000008ffda00080101000105029ddfffc40017100003010000"
      "0000000000000000000000000483c1ffda0008010100063f0246787fffc4001710010003000000000000000000"
      "0000000001004181ffda0008010100013f21250c47ffda00080101000000107fffc40015100101000000000000"
      "0000000000000000c100ffda0008010100013f103c85ffd9");
  const Ref<FFsJpeg> decoder = Decoder(StreamOf(file));
  EXPECT_EQ(decoder->GetInfo()->width, 8);
  const std::string samples = ReadToEnd(*decoder);
  ASSERT_EQ(samples.size(), 16U);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(uint8_t(samples[i]), i % 8 * 30 + i / 8 * 2, 1) << i;
}

TEST(Jpeg, SurvivesDamageAndReportsFailedWrites) {
  const WarningLog warnings;
  const std::string samples = Ramp(3), jpeg = Encode(samples, 3);
  EXPECT_EQ(ReadToEnd(*Decoder(StreamOf(jpeg.substr(0, jpeg.size() / 2)))).size(), samples.size());

  const Ref<FFs> source = StreamOf(jpeg), tap = source->Clone(), interrupted = Decoder(tap);
  interrupted->GetC();
  tap->Close();
  EXPECT_EQ(ReadToEnd(*interrupted).size(), samples.size() - 1);

  const Ref<FFs> garbage = Decoder(StreamOf("\xFFnot a picture"));
  EXPECT_EQ(RaisedBy([&] { garbage->GetC(); }), "DataError");
  EXPECT_EQ(garbage->GetC(), kEndOfData);

  EXPECT_FALSE(FFsJpeg::Open(FFsBuf::NewOwnedWriter(), 0, 1, 3, FFS_WRITE));
  const Ref<FFs> full = FFsJpeg::Open(FFS_Create("/dev/full"), kWidth, kHeight, 3, FFS_WRITE);
  full->PutString(samples);
  EXPECT_EQ(RaisedBy([&] { full->Close(); }), "DiskFull");
}

}  // namespace
}  // namespace veltrip
