#include "codec/filter/ffs_jpx.h"

#include <openjpeg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include "runtime/bytes.h"
#include "runtime/method_tables.h"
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
  if (!opj_set_decoded_resolution_factor(&codec, reduction)) Refuse("JPX decode failed");
  return reduction;
}

struct Decoded {
  std::shared_ptr<opj_image_t> image;
  uint32_t reduction = 0;                    // levels below the full resolution
  std::optional<uint32_t> enumerated_space;  // of the file's colour box
};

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

// Null when the data does not decode at the resolution chosen.
std::optional<Decoded> TryDecode(FFsBuf& data, bool plain_components,
                                 const std::optional<JpxFit>& fit) {
  data.Seek(0);
  const bool bare = AsText(data.GetBuffer()).starts_with(kCodeStreamSignature);
  const Input input = MakeInput(data);
  const Codec codec = MakeCodec(bare ? OPJ_CODEC_J2K : OPJ_CODEC_JP2, plain_components);
  opj_image_t* header = nullptr;
  const bool has_header = opj_read_header(input.get(), codec.get(), &header);
  Decoded decoded = {std::shared_ptr<opj_image_t>(header, opj_image_destroy), 0};
  if (!has_header) Refuse("JPX decode failed");
  if (fit) decoded.reduction = ChooseReduction(*codec, *decoded.image, *fit);
  CheckSize(*decoded.image, decoded.reduction);
  if (!opj_decode(codec.get(), input.get(), decoded.image.get())) return std::nullopt;
  CheckSize(*decoded.image, decoded.reduction);  // a palette adds components
  return decoded;
}

// A tile may have fewer resolutions than the code stream's header promises; such an image is
// decoded whole.
Decoded DecodeImage(FFs& source, bool plain_components, const std::optional<JpxFit>& fit) {
  const Ref<FFsBuf> data = FFsBuf::OpenOwned(FFS_ReadAll(source));
  std::optional<Decoded> decoded = TryDecode(*data, plain_components, fit);
  if (!decoded && fit) decoded = TryDecode(*data, plain_components, std::nullopt);
  if (!decoded) Refuse("JPX decode failed");
  if (!plain_components) decoded->enumerated_space = FindEnumeratedSpace(data->GetBuffer());
  // The host hears of the decode as soon as it is done, and the page is charged for it, since
  // drawing an image again decodes it again.
  const auto work = static_cast<uint64_t>(SamplesOf(*decoded->image, decoded->reduction)) +
                    data->GetBuffer().size();
  FFS_CountWork(work);
  FFS_ChargeWork(work / kUnitsPerPageStep);
  return *decoded;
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

bool IsPlain(const opj_image_comp_t& component, const opj_image_t& image, uint32_t reduction) {
  const Reduced size = ReducedSize(image, reduction);
  return component.data && IsPackable(component.prec) && !component.sgnd && component.dx == 1 &&
         component.dy == 1 && image.x0 == 0 && image.y0 == 0 && component.x0 == 0 &&
         component.y0 == 0 && component.w == size.width && component.h == size.height;
}

// The colour components: those that the file describes, or the first `kept` ones. All have the
// depth of the first, which need not be that of the image's first component.
std::vector<const opj_image_comp_t*> ChoosePlanes(const opj_image_t& image, uint32_t reduction,
                                                  size_t kept) {
  std::vector<const opj_image_comp_t*> opaque;
  for (const opj_image_comp_t& component : std::span(image.comps, image.numcomps)) {
    if (kept > 0 || !component.alpha) opaque.push_back(&component);
  }
  const size_t colors = kept > 0 ? kept : CountColors(image.color_space, opaque.size());
  if (opaque.size() < colors) Refuse("missing component");
  opaque.resize(colors);
  for (const opj_image_comp_t* component : opaque) {
    if (!IsPlain(*component, image, reduction) || component->prec != opaque.front()->prec) {
      Refuse("invalid image attributes");
    }
  }
  return opaque;
}

// Turns the first three colour components, luma and chroma in that order, into red, green and
// blue at their own depth, in place. Components that ChoosePlanes would refuse stay as they are.
void ConvertToRgb(opj_image_t& image, uint32_t reduction, const LumaChroma& space) {
  std::vector<opj_image_comp_t*> colours;
  for (opj_image_comp_t& component : std::span(image.comps, image.numcomps)) {
    if (!component.alpha && colours.size() < 3) colours.push_back(&component);
  }
  if (colours.size() < 3) return;
  const uint32_t precision = colours[0]->prec;
  for (const opj_image_comp_t* component : colours) {
    if (!IsPlain(*component, image, reduction) || component->prec != precision) return;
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

}  // namespace

void FFsJpx::FillTables(MethodTables& tables) {
  tables.ClassSlots<&Open, kEmptySlot, &GetDeferDecode, &SetDeferDecode>(FFS_NEW);
  tables.InstanceSlots<&Self::DescribeForHost>(FFS_INSTANCE_SLOTS);
}

int32_t FFsJpx::DescribeForHost(int32_t* width, int32_t* height, int32_t* components,
                                int32_t* bits) const {
  constexpr int32_t kUndecoded[] = {0, 0, 3, 8};
  const int32_t values[] = {image_ ? static_cast<int32_t>(image_->x1 - image_->x0) : kUndecoded[0],
                            image_ ? static_cast<int32_t>(image_->y1 - image_->y0) : kUndecoded[1],
                            image_ ? static_cast<int32_t>(image_->numcomps) : kUndecoded[2],
                            image_ ? static_cast<int32_t>(image_->comps[0].prec) : kUndecoded[3]};
  int32_t* const outputs[] = {width, height, components, bits};
  for (size_t i = 0; i < std::size(outputs); ++i) {
    if (outputs[i]) *outputs[i] = values[i];
  }
  return image_ ? 1 : 0;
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
  const Decoded decoded = DecodeImage(*File, kept_components_ > 0, fit_);
  image_ = decoded.image;
  if (const LumaChroma* space = FindLumaChroma(*image_, decoded.enumerated_space))
    ConvertToRgb(*image_, decoded.reduction, *space);
  const std::vector<const opj_image_comp_t*> chosen =
      ChoosePlanes(*image_, decoded.reduction, kept_components_);
  planes_.clear();
  for (const opj_image_comp_t* component : chosen) planes_.push_back(component->data);
  const int bits = static_cast<int>(chosen.front()->prec);
  const uint32_t width = chosen.front()->w;
  AllocateBuffer((size_t{width} * planes_.size() * bits + 7) / 8);
  info_ = {static_cast<int>(width), static_cast<int>(chosen.front()->h),
           static_cast<int>(planes_.size()), bits};
}

int FFsJpx::Fill() {
  if (!info_) Decode();
  if (EODFlag) return EndOfData();
  const size_t width = info_->width;
  const size_t step = planes_.size();
  if (info_->bits == 8) {
    for (size_t component = 0; component < step; ++component) {
      const int32_t* in = planes_[component] + next_row_ * width;
      uint8_t* out = Buffer + component;
      for (size_t x = 0; x < width; ++x) out[x * step] = static_cast<uint8_t>(in[x]);
    }
  } else {
    PackRow(width);
  }
  EODFlag = ++next_row_ == info_->height;
  return Deliver(WholeBuffer());
}

// Samples of fewer than 8 bits, interleaved and packed from the high bit, as image rows are.
void FFsJpx::PackRow(size_t width) {
  const int bits = info_->bits;
  const uint32_t mask = (1u << bits) - 1;
  std::fill_n(Buffer, BufferSize, uint8_t{0});
  size_t position = 0;
  for (size_t x = 0; x < width; ++x) {
    for (const int32_t* plane : planes_) {
      const uint32_t sample = static_cast<uint32_t>(plane[next_row_ * width + x]) & mask;
      Buffer[position / 8] |= static_cast<uint8_t>(sample << (8 - bits - position % 8));
      position += bits;
    }
  }
}

void FFsJpx::Close() {
  EODFlag = true;
  image_ = nullptr;
  FFswEOD::Close();
}

}  // namespace veltrip
