#include "codec/filter/ffs_jpx.h"

#include <openjpeg.h>

#include <algorithm>
#include <atomic>
#include <iterator>

#include "runtime/method_tables.h"
#include "stream/ffs_buf.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr uint32_t kMaxComponents = 8;
// The decoder keeps four bytes for each sample.
constexpr double kMaxSamples = 1 << 28;
constexpr std::string_view kCodeStreamSignature = "\xFF\x4F";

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

void CheckSize(const opj_image_t& image) {
  if (image.numcomps > kMaxComponents) Refuse("too many components");
  const double pixels = static_cast<double>(image.x1 - image.x0) * (image.y1 - image.y0);
  if (pixels == 0 || pixels * image.numcomps > kMaxSamples) Refuse("invalid image attributes");
}

std::shared_ptr<opj_image_t> DecodeImage(FFs& source, bool plain_components) {
  const Ref<FFsBuf> data = FFsBuf::OpenOwned(FFS_ReadAll(source));
  const bool bare = AsText(data->GetBuffer()).starts_with(kCodeStreamSignature);
  const Input input = MakeInput(*data);
  const Codec codec = MakeCodec(bare ? OPJ_CODEC_J2K : OPJ_CODEC_JP2, plain_components);
  opj_image_t* header = nullptr;
  const bool has_header = opj_read_header(input.get(), codec.get(), &header);
  std::shared_ptr<opj_image_t> image(header, opj_image_destroy);
  if (!has_header) Refuse("JPX decode failed");
  CheckSize(*image);
  if (!opj_decode(codec.get(), input.get(), image.get())) Refuse("JPX decode failed");
  CheckSize(*image);  // a palette adds components
  return image;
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

bool IsPlain(const opj_image_comp_t& component, const opj_image_t& image) {
  return component.data && IsPackable(component.prec) && !component.sgnd && component.dx == 1 &&
         component.dy == 1 && component.x0 == 0 && component.y0 == 0 && component.w == image.x1 &&
         component.h == image.y1;
}

// The colour components: those that the file describes, or the first `kept` ones. All have the
// depth of the first, which need not be that of the image's first component.
std::vector<const opj_image_comp_t*> ChoosePlanes(const opj_image_t& image, size_t kept) {
  std::vector<const opj_image_comp_t*> opaque;
  for (const opj_image_comp_t& component : std::span(image.comps, image.numcomps)) {
    if (kept > 0 || !component.alpha) opaque.push_back(&component);
  }
  const size_t colors = kept > 0 ? kept : CountColors(image.color_space, opaque.size());
  if (opaque.size() < colors) Refuse("missing component");
  opaque.resize(colors);
  for (const opj_image_comp_t* component : opaque) {
    if (!IsPlain(*component, image) || component->prec != opaque.front()->prec) {
      Refuse("invalid image attributes");
    }
  }
  return opaque;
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

void FFsJpx::Decode() {
  image_ = DecodeImage(*File, kept_components_ > 0);
  const std::vector<const opj_image_comp_t*> chosen = ChoosePlanes(*image_, kept_components_);
  planes_.clear();
  for (const opj_image_comp_t* component : chosen) planes_.push_back(component->data);
  const int bits = static_cast<int>(chosen.front()->prec);
  AllocateBuffer((size_t{image_->x1} * planes_.size() * bits + 7) / 8);
  info_ = {static_cast<int>(image_->x1), static_cast<int>(image_->y1),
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
