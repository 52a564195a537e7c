#include "codec/filter/ffs_jpx.h"

#include <openjpeg.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <iterator>
#include <memory>
#include <span>

#include "runtime/bytes.h"
#include "runtime/method_tables.h"
#include "stream/decoder_limits.h"
#include "stream/ffs_buf.h"
#include "stream/progress.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr uint32_t kMaxComponents = 8;
// The decoder keeps four bytes for each sample.
constexpr double kMaxSamples = 1 << 28;
constexpr std::string_view kCodeStreamSignature = "\xFF\x4F";
// A byte of code stream or a sample decoded takes about half the time of a step of the
// page's work.
constexpr uint64_t kUnitsPerPageStep = 2;

constinit std::atomic<bool> defer_decode = false;

using Codec = std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)>;
using Input = std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)>;

[[noreturn]] void Refuse(std::string_view reason) { ERR_RaiseMsg(Error::IOError, reason); }

OPJ_SIZE_T ReadInput(void* out, OPJ_SIZE_T size, void* data) {
  const size_t count = static_cast<FFs*>(data)->Read({static_cast<uint8_t*>(out), size});
  return count > 0 ? count : static_cast<OPJ_SIZE_T>(-1);
}

OPJ_OFF_T SkipInput(OPJ_OFF_T distance, void* data) {
  return static_cast<FFs*>(data)->Seek(distance, FFS_CURRENT) ? distance : -1;
}

OPJ_BOOL SeekInput(OPJ_OFF_T position, void* data) {
  return static_cast<FFs*>(data)->Seek(position);
}

// `data` is in memory, so none of the callbacks raises through the C library.
Input MakeInput(FFs& data) {
  constexpr size_t kChunkSize = 1 << 16;
  Input input(opj_stream_create(kChunkSize, OPJ_TRUE), opj_stream_destroy);
  if (!input) ERR_Raise(Error::OutOfMemory);
  opj_stream_set_user_data(input.get(), &data, nullptr);
  opj_stream_set_user_data_length(input.get(), data.Length());
  opj_stream_set_read_function(input.get(), ReadInput);
  opj_stream_set_skip_function(input.get(), SkipInput);
  opj_stream_set_seek_function(input.get(), SeekInput);
  return input;
}

Codec MakeCodec(OPJ_CODEC_FORMAT format, bool plain_components) {
  Codec codec(opj_create_decompress(format), opj_destroy_codec);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (plain_components) parameters.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
  if (!codec || !opj_setup_decoder(codec.get(), &parameters)) ERR_Raise(Error::OutOfMemory);
  opj_decoder_set_strict_mode(codec.get(), OPJ_FALSE);  // a truncated image still shows
  opj_codec_set_threads(codec.get(), 0);
  return codec;
}

// The size of the image at a resolution `reduction` levels down, each of which halves it.
struct Reduced {
  uint32_t width = 0;
  uint32_t height = 0;
};

Reduced ReducedSize(const opj_image_t& image, uint32_t reduction) {
  const auto reduce = [reduction](uint32_t size) {
    return static_cast<uint32_t>((uint64_t{size} + (uint64_t{1} << reduction) - 1) >> reduction);
  };
  return {reduce(image.x1) - reduce(image.x0), reduce(image.y1) - reduce(image.y0)};
}

double PixelsOf(const opj_image_t& image, uint32_t reduction) {
  const Reduced size = ReducedSize(image, reduction);
  return static_cast<double>(size.width) * size.height;
}

double SamplesOf(const opj_image_t& image, uint32_t reduction) {
  return PixelsOf(image, reduction) * image.numcomps;
}

void CheckSize(const opj_image_t& image, uint32_t reduction) {
  if (image.numcomps > kMaxComponents) Refuse("too many components");
  const double samples = SamplesOf(image, reduction);
  if (samples == 0 || samples > kMaxSamples) Refuse("invalid image attributes");
}

// The fewest pixels that keep the detail wanted, where the code stream has so few levels, or else
// at most as many as the page can show. Each level down is a quarter of the work and memory.
uint32_t ChooseReduction(opj_codec_t& codec, const opj_image_t& image, const JpxFit& fit) {
  constexpr uint32_t kMostLevels = 32;
  uint32_t reduction = 0;
  for (uint32_t next = 1; next < kMostLevels; ++next) {
    const Reduced size = ReducedSize(image, next);
    const bool keeps_detail = size.width >= fit.width && size.height >= fit.height;
    if (!keeps_detail && PixelsOf(image, reduction) <= fit.most_pixels) break;
    if (!opj_set_decoded_resolution_factor(&codec, next)) break;  // no such level
    reduction = next;
  }
  return reduction;
}

using CodeStreamInfo =
    std::unique_ptr<opj_codestream_info_v2_t, void (*)(opj_codestream_info_v2_t*)>;

CodeStreamInfo InfoOf(opj_codec_t& codec) {
  CodeStreamInfo info(opj_get_cstr_info(&codec),
                      [](opj_codestream_info_v2_t* held) { opj_destroy_cstr_info(&held); });
  if (!info || !info->m_default_tile_info.tccp_info) Refuse("JPX decode failed");
  return info;
}

// The sizes of precincts, as powers of two across and down in the low and high nibble, for each
// level from the lowest, that the main header's coding style gives. Tiles and components may give
// others, which are not read here.
struct Precincts {
  static constexpr uint8_t kWhole = 0xFF;  // 2^15 each way, where no sizes are given
  std::array<uint8_t, OPJ_J2K_MAXRLVLS> sizes;
};

Precincts ReadPrecincts(ByteView data) {
  constexpr uint8_t kCodingStyle = 0x52, kTileStart = 0x90;
  constexpr size_t kLevelsAt = 9, kSizesAt = 14;  // from the marker
  constexpr uint8_t kSizesGiven = 1;
  Precincts precincts;
  precincts.sizes.fill(Precincts::kWhole);
  const size_t start = AsText(data).find("\xFF\x4F\xFF\x51");
  if (start == std::string_view::npos) return precincts;
  for (size_t at = start + 2; at + 4 <= data.size() && data[at] == 0xFF;) {
    const uint8_t marker = data[at + 1];
    const size_t length = size_t{data[at + 2]} << 8 | data[at + 3];
    if (marker == kTileStart || at + 2 + length > data.size()) break;
    if (marker == kCodingStyle && length > kLevelsAt - 2 && (data[at + 4] & kSizesGiven) != 0) {
      const size_t levels = std::min<size_t>(data[at + kLevelsAt] + 1, precincts.sizes.size());
      for (size_t level = 0; level < levels && at + kSizesAt + level < at + 2 + length; ++level)
        precincts.sizes[level] = data[at + kSizesAt + level];
      break;
    }
    at += 2 + length;
  }
  return precincts;
}

// What the decoder holds for the code blocks and precincts of a tile, which it makes for every
// level of the tile at its full size whatever the level decoded, by what the structures of one
// take.
double StructureBytes(opj_codec_t& codec, const opj_image_t& image, const Precincts& precincts) {
  constexpr double kBytesPerCodeBlock = 320;
  constexpr double kBytesPerPrecinct = 512;
  constexpr uint32_t kWholePrecinct = 15;
  const CodeStreamInfo info = InfoOf(codec);
  const double tile_samples = static_cast<double>(std::min(info->tdx, image.x1 - image.x0)) *
                              static_cast<double>(std::min(info->tdy, image.y1 - image.y0));
  double bytes = 0;
  for (const opj_tccp_info_t& component :
       std::span(info->m_default_tile_info.tccp_info, std::min(info->nbcomps, image.numcomps))) {
    const uint32_t levels = std::min<uint32_t>(component.numresolutions, OPJ_J2K_MAXRLVLS);
    for (uint32_t level = 0; level < levels; ++level) {
      // A level's bands together hold as many samples as the level, a quarter of the one above.
      const double samples = std::ldexp(tile_samples, -2 * static_cast<int>(levels - 1 - level));
      const uint8_t size = precincts.sizes[level];
      const uint32_t precinct_width = size == Precincts::kWhole ? kWholePrecinct : size & 0xF;
      const uint32_t precinct_height = size == Precincts::kWhole ? kWholePrecinct : size >> 4;
      const uint32_t band_shift = level > 0 ? 1 : 0;
      const uint32_t block_width =
          std::min(component.cblkw, std::max(precinct_width, band_shift) - band_shift);
      const uint32_t block_height =
          std::min(component.cblkh, std::max(precinct_height, band_shift) - band_shift);
      bytes += std::ceil(std::ldexp(samples, -static_cast<int>(block_width + block_height))) *
               kBytesPerCodeBlock;
      bytes += std::ceil(std::ldexp(samples, -static_cast<int>(precinct_width + precinct_height))) *
               kBytesPerPrecinct;
    }
  }
  return bytes;
}

// A code stream read to its main header, ready to decode part of the image.
struct Header {
  Input input;
  Codec codec;
  std::shared_ptr<opj_image_t> image;
};

Header ReadHeader(FFsBuf& data, bool plain_components) {
  data.Seek(0);
  const bool bare = AsText(data.GetBuffer()).starts_with(kCodeStreamSignature);
  Input input = MakeInput(data);
  Codec codec = MakeCodec(bare ? OPJ_CODEC_J2K : OPJ_CODEC_JP2, plain_components);
  opj_image_t* image = nullptr;
  const bool has_header = opj_read_header(input.get(), codec.get(), &image);
  Header header = {std::move(input), std::move(codec),
                   std::shared_ptr<opj_image_t>(image, opj_image_destroy)};
  if (!has_header) Refuse("JPX decode failed");
  return header;
}

// A box of a JP2 file: its content, and what follows it.
struct Box {
  uint32_t type = 0;
  ByteView content;
  ByteView rest;
};

constexpr uint32_t BoxType(std::string_view name) {
  uint32_t type = 0;
  for (const char letter : name) type = type << 8 | static_cast<uint8_t>(letter);
  return type;
}

// Null at the end, or where the data are damaged.
std::optional<Box> NextBox(ByteView data) {
  constexpr size_t kHeaderSize = 8;
  constexpr size_t kLongHeaderSize = 16;
  if (data.size() < kHeaderSize) return std::nullopt;
  uint64_t length = LoadBigEndian<uint32_t>(data.data());
  size_t header = kHeaderSize;
  if (length == 1) {  // the length follows as 64 bits
    if (data.size() < kLongHeaderSize) return std::nullopt;
    length = LoadBigEndian<uint64_t>(data.data() + kHeaderSize);
    header = kLongHeaderSize;
  } else if (length == 0) {  // the box runs to the end
    length = data.size();
  }
  if (length < header || length > data.size()) return std::nullopt;
  return Box{LoadBigEndian<uint32_t>(data.data() + 4), data.subspan(header, length - header),
             data.subspan(length)};
}

std::optional<Box> FindBox(ByteView data, uint32_t type) {
  for (std::optional<Box> box = NextBox(data); box; box = NextBox(box->rest)) {
    if (box->type == type) return box;
  }
  return std::nullopt;
}

// The enumerated colour space of the first colour box of a JP2 file's header, if it names one.
std::optional<uint32_t> FindEnumeratedSpace(ByteView file) {
  constexpr uint8_t kEnumerated = 1;
  constexpr size_t kSpaceOffset = 3;  // after the method, precedence and approximation
  const std::optional<Box> header = FindBox(file, BoxType("jp2h"));
  const std::optional<Box> colour =
      header ? FindBox(header->content, BoxType("colr")) : std::nullopt;
  if (!colour || colour->content.size() < kSpaceOffset + 4 || colour->content[0] != kEnumerated)
    return std::nullopt;
  return LoadBigEndian<uint32_t>(colour->content.data() + kSpaceOffset);
}

// Enumerated colour spaces of luma and chroma, and how their colours mix from red, green and blue.
struct LumaChroma {
  uint32_t enumerated_space;
  double red_weight;
  double blue_weight;
  // Else the range of video: 16 to 235 for luma and 16 to 240 for chroma, at 8 bits.
  bool full_range;
};
constexpr LumaChroma kLumaChromaSpaces[] = {
    {1, 0.2126, 0.0722, false},  // YCbCr(1)
    {3, 0.299, 0.114, true},     // YCbCr(2)
    {4, 0.299, 0.114, false},    // YCbCr(3)
    {18, 0.299, 0.114, true},    // sYCC
};

const LumaChroma* FindLumaChroma(const opj_image_t& image, std::optional<uint32_t> enumerated) {
  if (!enumerated) return nullptr;
  if (image.color_space != OPJ_CLRSPC_SYCC && image.color_space != OPJ_CLRSPC_UNKNOWN &&
      image.color_space != OPJ_CLRSPC_UNSPECIFIED)
    return nullptr;
  const auto* found =
      std::ranges::find(kLumaChromaSpaces, *enumerated, &LumaChroma::enumerated_space);
  return found == std::end(kLumaChromaSpaces) ? nullptr : found;
}

size_t CountColors(OPJ_COLOR_SPACE space, size_t opaque_components) {
  switch (space) {
    case OPJ_CLRSPC_GRAY:
      return 1;
    case OPJ_CLRSPC_SRGB:
      return 3;
    case OPJ_CLRSPC_CMYK:
      return 4;
    case OPJ_CLRSPC_UNKNOWN:
    case OPJ_CLRSPC_UNSPECIFIED:
      if (opaque_components == 1 || opaque_components == 3 || opaque_components == 4) {
        return opaque_components;
      }
      [[fallthrough]];
    default:
      Refuse("unexpected color space");
  }
}

// The depths that rows of PDF and PostScript images pack.
bool IsPackable(uint32_t precision) {
  return precision == 1 || precision == 2 || precision == 4 || precision == 8;
}

// Rows of the image at the level decoded, the first of which lies at `top` of the full image.
struct Rows {
  uint32_t width = 0;
  uint32_t first = 0;
  uint32_t count = 0;
  uint32_t top = 0;
  uint32_t left = 0;  // in the full image, of a piece of the rows across
};

bool IsPlain(const opj_image_comp_t& component, const Rows& rows) {
  return component.data && IsPackable(component.prec) && !component.sgnd && component.dx == 1 &&
         component.dy == 1 && component.x0 == rows.left && component.y0 == rows.top &&
         component.w == rows.width && component.h == rows.count;
}

// The colour components: those that the file describes, or the first `kept` ones. All have the
// depth of the first, which need not be that of the image's first component.
std::vector<const opj_image_comp_t*> ChoosePlanes(const opj_image_t& image, const Rows& rows,
                                                  size_t kept) {
  std::vector<const opj_image_comp_t*> opaque;
  for (const opj_image_comp_t& component : std::span(image.comps, image.numcomps)) {
    if (kept > 0 || !component.alpha) opaque.push_back(&component);
  }
  const size_t colors = kept > 0 ? kept : CountColors(image.color_space, opaque.size());
  if (opaque.size() < colors) Refuse("missing component");
  opaque.resize(colors);
  for (const opj_image_comp_t* component : opaque) {
    if (!IsPlain(*component, rows) || component->prec != opaque.front()->prec) {
      Refuse("invalid image attributes");
    }
  }
  return opaque;
}

// Turns the first three colour components, luma and chroma in that order, into red, green and
// blue at their own depth, in place. Components that ChoosePlanes would refuse stay as they are.
void ConvertToRgb(opj_image_t& image, const Rows& rows, const LumaChroma& space) {
  std::vector<opj_image_comp_t*> colours;
  for (opj_image_comp_t& component : std::span(image.comps, image.numcomps)) {
    if (!component.alpha && colours.size() < 3) colours.push_back(&component);
  }
  if (colours.size() < 3) return;
  const uint32_t precision = colours[0]->prec;
  for (const opj_image_comp_t* component : colours) {
    if (!IsPlain(*component, rows) || component->prec != precision) return;
  }
  const double most = static_cast<double>((1u << precision) - 1);
  const double step = static_cast<double>(1u << precision) / 256;  // of an 8-bit level
  const double centre = static_cast<double>(1u << (precision - 1));
  // Luma and chroma each become the full range, chroma centred on 0.
  const double luma_offset = space.full_range ? 0 : 16 * step;
  const double luma_scale = space.full_range ? 1 : most / (219 * step);
  const double chroma_scale = space.full_range ? 1 : most / (224 * step);
  const double kr = space.red_weight;
  const double kb = space.blue_weight;
  const double kg = 1 - kr - kb;
  const double red_cr = 2 * (1 - kr);
  const double blue_cb = 2 * (1 - kb);
  const double green_cb = blue_cb * kb / kg;
  const double green_cr = red_cr * kr / kg;
  const auto sample = [most](double value) {
    return static_cast<int32_t>(std::clamp(std::round(value), 0.0, most));
  };
  int32_t* const y = colours[0]->data;
  int32_t* const cb = colours[1]->data;
  int32_t* const cr = colours[2]->data;
  const size_t count = size_t{colours[0]->w} * colours[0]->h;
  for (size_t i = 0; i < count; ++i) {
    const double luma = (y[i] - luma_offset) * luma_scale;
    const double blue_difference = (cb[i] - centre) * chroma_scale;
    const double red_difference = (cr[i] - centre) * chroma_scale;
    y[i] = sample(luma + red_cr * red_difference);
    cb[i] = sample(luma - green_cb * blue_difference - green_cr * red_difference);
    cr[i] = sample(luma + blue_cb * blue_difference);
  }
  image.color_space = OPJ_CLRSPC_SRGB;
}

// The image is decoded in strips, and rows of tiles in pieces of whole tiles, of at most about
// this many samples at the level decoded, some 50 ms of work or less, so that the page's watch
// hears between them. Fewer would decode more of the code blocks at the edges of strips twice.
constexpr double kMostStripSamples = 1 << 20;

// What the decoder holds besides the structures of a tile and the code stream, as measured. Where
// it decodes a strip of an image of one tile, which it does by area, a fixed amount, a byte a
// sample of the tile at the level decoded for the code blocks that it keeps from one strip to the
// next, and for each sample of the strip 22 bytes: two copies of the strip, and the code blocks
// that the strip and the reach of its wavelet touch at every level, decoded and laid out for the
// wavelet. The code blocks that reach into the strip from above and below count as the strip's
// own, since a strip is at least two rows of code blocks high.
constexpr double kFixedBytes = 6 << 20;
constexpr double kAreaTileBytesPerSample = 1;
constexpr double kAreaBytesPerSample = 22;
// Where it decodes whole tiles, four and a half bytes a sample of a tile at the level decoded, and
// four of the strip that it makes of the rows of tiles.
constexpr double kTileBytesPerSample = 4.5;
constexpr double kStripBytesPerSample = 4;

struct Decoded {
  std::vector<std::vector<uint8_t>> planes;
  JpxInfo info;
  JpxHostView host;
  int rows = 0;  // fewer than the image's where the page had no work left for more
};

// How an image is cut into strips at a level, and what decoding them holds.
struct Strips {
  uint32_t height = 0;  // in the full image
  double held_bytes = 0;
};

// The height of the tallest code blocks of the image's components.
double BlockHeight(const opj_image_t& image, const CodeStreamInfo& info) {
  constexpr uint32_t kMostExponent = 10;
  uint32_t exponent = 0;
  for (const opj_tccp_info_t& component :
       std::span(info->m_default_tile_info.tccp_info, std::min(info->nbcomps, image.numcomps)))
    exponent = std::max(exponent, std::min(component.cblkh, kMostExponent));
  return std::ldexp(1.0, static_cast<int>(exponent));
}

// The fewest rows of code blocks in a strip: two, so that the code blocks of a strip's edges
// count with it, and 64 rows of samples, below which the decoder keeps more from one strip to the
// next than is counted.
uint32_t LeastBlockRows(const opj_image_t& image, const CodeStreamInfo& info) {
  constexpr double kLeastRows = 64;
  return static_cast<uint32_t>(std::max(2.0, std::ceil(kLeastRows / BlockHeight(image, info))));
}

// The rows of code blocks that a strip of an image of one tile spans at the level decoded: as
// many as keep the strip within kMostStripSamples, and LeastBlockRows at the least; or none for
// the whole image, where it has no more samples. A strip ends on the edges of the code blocks of
// its level, so that few are decoded for two.
uint32_t CountBlockRows(const opj_image_t& image, const CodeStreamInfo& info, uint32_t reduction) {
  const double row_samples =
      static_cast<double>(ReducedSize(image, reduction).width) * image.numcomps;
  if (row_samples * ReducedSize(image, reduction).height <= kMostStripSamples) return 0;
  return static_cast<uint32_t>(
      std::max<double>(LeastBlockRows(image, info),
                       std::floor(kMostStripSamples / (row_samples * BlockHeight(image, info)))));
}

// The strips of `block_rows` rows of code blocks each, or the whole image for none, or whole rows
// of tiles where there are several tiles, so that no tile is decoded for two strips, and what
// decoding them at the level holds with the samples that the filter delivers, a byte each.
Strips CutStrips(double structures, double code_stream, const opj_image_t& image,
                 const CodeStreamInfo& info, uint32_t reduction, uint32_t block_rows) {
  const int shift = static_cast<int>(reduction);
  const double full_height = image.y1 - image.y0;
  const double samples = SamplesOf(image, reduction);
  const double row_samples =
      static_cast<double>(ReducedSize(image, reduction).width) * image.numcomps;
  const double fixed = structures + code_stream + kFixedBytes + samples;
  if (info->tw * info->th > 1) {
    const double tile_rows = std::min<double>(info->tdy, full_height);
    const double tiles_across = std::max(
        1.0, std::floor(kMostStripSamples / (row_samples * std::ldexp(tile_rows, -shift))));
    const double height = std::min(tiles_across * tile_rows, full_height);
    const double tile_samples =
        std::ldexp(static_cast<double>(std::min(info->tdx, image.x1 - image.x0)) * tile_rows,
                   -2 * shift) *
        image.numcomps;
    return {static_cast<uint32_t>(height),
            fixed + std::min(samples, tile_samples) * kTileBytesPerSample +
                std::min(samples, row_samples * std::ldexp(height, -shift)) * kStripBytesPerSample};
  }
  if (block_rows == 0)
    return {static_cast<uint32_t>(full_height), fixed + samples * kTileBytesPerSample};
  const double height =
      std::min(std::ldexp(block_rows * BlockHeight(image, info), shift), full_height);
  return {static_cast<uint32_t>(height),
          fixed + samples * kAreaTileBytesPerSample +
              std::min(samples, row_samples * std::ldexp(height, -shift)) * kAreaBytesPerSample};
}

// The level chosen and its strips, with strips of fewer rows of code blocks, or else a level
// further down, where that holds more than an image's decoder may and the image is to fit the
// page. Refuses an image that holds too much at every level it may have.
std::pair<uint32_t, uint32_t> FitToMemory(opj_codec_t& codec, const opj_image_t& image,
                                          ByteView data, uint32_t reduction, bool fit) {
  const CodeStreamInfo info = InfoOf(codec);
  const double structures = StructureBytes(codec, image, ReadPrecincts(data));
  const auto code_stream = static_cast<double>(data.size());
  constexpr auto kLimit = static_cast<double>(kMaxDecoderBytes);
  // The strips that fit at a level, where any do.
  const auto fitting = [&](uint32_t level) -> std::optional<Strips> {
    uint32_t block_rows = CountBlockRows(image, info, level);
    for (;;) {
      const Strips strips = CutStrips(structures, code_stream, image, info, level, block_rows);
      if (strips.held_bytes <= kLimit) return strips;
      const uint32_t least = LeastBlockRows(image, info);
      if (info->tw * info->th > 1 || block_rows == least) return std::nullopt;
      const double image_block_rows = ReducedSize(image, level).height / BlockHeight(image, info);
      block_rows = block_rows == 0 ? static_cast<uint32_t>(std::min(image_block_rows / 2, 1e6))
                                   : block_rows / 2;
      block_rows = std::max(block_rows, least);
    }
  };
  const uint32_t chosen = reduction;
  std::optional<Strips> strips = fitting(reduction);
  while (fit && !strips && opj_set_decoded_resolution_factor(&codec, reduction + 1))
    strips = fitting(++reduction);
  if (!strips) {
    rt_Warning_Message("JPX image refused: it would hold more memory than an image may");
    Refuse("image too large");
  }
  if (reduction != chosen)
    rt_Warning_Message("JPX image decoded at a lower resolution to hold no more than an image may");
  return {reduction, strips->height};
}

// Whether a JP2 file's header has a palette or a channel definition, which the decoder applies to
// the first area that it decodes only.
bool MapsChannels(ByteView file) {
  const std::optional<Box> header = FindBox(file, BoxType("jp2h"));
  return header &&
         (FindBox(header->content, BoxType("pclr")) || FindBox(header->content, BoxType("cdef")));
}

// An area of the full image, in samples.
struct Area {
  uint32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Decodes an area of the image at the level, into `strip`'s image; false where it does not decode.
bool DecodeArea(const Header& strip, uint32_t reduction, const Area& area) {
  return opj_set_decoded_resolution_factor(strip.codec.get(), reduction) &&
         opj_set_decode_area(strip.codec.get(), strip.image.get(),
                             static_cast<OPJ_INT32>(area.left), static_cast<OPJ_INT32>(area.top),
                             static_cast<OPJ_INT32>(area.right),
                             static_cast<OPJ_INT32>(area.bottom)) &&
         opj_decode(strip.codec.get(), strip.input.get(), strip.image.get());
}

// Sets out the planes at the first piece decoded, and checks that every later piece has as many
// of the same depth.
void PreparePlanes(Decoded& decoded, std::span<const opj_image_comp_t* const> chosen,
                   const opj_image_t& strip, const Reduced& size, const Area& whole) {
  if (decoded.planes.empty()) {
    const int bits = static_cast<int>(chosen.front()->prec);
    decoded.info = {static_cast<int>(size.width), static_cast<int>(size.height),
                    static_cast<int>(chosen.size()), bits};
    decoded.host = {static_cast<int32_t>(whole.right), static_cast<int32_t>(whole.bottom),
                    static_cast<int32_t>(strip.numcomps),
                    static_cast<int32_t>(strip.comps[0].prec)};
    // The planes grow strip by strip, so that no time goes to clearing them before the first.
    decoded.planes.resize(chosen.size());
    for (std::vector<uint8_t>& plane : decoded.planes)
      plane.reserve(size_t{size.width} * size.height);
  } else if (chosen.size() != decoded.planes.size() ||
             static_cast<int>(chosen.front()->prec) != decoded.info.bits) {
    Refuse("invalid image attributes");
  }
}

// Puts the samples of a piece in its place; the strips follow each other down the image, and the
// pieces of a strip each other across it. `left` is the piece's first column at the level.
void StorePiece(Decoded& decoded, std::span<const opj_image_comp_t* const> chosen, const Rows& rows,
                const Reduced& size, uint32_t left) {
  const size_t end = (size_t{rows.first} + rows.count) * size.width;
  for (size_t plane = 0; plane < chosen.size(); ++plane) {
    std::vector<uint8_t>& samples = decoded.planes[plane];
    if (rows.width == size.width) {
      RT_ASSERT(samples.size() == size_t{rows.first} * size.width);
      samples.insert(samples.end(), chosen[plane]->data,
                     chosen[plane]->data + size_t{rows.count} * size.width);
      continue;
    }
    samples.resize(end);
    for (size_t row = 0; row < rows.count; ++row) {
      std::copy_n(chosen[plane]->data + row * rows.width, rows.width,
                  samples.begin() + (rows.first + row) * size.width + left);
    }
  }
}

// How a decode of an image goes: the strips' heights in the full image, and the width of the
// pieces of whole tiles across that a strip of rows of tiles is decoded in.
struct StripPlan {
  uint32_t reduction = 0;
  uint32_t first_height = 0;
  uint32_t height = 0;
  uint32_t piece_width = 0;
  bool reuse = false;  // the decoder keeps what it read of the tile for the next strip

  uint32_t Reduce(uint64_t y) const {
    return static_cast<uint32_t>((y + (uint64_t{1} << reduction) - 1) >> reduction);
  }
};

StripPlan PlanStrips(const Header& first, FFsBuf& data, size_t kept,
                     const std::optional<JpxFit>& fit) {
  const opj_image_t& whole = *first.image;
  StripPlan plan;
  std::tie(plan.reduction, plan.height) =
      FitToMemory(*first.codec, whole, data.GetBuffer(),
                  fit ? ChooseReduction(*first.codec, whole, *fit) : 0, fit.has_value());
  const CodeStreamInfo info = InfoOf(*first.codec);
  const bool tiled = uint64_t{info->tw} * info->th > 1;
  // The decoder of an image of one tile keeps what it read of the tile for the next strip, unless
  // a palette or a channel definition is to be applied to each strip.
  plan.reuse = !tiled && (kept > 0 || !MapsChannels(data.GetBuffer()));
  // The first strip of an image of one tile comes after the decoder has read every code block of
  // the tile, so it is as low as a strip may be, and the page's watch hears soon after the reading.
  plan.first_height =
      plan.reuse ? std::min(plan.height, static_cast<uint32_t>(std::ldexp(
                                             LeastBlockRows(whole, info) * BlockHeight(whole, info),
                                             static_cast<int>(plan.reduction))))
                 : plan.height;
  // A strip of rows of tiles is decoded in pieces of whole tiles across, each of about as many
  // samples as a strip of an image of one tile may have.
  const double tile_samples =
      static_cast<double>(plan.Reduce(info->tdx)) * plan.Reduce(plan.height) * whole.numcomps;
  plan.piece_width =
      !tiled
          ? whole.x1
          : static_cast<uint32_t>(std::min<double>(
                whole.x1, std::max(1.0, std::floor(kMostStripSamples / tile_samples)) * info->tdx));
  return plan;
}

// Null when the data does not decode at the resolution chosen. The rows of each strip are charged
// to the page as they are decoded, and decoding stops where the page has no work left.
std::optional<Decoded> TryDecode(FFsBuf& data, size_t kept, const std::optional<JpxFit>& fit) {
  Header first = ReadHeader(data, kept > 0);
  const opj_image_t& whole = *first.image;
  const StripPlan plan = PlanStrips(first, data, kept, fit);
  CheckSize(whole, plan.reduction);
  if (whole.x0 != 0 || whole.y0 != 0) Refuse("invalid image attributes");
  const Reduced size = ReducedSize(whole, plan.reduction);
  // Decoding a strip changes the image of the header to the strip.
  const Area full = {0, 0, whole.x1, whole.y1};
  const uint32_t components = whole.numcomps;
  const double bytes_per_sample = static_cast<double>(data.GetBuffer().size()) /
                                  (static_cast<double>(size.width) * size.height);
  // What the decoder of the last strip holds goes before the next is read.
  std::optional<Header> strip_header(std::move(first));
  bool header_fresh = true;
  const std::optional<uint32_t> enumerated_space =
      kept > 0 ? std::nullopt : FindEnumeratedSpace(data.GetBuffer());

  Decoded decoded;
  for (uint32_t top = 0; top < full.bottom;) {
    const auto bottom = static_cast<uint32_t>(std::min<uint64_t>(
        uint64_t{top} + (top == 0 ? plan.first_height : plan.height), full.bottom));
    const uint32_t first_row = plan.Reduce(top), row_count = plan.Reduce(bottom) - first_row;
    for (uint32_t left = 0; row_count > 0 && left < full.right;) {
      const auto right =
          static_cast<uint32_t>(std::min<uint64_t>(uint64_t{left} + plan.piece_width, full.right));
      const Rows rows = {plan.Reduce(right) - plan.Reduce(left), first_row, row_count, top, left};
      if (rows.width == 0) {  // a column of tiles narrower than a sample at the level decoded
        left = right;
        continue;
      }
      if (!std::exchange(header_fresh, false) && !plan.reuse) {
        strip_header.reset();
        strip_header.emplace(ReadHeader(data, kept > 0));
      }
      const Header& strip = *strip_header;
      if (!DecodeArea(strip, plan.reduction, {left, top, right, bottom})) return std::nullopt;
      CheckSize(*strip.image, plan.reduction);  // a palette adds components
      if (const LumaChroma* space = FindLumaChroma(*strip.image, enumerated_space))
        ConvertToRgb(*strip.image, rows, *space);
      const std::vector<const opj_image_comp_t*> chosen = ChoosePlanes(*strip.image, rows, kept);
      PreparePlanes(decoded, chosen, *strip.image, size, full);
      StorePiece(decoded, chosen, rows, size, plan.Reduce(left));
      // The rows are whole where no samples lie right of the piece at the level decoded.
      if (plan.Reduce(right) == size.width) decoded.rows = static_cast<int>(first_row + row_count);
      // The host hears of each piece as soon as it is done, and the page is charged for it, since
      // drawing an image again decodes it again.
      const double piece_samples = static_cast<double>(rows.width) * rows.count;
      const auto work =
          static_cast<uint64_t>(piece_samples * components + bytes_per_sample * piece_samples);
      FFS_CountWork(work);
      if (!FFS_ChargeWork(work / kUnitsPerPageStep)) return decoded;
      left = right;
    }
    top = bottom;
  }
  if (decoded.planes.empty()) Refuse("JPX decode failed");
  return decoded;
}

// A tile may have fewer resolutions than the code stream's header promises; such an image is
// decoded whole.
Decoded DecodeImage(FFs& source, size_t kept, const std::optional<JpxFit>& fit) {
  const Ref<FFsBuf> data = FFsBuf::OpenOwned(FFS_ReadAll(source));
  std::optional<Decoded> decoded = TryDecode(*data, kept, fit);
  if (!decoded && fit) decoded = TryDecode(*data, kept, std::nullopt);
  if (!decoded) Refuse("JPX decode failed");
  return std::move(*decoded);
}

}  // namespace

void FFsJpx::FillTables(MethodTables& tables) {
  tables.ClassSlots<&Open, kEmptySlot, &GetDeferDecode, &SetDeferDecode>(FFS_NEW);
  tables.InstanceSlots<&Self::DescribeForHost>(FFS_INSTANCE_SLOTS);
}

int32_t FFsJpx::DescribeForHost(int32_t* width, int32_t* height, int32_t* components,
                                int32_t* bits) const {
  const JpxHostView view = host_.value_or(JpxHostView{});
  const int32_t values[] = {view.width, view.height, view.components, view.bits};
  int32_t* const outputs[] = {width, height, components, bits};
  for (size_t i = 0; i < std::size(outputs); ++i) {
    if (outputs[i]) *outputs[i] = values[i];
  }
  return host_ ? 1 : 0;
}

bool FFsJpx::GetDeferDecode() { return defer_decode; }
void FFsJpx::SetDeferDecode(bool defer) { defer_decode = defer; }

Ref<FFsJpx> FFsJpx::Open(Ref<FFs> file, StreamMode mode) {
  RT_ASSERT(mode == FFS_READ);
  Ref<FFsJpx> filter = Make<FFsJpx>(std::move(file));
  if (!defer_decode) filter->Decode();
  return filter;
}

Ref<FFsJpx> FFsJpx::OpenDeferred(Ref<FFs> file) { return Make<FFsJpx>(std::move(file)); }

bool FFsJpx::KeepCodeStreamComponents(int count) {
  if (info_ || count < 1) return false;
  kept_components_ = count;
  return true;
}

bool FFsJpx::FitTo(const JpxFit& fit) {
  if (info_) return false;
  fit_ = fit;
  return true;
}

void FFsJpx::Decode() {
  Decoded decoded = DecodeImage(*File, static_cast<size_t>(kept_components_), fit_);
  planes_ = std::move(decoded.planes);
  host_ = decoded.host;
  decoded_rows_ = decoded.rows;
  const JpxInfo& info = decoded.info;
  AllocateBuffer((size_t{static_cast<uint32_t>(info.width)} * planes_.size() * info.bits + 7) / 8);
  info_ = info;
}

int FFsJpx::Fill() {
  if (!info_) Decode();
  if (EODFlag || next_row_ >= decoded_rows_) return EndOfData();
  const size_t width = info_->width;
  const size_t step = planes_.size();
  const size_t first = next_row_ * width;
  if (info_->bits == 8) {
    for (size_t component = 0; component < step; ++component) {
      const uint8_t* in = planes_[component].data() + first;
      uint8_t* out = Buffer + component;
      for (size_t x = 0; x < width; ++x) out[x * step] = in[x];
    }
  } else {
    PackRow(width);
  }
  EODFlag = ++next_row_ == decoded_rows_;
  return Deliver(WholeBuffer());
}

// Samples of fewer than 8 bits, interleaved and packed from the high bit, as image rows are.
void FFsJpx::PackRow(size_t width) {
  const int bits = info_->bits;
  const uint32_t mask = (1u << bits) - 1;
  std::fill_n(Buffer, BufferSize, uint8_t{0});
  size_t position = 0;
  for (size_t x = 0; x < width; ++x) {
    for (const std::vector<uint8_t>& plane : planes_) {
      const uint32_t sample = plane[next_row_ * width + x] & mask;
      Buffer[position / 8] |= static_cast<uint8_t>(sample << (8 - bits - position % 8));
      position += bits;
    }
  }
}

void FFsJpx::Close() {
  EODFlag = true;
  planes_.clear();
  FFswEOD::Close();
}

}  // namespace veltrip
