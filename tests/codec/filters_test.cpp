#include <gmock/gmock.h>
#include <openjpeg.h>

#include <optional>
#include <tuple>

#include "codec/crypto/ffs_cipher.h"
#include "codec/filter/ffs_85.h"
#include "codec/filter/ffs_base64.h"
#include "codec/filter/ffs_ccitt.h"
#include "codec/filter/ffs_flate.h"
#include "codec/filter/ffs_hex.h"
#include "codec/filter/ffs_jpx.h"
#include "codec/filter/ffs_lzw.h"
#include "codec/filter/ffs_predictor.h"
#include "codec/filter/ffs_rlc.h"
#include "codec/filter_test_support.h"
#include "runtime/method_tables.h"
#include "runtime/scope.h"

namespace veltrip {
namespace {

using namespace std::string_literals;

FilterOpener Lzw(bool early_change = true) {
  return [=](Ref<FFs> file, StreamMode mode) { return FFsLzw::Open(file, mode, early_change); };
}

FilterOpener RunLength(size_t record_size = 0) {
  return [=](Ref<FFs> file, StreamMode mode) { return FFsRlc::Open(file, record_size, mode); };
}

FilterOpener Predictor(int predictor, PredictorLayout layout) {
  return [=](Ref<FFs> file, StreamMode mode) {
    return FFS_OpenPredictor(file, predictor, layout, mode);
  };
}

FilterOpener Fax(const CcittParams& params) {
  return [=](Ref<FFs> file, StreamMode mode) { return FFsCcitt::Open(file, params, mode); };
}

// Reads the decoded data in pieces of `size` bytes.
std::string DecodedInPieces(const FilterOpener& open, std::string_view data, size_t size) {
  const Ref<FFs> filter = open(StreamOf(data), FFS_READ);
  std::string decoded;
  std::string piece(size, '\0');
  while (const size_t count = filter->Read(AsWritableBytes(piece))) decoded.append(piece, 0, count);
  return decoded;
}

Ref<FFs> UrlBase64(Ref<FFs> file, StreamMode mode) {
  return FFsBase64::OpenVariant(file, mode, true);
}
Ref<FFs> Rc4(Ref<FFs> file, StreamMode mode) {
  return FFsRC4::Open(file, Rc4State(AsBytes("Key")), mode);
}
Ref<FFs> Aes(Ref<FFs> file, StreamMode mode) {
  return FFsAES::Open(file, AsBytes("0123456789abcdef"), mode);
}

struct Example {
  FilterOpener open;
  std::string plain;
  std::string coded;
};

TEST(Filters, MatchKnownAnswersInBothDirections) {
  const Example examples[] = {
      {FFsHex::Open, "\x01\xAB", "01AB>"},
      {FFsHex::Open, std::string(33, 'w'), std::string(64, '7') + "\n77>"},
      {FFs85::Open, "Man \0\0\0\0s"s, "9jqo^zEr~>"},
      {Lzw(), "-----A---B", BytesFromHex("800B6050220C0C8501")},  // ISO 32000-1, 7.4.4.2
      {Lzw(), "", BytesFromHex("804040")},
      {RunLength(), "abcxxx",
       "\x02"
       "abc\xFEx\x80"},
      {RunLength(), std::string(300, 'a'),
       "\x81"
       "a\x81"
       "a\xD5"
       "a\x80"},
      {RunLength(4), "aaaaaa",
       "\xFD"
       "a\xFF"
       "a\x80"},
      {FFsFlate::Open, "a", BytesFromHex("789c4b040000620062")},
      {FFsFlate::OpenRaw, "a", BytesFromHex("4b0400")},
      {FFsBase64::Open, "fooba", "Zm9vYmE="},  // RFC 4648
      {UrlBase64, "\xFB\xFF", "-_8%3D"},
      {Rc4, "Plaintext", BytesFromHex("BBF316E8D940AF0AD3")},
  };
  for (const Example& example : examples) {
    EXPECT_EQ(Encoded(example.open, example.plain), example.coded);
    EXPECT_EQ(Decoded(example.open, example.coded), example.plain);
  }
}

TEST(Filters, DecodeUnusualAndDamagedData) {
  const Example examples[] = {
      {FFsHex::Open, "\x48\x60", "4 8\n6>41"},
      {FFsHex::Open, "\x40", "4G41"},
      {FFs85::Open, "Man ", "9jq\no^9jzqo^~>"},
      {FFs85::Open, "Man s", "9jqo^Er"},
      {FFs85::Open, "Man ", "9jqo^Er~x"},
      {Lzw(), "-----", BytesFromHex("800B605020")},
      {RunLength(), "abcd",
       "\x09"
       "abcd"},
      {FFsFlate::Open, "abc", BytesFromHex("7801000500faff616263")},
      {FFsFlate::Open, "abc", BytesFromHex("7801000300fcff616263ff")},
      // One row of each PNG filter type, and a row cut short.
      {Predictor(10, {.columns = 2}),
       BytesFromHex("0a140103020505070609"
                    "0900"),
       BytesFromHex("000a14"
                    "010102"
                    "020102"
                    "030402"
                    "040102"
                    "0009")},
      // Pixels of four bytes, left and averaged.
      {Predictor(10, {.columns = 2, .colors = 4}), BytesFromHex("0a141e280f19232d0102030405060708"),
       BytesFromHex("010a141e2805050505"
                    "03fcf8f4f0fdf9f4f0")},
      {Predictor(2, {2, 3, 8}), "\x0A\x14\x1E\x0F\x19\x23", "\x0A\x14\x1E\x05\x05\x05"},
      {Predictor(2, {2, 1, 16}), BytesFromHex("00ff0100"), BytesFromHex("00ff0001")},
      {Predictor(2, {4, 1, 4}), "\x13\x21", "\x12\xFF"},
      {Predictor(2, {8, 1, 1}), "\x78", "\x44"},
  };
  for (const Example& example : examples) {
    EXPECT_EQ(Decoded(example.open, example.coded), example.plain) << example.coded;
  }
}

TEST(Filters, RaiseWhereTheyCannotGoOn) {
  EXPECT_EQ(RaisedBy([] { Decoded(Lzw(), "\x20\x90\x80"); }), "DataError");  // no clear code
  EXPECT_EQ(RaisedBy([] { Decoded(Lzw(), BytesFromHex("804080")); }), "DataError");  // 258 first
  EXPECT_EQ(RaisedBy([] { Decoded(Predictor(10, {}), "\x05x"); }), "DataError");
  EXPECT_EQ(RaisedBy([] { Decoded(Predictor(10, {.columns = 0}), ""); }), "RangeCheck");
  EXPECT_EQ(RaisedBy([] { Decoded(Predictor(2, {INT32_MAX, INT32_MAX, 16}), ""); }), "RangeCheck");
  EXPECT_FALSE(FFS_OpenPredictor(StreamOf(""), 2, {1, 1, 3}));
  EXPECT_FALSE(FFS_OpenPredictor(StreamOf(""), 5, {}));
}

// Short rows are restored many at a time, each batch going on from the last row of the one before,
// whether that was restored in place or beside its neighbours; the rows before one of an unknown
// filter type are read before the error.
TEST(Filters, APredictorRestoresShortRowsInBatches) {
  constexpr int kRows = 3000;
  constexpr int kBadRow = 2500;
  std::string coded;
  std::string plain;
  for (int row = 0; row < kRows; ++row) {
    const auto value = static_cast<char>(row + 1);
    const std::string rows[] = {{'\0', value, value, value}, {'\1', value, 0, 0}, "\2\1\1\1"};
    coded += row == 0 || row % 10 == 3 ? rows[0] : row % 10 == 7 ? rows[1] : rows[2];
    plain += std::string(3, value);
  }
  EXPECT_EQ(Decoded(Predictor(10, {.columns = 3}), coded), plain);
  coded[kBadRow * 4] = '\7';
  const Ref<FFs> filter = Predictor(10, {.columns = 3})(StreamOf(coded), FFS_READ);
  std::string row(3, '\0');
  int rows = 0;
  EXPECT_EQ(RaisedBy([&] {
              while (filter->Read(AsWritableBytes(row)) == 3)
                EXPECT_EQ(row, plain.substr(3 * rows++, 3));
            }),
            "DataError");
  EXPECT_EQ(rows, kBadRow);
}

TEST(Filters, DecodeWhatTheyEncodeWhateverTheSizes) {
  const FilterOpener filters[] = {FFsHex::Open,
                                  FFs85::Open,
                                  Lzw(),
                                  Lzw(false),
                                  RunLength(),
                                  RunLength(2000),
                                  FFsFlate::Open,
                                  FFsBase64::Open,
                                  UrlBase64,
                                  Rc4,
                                  Aes,
                                  Predictor(15, {4, 1, 8}),
                                  Predictor(15, {1, 4, 8}),
                                  Predictor(12, {16, 1, 2}),
                                  Predictor(14, {2, 1, 16}),
                                  Fax({.K = -1, .Columns = 32}),
                                  Fax({.K = 0, .Columns = 32, .BlackIs1 = 1}),
                                  Fax({.K = 3, .EncodedByteAlign = 1, .Columns = 32})};
  // Every row above is 4 bytes long, so that each size holds whole rows.
  for (int index = 0; const FilterOpener& open : filters) {
    for (const size_t size : {0, 4, 1020, 1024, 2048, 60000}) {
      const std::string data = SampleData(size);
      EXPECT_TRUE(Decoded(open, Encoded(open, data, 7), 1) == data) << index << ' ' << size;
      EXPECT_TRUE(Decoded(open, Encoded(open, data, 5000), 333) == data) << index << ' ' << size;
      EXPECT_TRUE(DecodedInPieces(open, Encoded(open, data, 1), 3) == data) << index << ' ' << size;
    }
    ++index;
  }
}

TEST(Filters, LzwEndsCleanlyWhereItsCodesWiden) {
  std::string data;
  for (int i = 0; i < 260; ++i) {
    data += static_cast<char>(i < 256 ? i : 2 * i);  // one code for each byte
    const Ref<FFs> source = StreamOf(Encoded(Lzw(), data) + "next");
    EXPECT_EQ(ReadToEnd(*Lzw()(source, FFS_READ)), data);
    EXPECT_EQ(ReadToEnd(*source), "next");
  }
}

// PostScript and inline images read exactly their data, and then go on in the source.
TEST(Filters, LeaveTheSourceRightBehindTheEndMarker) {
  for (const FilterOpener& open : {FilterOpener(FFsHex::Open), FilterOpener(FFs85::Open), Lzw(),
                                   RunLength(), FilterOpener(FFsFlate::Open)}) {
    for (const size_t size : {5, 1024, 8192}) {
      const Ref<FFs> source = Make<TrickleStream>(Encoded(open, SampleData(size)) + "next", 3);
      const Ref<FFs> filter = open(source, FFS_READ);
      EXPECT_EQ(filter->Skip(size), size);
      EXPECT_EQ(ReadToEnd(*source), "next") << size;
    }
  }
}

// Decoding much data takes long, so the watch over the page hears of it as it goes.
TEST(Filters, LetTheWatchOverThePageHearLongDecodes) {
  const std::string data(size_t{1} << 23, '\0');
  for (const FilterOpener& open :
       {Lzw(), RunLength(), FilterOpener(FFsFlate::Open), Fax({.K = -1, .Columns = 4096})}) {
    const std::string coded = Encoded(open, data, 1 << 20);
    const CountingWatch watch;
    EXPECT_EQ(Decoded(open, coded).size(), data.size());
    EXPECT_GT(watch.steps, 100);
  }
}

TEST(Filters, FlateCloneGoesOnIndependently) {
  const std::string data = SampleData(20000);
  const Ref<FFs> filter = FFsFlate::Open(StreamOf(Encoded(FFsFlate::Open, data)), FFS_READ);
  filter->Skip(1500);
  const Ref<FFs> clone = filter->Clone();
  EXPECT_TRUE(ReadToEnd(*filter) == data.substr(1500));
  EXPECT_TRUE(ReadToEnd(*clone) == data.substr(1500));
}

// A lossless code stream of 8-bit components, each a plane of `width` by `height` samples, which
// the encoder takes as they are.
std::string CodeStreamOf(int width, int height, const std::vector<std::vector<int>>& planes) {
  std::vector<opj_image_cmptparm_t> parameters(planes.size());
  for (opj_image_cmptparm_t& component : parameters) {
    component = {.dx = 1,
                 .dy = 1,
                 .w = static_cast<OPJ_UINT32>(width),
                 .h = static_cast<OPJ_UINT32>(height),
                 .prec = 8};
  }
  const std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)> image(
      opj_image_create(static_cast<OPJ_UINT32>(planes.size()), parameters.data(),
                       OPJ_CLRSPC_UNSPECIFIED),
      opj_image_destroy);
  image->x1 = width;
  image->y1 = height;
  for (size_t c = 0; c < planes.size(); ++c) std::ranges::copy(planes[c], image->comps[c].data);
  opj_cparameters_t settings;
  opj_set_default_encoder_parameters(&settings);
  settings.numresolution = 1;
  settings.tcp_numlayers = 1;
  settings.tcp_rates[0] = 0;  // lossless
  settings.cp_disto_alloc = 1;
  settings.tcp_mct = 0;
  const std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)> codec(
      opj_create_compress(OPJ_CODEC_J2K), opj_destroy_codec);
  const std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)> out(
      opj_stream_create(1 << 16, OPJ_FALSE), opj_stream_destroy);
  std::string coded;
  opj_stream_set_user_data(out.get(), &coded, nullptr);
  opj_stream_set_write_function(out.get(), [](void* data, OPJ_SIZE_T size, void* user) {
    static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
    return size;
  });
  EXPECT_TRUE(opj_setup_encoder(codec.get(), &settings, image.get()) &&
              opj_start_compress(codec.get(), image.get(), out.get()) &&
              opj_encode(codec.get(), out.get()) && opj_end_compress(codec.get(), out.get()));
  return coded;
}

std::string Box(std::string_view type, std::string_view content) {
  std::string box(4, '\0');
  StoreBigEndian<uint32_t>(reinterpret_cast<uint8_t*>(box.data()), 8 + content.size());
  return box.append(type).append(content);
}

std::string BigEndian16(int value) {
  return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A JP2 file of 8-bit components whose colour box names an enumerated space, with a channel
// definition of {channel, type, association} when one is given.
std::string Jp2Of(int width, int height, const std::vector<std::vector<int>>& planes, int space,
                  const std::vector<std::array<int, 3>>& channels = {}) {
  std::string header(14, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(header.data());
  StoreBigEndian<uint32_t>(bytes, height);
  StoreBigEndian<uint32_t>(bytes + 4, width);
  StoreBigEndian<uint16_t>(bytes + 8, planes.size());
  bytes[10] = 7;  // 8 bits
  bytes[11] = 7;  // wavelet coded
  std::string colour = "\1\0\0"s + BigEndian16(space >> 16) + BigEndian16(space);
  std::string definition = BigEndian16(static_cast<int>(channels.size()));
  for (const auto& channel : channels) {
    for (const int value : channel) definition += BigEndian16(value);
  }
  const std::string jp2_header =
      Box("ihdr", header) + Box("colr", colour) + (channels.empty() ? "" : Box("cdef", definition));
  return Box("jP  ", "\r\n\x87\n") + Box("ftyp", "jp2 \0\0\0\0jp2 "s) + Box("jp2h", jp2_header) +
         Box("jp2c", CodeStreamOf(width, height, planes));
}

TEST(Jpx, DeliversTheColourComponentsOnly) {
  const std::string rgba_file = BytesFromHex(
      "0000000c6a5020200d0a870a00000014667479706a703220000000006a7032200000002d6a703268000000166968"
      "647200000001000000020004070700000000000f636f6c7201000000000010000000006a703263ff4fff51003200"
      "00000000020000000100000000000000000000000200000001000000000000000000040701010701010701010701"
      "01ff52000c00000001000004040001ff5c00044040ff90000a0000000000250001ff93cfb40c08603fcfb408085b"
      "cfb40c085a7fcfb40c0851bfffd9");
  const Ref<FFsJpx> filter = FFsJpx::Open(StreamOf(rgba_file), FFS_READ);
  EXPECT_EQ(filter->GetInfo()->components, 3);
  // A host is told of every component the image has.
  int32_t width = 0, height = 0, components = 0, bits = 0;
  EXPECT_EQ(CallSlot<int32_t>(*filter, 21, &width, &height, &components, &bits), 1);
  EXPECT_EQ(Format("%d %d %d %d", width, height, components, bits), "2 1 4 8");
  EXPECT_EQ(ReadToEnd(*filter), "\1\2\3\4\5\6");
}

// The depth of the rows is that of the colours, not of an alpha channel that comes first.
TEST(Jpx, PacksTheColoursAtTheirOwnDepth) {
  const std::string alpha_first = BytesFromHex(
      "0000000c6a5020200d0a870a00000014667479706a703220000000006a7032200000004f6a703268000000166968"
      "647200000001000000020004070700000000000f636f6c7201000000000010000000226364656600040000000100"
      "00000100000002000200000003000300000004000000006a703263ff4fff51003200000000000200000001000000"
      "0000000000000000020000000100000000000000000004060101070101070101070101ff52000c00000001000004"
      "040001ff5c00044040ff90000a0000000000250001ff93cfb40c08603fcfb408085bcfb40c085a7fcfb40c0851bf"
      "ffd9");
  const Ref<FFsJpx> filter = FFsJpx::Open(StreamOf(alpha_first), FFS_READ);
  EXPECT_EQ(filter->GetInfo()->components, 3);
  EXPECT_EQ(filter->GetInfo()->bits, 8);
  EXPECT_EQ(ReadToEnd(*filter).size(), 6U);
}

// Luma and chroma, in whatever order the channels come, become red, green and blue: white, black,
// red and a gray of 100. Video's luma and chroma leave room below and above their ranges.
TEST(Jpx, TurnsLumaAndChromaIntoRgb) {
  const std::vector<int> luma = {255, 0, 76, 100};
  const std::vector<int> blue_difference = {128, 128, 85, 128};
  const std::vector<int> red_difference = {128, 128, 255, 128};
  const std::vector<int> opaque = {255, 255, 255, 255};
  const std::string kRgb = "\xFF\xFF\xFF\0\0\0\xFE\0\0\x64\x64\x64"s;
  const struct {
    std::vector<std::vector<int>> planes;
    int space;
    std::vector<std::array<int, 3>> channels;
    std::string rgb;
  } kCases[] = {
      {{luma, blue_difference, red_difference}, 18, {}, kRgb},
      {{luma, blue_difference, red_difference}, 3, {}, kRgb},
      {{red_difference, opaque, luma, blue_difference},
       18,
       {{0, 0, 3}, {1, 1, 0}, {2, 0, 1}, {3, 0, 2}},
       kRgb},
      {{{235, 16, 102, 102}, {128, 128, 128, 128}, {128, 128, 128, 240}},
       4,
       {},
       "\xFF\xFF\xFF\0\0\0\x64\x64\x64\xFF\x09\x64"s},
  };
  for (const auto& [planes, space, channels, rgb] : kCases) {
    const Ref<FFsJpx> filter =
        FFsJpx::Open(StreamOf(Jp2Of(2, 2, planes, space, channels)), FFS_READ);
    EXPECT_EQ(filter->GetInfo()->components, 3) << space;
    EXPECT_EQ(ReadToEnd(*filter), rgb) << space << " " << channels.size();
  }
  // An image of one tile decoded in several strips has its channels mapped in every strip.
  constexpr int kWidth = 2048, kHeight = 300;
  const auto plane = [&](int sample) { return std::vector<int>(kWidth * kHeight, sample); };
  const std::string tall = ReadToEnd(
      *FFsJpx::Open(StreamOf(Jp2Of(kWidth, kHeight, {plane(255), plane(255), plane(76), plane(85)},
                                   18, {{0, 0, 3}, {1, 1, 0}, {2, 0, 1}, {3, 0, 2}})),
                    FFS_READ));
  ASSERT_EQ(tall.size(), size_t{kWidth} * kHeight * 3);
  EXPECT_EQ(tall.substr(tall.size() - 3), "\xFE\0\0"s);
  // Where the image's dictionary gives the colour space, the samples are taken as they are.
  const Ref<FFsJpx> kept =
      FFsJpx::OpenDeferred(StreamOf(Jp2Of(2, 2, {luma, blue_difference, red_difference}, 18)));
  EXPECT_TRUE(kept->KeepCodeStreamComponents(3));
  EXPECT_EQ(ReadToEnd(*kept).substr(0, 3), "\xFF\x80\x80");
}

TEST(Jpx, TakesBareCodeStreamsOfEightBits) {
  const auto gray = [](const std::string& depth) {
    return BytesFromHex(
        "ff4fff510029000000000002000000010000000000000000000000020000000100000000000000000001" +
        depth +
        "0101ff52000c00000001000004040001ff5c00044040ff90000a0000000000140001ff93"
        "cfb40c096b2fffd9");
  };
  EXPECT_EQ(Decoded(FFsJpx::Open, gray("07")), "\x07\xC8");
  EXPECT_EQ(RaisedBy([&] { Decoded(FFsJpx::Open, gray("0b")); }), "IOError");
}

TEST(Jpx, PacksSamplesOfFewerBitsAsImageRowsDo) {
  // Four 2-bit samples, 0 to 3, as the indexes of a palette that the image's dictionary gives.
  const std::string indexes = BytesFromHex(
      "ff4fff510029000000000004000000010000000000000000000000040000000100000000000000000001010101"
      "ff52000c00000001000004040001ff5c00044010ff90000a0000000000120001ff93dd080669ffd9");
  const Ref<FFsJpx> filter = FFsJpx::Open(StreamOf(indexes), FFS_READ);
  EXPECT_EQ(filter->GetInfo()->bits, 2);
  EXPECT_EQ(ReadToEnd(*filter), "\x1B");
}

// An image of 16 by 16 samples of 128, whose code stream has two levels below its full size.
TEST(Jpx, DecodesNoMoreDetailThanWantedWhereTheCodeStreamHasLevels) {
  const std::string gray = BytesFromHex(
      "ff4fff510029000000000010000000100000000000000000000000100000001000000000000000000001070101"
      "ff52000c00000001000204040001ff5c000a4040484850484850ff90000a0000000000110001ff93808080ffd9");
  constexpr double kPlenty = 1e9;
  const struct {
    std::optional<JpxFit> fit;
    int side;
  } cases[] = {
      {std::nullopt, 16},         {JpxFit{16, 10, kPlenty}, 16},
      {JpxFit{5, 3, kPlenty}, 8}, {JpxFit{1, 1, kPlenty}, 4},  // no lower level than that
      {JpxFit{16, 16, 64}, 8},                                 // the page shows no more
      {JpxFit{16, 16, 1}, 4},
  };
  for (const auto& [fit, side] : cases) {
    const Ref<FFsJpx> filter = FFsJpx::OpenDeferred(StreamOf(gray));
    if (fit) {
      EXPECT_TRUE(filter->FitTo(*fit));
    }
    EXPECT_EQ(ReadToEnd(*filter), std::string(side * side, '\x80')) << side;
    EXPECT_EQ(filter->GetInfo()->width, side);
    EXPECT_EQ(filter->GetInfo()->height, side);
    EXPECT_FALSE(filter->FitTo({}));
  }
}

// The code stream of 16 by 16 gray samples of 128 above, said to be `side` samples square in one
// tile with `levels` levels below its full size. Its packets are empty, and so are those of the
// larger image: each decodes to samples of 128.
std::string GrayOfSide(uint32_t side, uint8_t levels = 2) {
  constexpr size_t kSizes[] = {8, 12, 24, 28};  // of the image and of its tiles
  constexpr size_t kLevels = 0x33;
  std::string stream = BytesFromHex(
      "ff4fff510029000000000010000000100000000000000000000000100000001000000000000000000001070101"
      "ff52000c00000001000204040001ff5c000a4040484850484850ff90000a0000000000110001ff93808080ffd9");
  for (const size_t at : kSizes) {
    for (int byte = 0; byte < 4; ++byte)
      stream[at + byte] = static_cast<char>(side >> (24 - 8 * byte));
  }
  stream[kLevels] = static_cast<char>(levels);
  return stream;
}

// The same samples in tiles of `tile` samples square, each of empty packets.
std::string GrayOfTiles(uint32_t width, uint32_t height, uint32_t tile) {
  constexpr size_t kSizes[] = {8, 12, 24, 28};  // of the image and of its tiles
  constexpr size_t kTileIndex = 4;              // of a tile-part, from its marker
  const std::string header = BytesFromHex(
      "ff4fff510029000000000010000000100000000000000000000000100000001000000000000000000001070101"
      "ff52000c00000001000204040001ff5c000a4040484850484850");
  const std::string part = BytesFromHex("ff90000a0000000000110001ff93808080");
  std::string stream = header;
  const uint32_t sizes[] = {width, height, tile, tile};
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    for (int byte = 0; byte < 4; ++byte)
      stream[kSizes[i] + byte] = static_cast<char>(sizes[i] >> (24 - 8 * byte));
  }
  const uint32_t tiles = ((width + tile - 1) / tile) * ((height + tile - 1) / tile);
  for (uint32_t index = 0; index < tiles; ++index) {
    std::string tile_part = part;
    tile_part[kTileIndex] = static_cast<char>(index >> 8);
    tile_part[kTileIndex + 1] = static_cast<char>(index);
    stream += tile_part;
  }
  return stream + BytesFromHex("ffd9");
}

// A row of tiles is decoded a piece of whole tiles at a time, each charged to the page, and the
// rows of a row of tiles are delivered only once all of it is decoded.
TEST(Jpx, DecodesRowsOfTilesInPieces) {
  constexpr uint32_t kTile = 1024;
  for (const auto& [width, height] : {std::pair(4096U, 4096U), std::pair(4000U, 3000U)}) {
    const uint32_t across = (width + kTile - 1) / kTile, down = (height + kTile - 1) / kTile;
    for (const uint64_t work_limit : {UINT64_MAX, uint64_t{0}}) {
      const CountingWatch watch(0, work_limit);
      const std::string rows =
          ReadToEnd(*FFsJpx::Open(StreamOf(GrayOfTiles(width, height, kTile)), FFS_READ));
      EXPECT_EQ(rows, std::string(work_limit == 0 ? 0 : size_t{width} * height, '\x80')) << width;
      EXPECT_EQ(watch.charges, static_cast<int>(work_limit == 0 ? 1 : across * down)) << width;
    }
  }
}

// What the decoder holds counts at the full size of the image, whatever level is decoded: an
// image that holds more than an image may is refused, or decoded at a lower level where it is to
// fit the page. It is decoded strip by strip, each charged to the page, which may end it.
TEST(Jpx, HoldsNoMoreThanAnImageMayAndIsChargedStripByStrip) {
  constexpr double kPlenty = 1e18;
  for (const auto& [side, levels, fit] : {std::tuple(65535U, uint8_t{32}, JpxFit{1, 1, 1}),
                                          std::tuple(8192U, uint8_t{2}, JpxFit{})}) {
    const WarningLog warnings;
    const Ref<FFsJpx> filter = FFsJpx::OpenDeferred(StreamOf(GrayOfSide(side, levels)));
    if (fit.most_pixels > 0) filter->FitTo(fit);
    EXPECT_EQ(RaisedBy([&] { filter->GetC(); }), "IOError") << side;
    EXPECT_THAT(warnings.messages, testing::Contains(testing::HasSubstr("more memory"))) << side;
  }
  // An image that the page needs whole keeps its full size where strips of it fit.
  for (const uint32_t side : {8192U, 5000U}) {
    const WarningLog warnings;
    const Ref<FFsJpx> fitted = FFsJpx::OpenDeferred(StreamOf(GrayOfSide(side)));
    fitted->FitTo({static_cast<double>(side), static_cast<double>(side), kPlenty});
    const std::string samples = ReadToEnd(*fitted);
    const size_t width = fitted->GetInfo()->width;
    EXPECT_EQ(width<side, side> 5000) << side;
    EXPECT_EQ(warnings.messages.empty(), width == side) << side;
    EXPECT_EQ(samples, std::string(width * width, '\x80'));
  }

  // In strips of 4 rows of code blocks, after a first of 2, which follows the reading of every
  // code block of the tile.
  constexpr size_t kSide = 4096, kFirstRows = 128, kStripRows = 256;
  for (const uint64_t work_limit : {UINT64_MAX, uint64_t{0}}) {
    const CountingWatch watch(0, work_limit);
    const std::string rows = ReadToEnd(*FFsJpx::Open(StreamOf(GrayOfSide(kSide)), FFS_READ));
    const size_t strips =
        work_limit == 0 ? 1 : 1 + (kSide - kFirstRows + kStripRows - 1) / kStripRows;
    const size_t delivered = work_limit == 0 ? kFirstRows : kSide;
    EXPECT_EQ(rows, std::string(kSide * delivered, '\x80'));
    EXPECT_EQ(watch.charges, static_cast<int>(strips));
    EXPECT_GE(watch.charged, kSide * delivered / 2);
  }
}

TEST(Jpx, DeferredDecodingFailsAtTheFirstRead) {
  ClassRecord* const jpx = FFsJpx::Class();
  CallClassSlot(jpx, 8, int32_t{1});
  const ScopeExit restore([] { FFsJpx::SetDeferDecode(false); });
  EXPECT_EQ(CallClassSlot<int32_t>(jpx, 7), 1);
  const auto filter = Ref<FFsJpx>::Adopt(FromHeader<FFsJpx>(
      CallClassSlot<ObjectHeader*>(jpx, 5, ToHeader(StreamOf("damaged").get()), FFS_READ)));
  EXPECT_FALSE(filter->GetInfo());
  int32_t values[4] = {-1, -1, -1, -1};
  EXPECT_EQ(CallSlot<int32_t>(*filter, 21, &values[0], &values[1], &values[2], &values[3]), 0);
  EXPECT_EQ(Format("%d %d %d %d", values[0], values[1], values[2], values[3]), "0 0 3 8");
  EXPECT_EQ(CallSlot<int32_t>(*filter, 21, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(RaisedBy([&] { filter->GetC(); }), "IOError");
}

}  // namespace
}  // namespace veltrip
