/*
 * Reads and writes BMP, TIFF, GIF, PNG and ZIP files, first through the C++ classes and then
 * through the numbered class-table slots that plug-ins call. Small files are kept as hex, decoded
 * by Unhex and served from memory; tests that need real paths use a scratch directory. Three
 * outcomes of bad input are told apart: a null result for a file that is refused, a raised error
 * found by RaisedBy, and a warning where the data that could be read is still delivered.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "codec/filter/ffs_flate.h"
#include "codec/filter/ffs_hex.h"
#include "codec/format/ffs_dib.h"
#include "codec/format/ffs_gif.h"
#include "codec/format/ffs_jpeg.h"
#include "codec/format/ffs_png.h"
#include "codec/format/ffs_tiff.h"
#include "codec/format/zip_reader.h"
#include "codec/format/zip_writer.h"
#include "runtime/method_tables.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

// Written by other software. The pictures are 2 by 2, red and blue; the fax is 8 by 3 in two
// strips.
constexpr char kPalettePng[] =
    "89504e470d0a1a0a0000000d494844520000000200000002010300000048789f6700000006504c5445ff00000000"
    "ff6ca1fd8e0000000274524e53ff00e5b7304a0000000c49444154789c637060680000014400c13a7a1c56000000"
    "0049454e44ae426082";
constexpr char kTwoFrameGif[] =
    "47494638396102000200810000ff00000000ff00000000000021fe0178002c000000000200020000080700010408"
    "002020002c00000000020002008100ff00090909000000000000080700010008102020003b";
constexpr char kPaletteBmp[] =
    "424d46000000000000003e000000280000000200000002000000010008000000000008000000c40e0000c40e0000"
    "02000000020000000000ff00ff0000000100000000010000";
constexpr char kGroup4Tiff[] =
    "49492a001600000026a88e88e825888b330dc0040040090000010300010000000800000001010300010000000300"
    "00000201030001000000010000000301030001000000040000000601030001000000010000001101040001000000"
    "0800000016010300010000000300000017010400010000000e0000001c010300010000000100000000000000";
constexpr char kStoredZip[] =
    "504b03041400000000000000210000000000000000000000000002000000642f504b030414000000000000002100"
    "ac2a93d8020000000200000003000000642f616869504b0102140314000000000000002100000000000000000000"
    "000000020000000000000000000000800100000000642f504b0102140314000000000000002100ac2a93d8020000"
    "0002000000030000000000000000000000800120000000642f61504b050600000000020002006100000043000000"
    "0000";

std::string Unhex(std::string_view hex) {
  // The hex filter skips white space, so callers may group digits as they like, and it accepts
  // data without an end marker.
  return ReadToEnd(*FFsHex::Open(StreamOf(hex), FFS_READ));
}

TEST(DibTest, WrittenFilesReadBack) {
  const Ref<FFsBuf> file = FFsBuf::NewOwnedWriter();
  const Ref<FFsDIB> writer = FFsDIB::OpenWriter(file, 1, 2, 3, 8);
  // A row is 1 pixel of 3 bytes, padded to 4 as BMP requires. The caller supplies the padding,
  // here the dots, and the reader hands it back.
  writer->PutString("abc.def.");
  writer->Close();
  const Ref<FFsDIB> reader = FFsDIB::OpenReader(StreamOf(AsText(file->GetBuffer())));
  EXPECT_TRUE(reader->GetInfo().top_down);
  EXPECT_EQ(reader->GetInfo().height, 2);
  EXPECT_EQ(ReadToEnd(*reader), "abc.def.");
  // These rows would take 150000 * 50000 = 7.5 billion bytes, more than the 32-bit size fields of
  // a BMP can hold, so the writer is refused before a pixel is written.
  EXPECT_EQ(RaisedBy([&] { FFsDIB::OpenWriter(file, 50000, 50000, 3, 8); }), "LimitCheck");
}

TEST(DibTest, AShortColorTableLeavesThePixelsAlone) {
  std::string file = Unhex(kPaletteBmp);
  const Ref<FFsDIB> reader = FFsDIB::OpenReader(StreamOf(file));
  EXPECT_EQ(reader->GetColorTable()[1][0], 255);
  // Pixels of 8 bits could use 256 colors, but this table is shorter. Were a full table assumed,
  // reading would start too far on and miss the pixels.
  EXPECT_EQ(ReadToEnd(*reader), Unhex("01000000 00010000"));
  // Byte 30 is the compression field: 14 bytes of file header, then 16 into the info header. An
  // unsupported value gives null, not an error.
  file[30] = 1;  // run-length compression
  EXPECT_FALSE(FFsDIB::OpenReader(StreamOf(file)));
}

TEST(DibTest, AFileCutShortIsReportedOnce) {
  const std::string file = Unhex(kPaletteBmp);
  for (const size_t cut : {size_t{0}, size_t{1}, size_t{5}}) {
    // A new log for each cut keeps the counts apart. Cutting 5 of the 8 pixel bytes damages both
    // rows, yet must give a single warning.
    const WarningLog warnings;
    EXPECT_EQ(ReadToEnd(*FFsDIB::OpenReader(StreamOf(file.substr(0, file.size() - cut)))).size(),
              8 - cut);
    EXPECT_EQ(warnings.messages.size(), cut == 0 ? 0U : 1U) << cut;
  }
}

TEST(TiffTest, ReadsFaxStrips) {
  const Ref<FFsTiff> reader = FFsTiff::Open(StreamOf(Unhex(kGroup4Tiff)));
  EXPECT_EQ(reader->GetWidth(), 8);
  EXPECT_EQ(reader->GetHeight(), 3);
  EXPECT_EQ(ReadToEnd(*reader), Unhex("55 00 ff"));
}

TEST(TiffTest, ReadsBigEndianFilesWithoutRowsPerStrip) {
  // The two pixels lie at offset 8, before the directory at 10. A 16-bit value fills the upper
  // half of its 4-byte field in this byte order, so a width of 2 reads 00020000. With no
  // rows-per-strip entry, the one strip holds the whole image.
  const std::string file = Unhex(
      "4d4d002a0000000a 6162 0005"
      "0100 0003 00000001 00020000  0101 0004 00000001 00000001  0102 0003 00000001 00080000"
      "0111 0003 00000001 00080000  0117 0003 00000001 00020000");
  const WarningLog warnings;
  EXPECT_EQ(ReadToEnd(*FFsTiff::Open(StreamOf(file))), "ab");
  EXPECT_TRUE(warnings.messages.empty());
  // The directory entries start at 12 and take 12 bytes each, so 30 bytes end inside the second
  // one. A broken directory raises, while missing pixels, below, only warn.
  EXPECT_EQ(RaisedBy([&] { FFsTiff::Open(StreamOf(file.substr(0, 30))); }), "EOFError");
  std::string cut = file;
  // The second entry, the height, starts at 24 and its value fills bytes 32 to 35, of which the
  // last is the lowest.
  cut[35] = 2;  // two rows, where the file holds one
  EXPECT_EQ(ReadToEnd(*FFsTiff::Open(StreamOf(cut))), "ab");
  EXPECT_EQ(warnings.messages.size(), 1U);
}

TEST(TiffTest, WritesOneDeflatedStrip) {
  const ScratchDirectory folder;
  // One row of 70000 pixels with 2 samples of a byte each. The width is above 65535, so it does
  // not fit a 16-bit directory entry.
  const std::string rows(size_t{70000} * 2, 'x');
  const Ref<FFsTiff> writer =
      FFsTiff::OpenWriter(FFS_Create(folder.Path("a")), 70000, 1, 8, 2, true, TiffKind::kGray);
  writer->PutString(rows);
  writer->Close();

  const std::string file = folder.Read("a");
  const std::optional<TiffDirectory> directory = TiffDirectory::Read(*StreamOf(file));
  ASSERT_TRUE(directory);
  EXPECT_EQ(directory->width, 70000U);
  EXPECT_EQ(directory->bits_per_sample, 8U);
  // The strip ends the file, so the directory has to lie before it.
  EXPECT_EQ(directory->strip_offsets[0] + directory->strip_sizes[0], file.size());
  // 230 is where the strip starts behind the directory as the writer lays it out; a change to the
  // directory's entries would move it.
  EXPECT_EQ(ReadToEnd(*FFsFlate::Open(StreamOf(file.substr(230)), FFS_READ)), rows);
}

TEST(GifTest, ReadsEachImageWithItsOwnColors) {
  const WarningLog warnings;
  const Ref<FFsGif> reader = FFsGif::Open(StreamOf(Unhex(kTwoFrameGif)));
  ASSERT_EQ(reader->NextImage(), FFsGif::Next::kImage);
  EXPECT_EQ(ReadToEnd(*reader), Unhex("ff0000 0000ff 0000ff ff0000"));
  ASSERT_EQ(reader->NextImage(), FFsGif::Next::kImage);
  EXPECT_EQ(ReadToEnd(*reader), Unhex("00ff00 00ff00 090909 090909"));
  EXPECT_EQ(reader->NextImage(), FFsGif::Next::kEnd);
  EXPECT_TRUE(warnings.messages.empty());

  // The cut falls within the pixel data of the first image. That image still opens and gives fewer
  // than its 2 * 2 * 3 = 12 bytes, and the next step reports the end instead of raising. The log
  // is shared with the whole file above, which left it empty.
  const Ref<FFsGif> cut = FFsGif::Open(StreamOf(Unhex(kTwoFrameGif).substr(0, 45)));
  ASSERT_EQ(cut->NextImage(), FFsGif::Next::kImage);
  EXPECT_LT(ReadToEnd(*cut).size(), 12U);
  EXPECT_EQ(cut->NextImage(), FFsGif::Next::kEnd);
  EXPECT_EQ(warnings.messages.size(), 1U);
}

TEST(PngTest, TransparentPixelsLieOnWhite) {
  const std::string file = Unhex(kPalettePng);
  EXPECT_EQ(ReadToEnd(*FFsPng::Open(StreamOf(file))), Unhex("ff0000 ffffff ffffff ff0000"));
  // A cut file must be refused by Open itself, not by a later read, wherever the cut falls; size 0
  // covers the empty file.
  for (size_t size = 0; size < file.size(); size += 7) {
    EXPECT_FALSE(FFsPng::Open(StreamOf(file.substr(0, size))));
  }
}

TEST(ZipTest, FindsFilesByTheirExactName) {
  const Ref<ZipAr> archive = Make<ZipAr>(ZipR::FromStream(StreamOf(Unhex(kStoredZip))));
  EXPECT_EQ(ReadToEnd(*archive->OpenByName("d/a")), "hi");
  EXPECT_FALSE(archive->OpenByName("d/A"));
  // A name that is only the beginning of "d/a" must not open it.
  EXPECT_FALSE(archive->OpenByName("d/"));
  // A ZIP file keeps its central directory at the end, so the first 100 bytes alone cannot be
  // opened.
  EXPECT_FALSE(ZipR::FromStream(StreamOf(Unhex(kStoredZip).substr(0, 100))));
}

TEST(ZipTest, WrittenArchivesReadBack) {
  const ScratchDirectory folder;
  const std::string content(5000, 'z');
  const Ref<ZipW> writer = ZipW::Create(folder.Path("a.zip"));
  writer->AddBuffer({"empty"}, nullptr, 0);
  writer->Add({"text", {1, 2}, 2}, *StreamOf(content));
  // The two refused additions come between good ones and Close on purpose: they must leave the
  // archive fit to be finished and read back.
  EXPECT_EQ(RaisedBy([&] { writer->AddFile({"no such file"}); }), "UnknownFile");
  EXPECT_EQ(RaisedBy([&] { writer->AddBuffer({"x", {}, 4000}, nullptr, 0); }), "RangeCheck");
  writer->Close();

  const Ref<ZipR> reader = ZipR::Open(folder.Path("a.zip"));
  // Entries are numbered from 0 in the order they were added, so 1 is "text", behind "empty".
  const ZipEntry& entry = *reader->EntryAt(1);
  EXPECT_EQ(entry.uncompressedSize, content.size());
  EXPECT_EQ(entry.extraLength, 2);
  EXPECT_EQ(ReadToEnd(*reader->OpenEntry(entry)), content);
  EXPECT_FALSE(reader->Next());
}

// The script plug-in opens picture files and archives through the class tables.
TEST(FileFormatsTest, PluginsOpenFilesThroughTheTables) {
  using Header = ObjectHeader*;
  // The slots take references of their own; the streams stay the test's.
  std::vector<Ref<FFs>> sources;
  // The result points to the stream object and not to the vector's element, so it stays valid when
  // the vector grows.
  const auto source = [&sources](const char* hex) {
    return ToHeader(sources.emplace_back(StreamOf(Unhex(hex))).get());
  };
  // The starting values differ from the expected ones, so that a result the slot fails to write
  // shows up. The 7 must survive, as the slot leaves that argument alone.
  int width = 0, height = 0, components = 0, bits = 0, untouched = 7, top_down = 1;
  // Adopt takes over the reference that the slot returns; taking another one would keep the stream
  // from being freed.
  const auto dib = Ref<FFs>::Adopt(
      FromHeader<FFs>(CallClassSlot<Header>(FFsDIB::Class(), 8, source(kPaletteBmp), &width,
                                            &height, &components, &bits, &untouched, &top_down)));
  ASSERT_TRUE(dib);
  EXPECT_EQ(Format("%d %d %d %d %d %d", width, height, components, bits, untouched, top_down),
            "2 2 1 8 7 0");

  int table_size = 0;
  // A null pointer stands for a result the caller does not want, here the height.
  const auto gif = Ref<FFs>::Adopt(FromHeader<FFs>(CallClassSlot<Header>(
      FFsGif::Class(), 7, source(kTwoFrameGif), &width, nullptr, &table_size)));
  ASSERT_TRUE(gif);
  EXPECT_EQ(table_size, 4);
  int left = -1, top = -1;
  // Each call moves on to the next image and returns 1, or 0 when there is none: the third call
  // finds the end of this file of two.
  EXPECT_EQ(CallSlot<int32_t>(*gif, 21, &left, &top, &width, &height), 1);
  EXPECT_EQ(Format("%d %d %d %d", left, top, width, height), "0 0 2 2");
  EXPECT_EQ(CallSlot<int32_t>(*gif, 21, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(CallSlot<int32_t>(*gif, 21, nullptr, nullptr, nullptr, nullptr), 0);

  const auto png = Ref<FFs>::Adopt(FromHeader<FFs>(CallClassSlot<Header>(
      FFsPng::Class(), 7, source(kPalettePng), &width, &height, &components)));
  ASSERT_TRUE(png);
  EXPECT_EQ(components, 3);
  EXPECT_FALSE(CallClassSlot<Header>(FFsPng::Class(), 8));

  // A JPEG stream is told from others, and the quality of the ones written is set class-wide.
  EXPECT_FALSE(CallClassSlot<Header>(FFsJpeg::Class(), 7, ToHeader(png.get())));
  // The slot returns the quality it replaces. The second call therefore both checks that 90 was
  // set and puts the old value back, which matters because the setting outlives this test.
  const int32_t quality = CallClassSlot<int32_t>(FFsJpeg::Class(), 8, int32_t{90});
  EXPECT_EQ(CallClassSlot<int32_t>(FFsJpeg::Class(), 8, quality), 90);

  const ScratchDirectory folder;
  const std::string path = folder.Path("a.zip");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the archive is opened from it.
  std::ofstream(path, std::ios::binary) << Unhex(kStoredZip);
  const auto archive = Ref<Generic>::Adopt(
      FromHeader<Generic>(CallClassSlot<Header>(ZipAr::Class(), 5, path.c_str())));
  ASSERT_TRUE(archive);
  const auto entry = Ref<FFs>::Adopt(FromHeader<FFs>(CallSlot<Header>(*archive, 4, "d/a")));
  ASSERT_TRUE(entry);
  EXPECT_EQ(ReadToEnd(*entry), "hi");
  // A missing archive gives null here, where AddFile raises for a missing file.
  EXPECT_FALSE(CallClassSlot<Header>(ZipAr::Class(), 5, folder.Path("none").c_str()));
}

TEST(FileFormatsTest, AFullDiskIsReported) {
  // On Linux this device opens normally and fails each write for lack of space. Small output may
  // sit in a buffer until Close, so the error has to come out of Close and not be lost there. Each
  // writer gets a stream of its own.
  const auto full = [] { return FFS_Create("/dev/full"); };
  EXPECT_NE(RaisedBy([&] { FFsDIB::OpenWriter(full(), 1, 1, 3, 8)->Close(); }), "");
  EXPECT_NE(
      RaisedBy([&] { FFsTiff::OpenWriter(full(), 1, 1, 8, 1, false, TiffKind::kGray)->Close(); }),
      "");
  // Even an archive without entries has an end record to write, so closing it must fail too.
  EXPECT_NE(RaisedBy([&] { Make<ZipW>(full())->Close(); }), "");
}

}  // namespace
}  // namespace veltrip
