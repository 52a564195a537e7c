/*
 * Turns the data source of an image into one stream of samples. A single string, procedure or file
 * becomes a stream, which a native TIFF or JPEG decoder may replace if the device takes image
 * files. Several sources, one for each component, go to FFsImageMulti: each Fill reads one row of
 * every source into planes_, then Spread widens the samples and interleaves them in the buffer.
 * Both ways may change info.BitsPerComponent, so a caller must read it after opening.
 */
#include "ps/io/ffs_image.h"

#include <algorithm>

#include "codec/format/ffs_jpeg.h"
#include "codec/format/ffs_tiff.h"
#include "ps/io/ffs_proc.h"
#include "ps/io/ffs_ps_string.h"
#include "ps/io/ps_file.h"
#include "stream/ffs_os.h"

namespace veltrip {
namespace {

// Width times components, at most 67108864; with two bytes a sample the row buffer stays within
// 128 MiB.
constexpr size_t kMaxRowSamples = size_t{1} << 26;
constexpr int kCmykComponents = 4;

// Null, with the file where it was, when it holds neither TIFF nor JPEG.
Ref<FFs> OpenImageFile(FFsOS& file, ImageInfo& info) {
  const int64_t position = file.Tell();
  // The whole file is taken as the image, wherever the program has read to.
  file.Seek(0);
  if (Ref<FFsTiff> tiff = FFsTiff::Open(&file)) {
    info.BitsPerComponent = tiff->GetBitsPerSample();
    return tiff;
  }
  file.Seek(0);
  Ref<FFsJpeg> jpeg = FFsJpeg::Open(&file, 0, 0, 0, FFS_READ);
  bool is_jpeg = false;
  // An error raised while the header is read only means that this is no JPEG file, so it must not
  // reach the caller.
  if (!rt_seh_filter([&] { is_jpeg = jpeg->GetInfo().has_value(); }) && is_jpeg) return jpeg;
  jpeg = nullptr;
  // The caller goes on to read the file as plain samples, from where the program left it.
  file.Seek(position);
  return nullptr;
}

// CMYK JPEG files store their samples inverted.
Ref<FFs> InvertCmykFile(FFsJpeg& jpeg) {
  // Only a JPEG filter directly on a file that still stands at its start is inverted. One over
  // another filter gives null, and its samples stay as they are.
  if (!Cast<FFsOS>(jpeg.Base()) || jpeg.Base()->Tell() != 0) return nullptr;
  const std::optional<JpegInfo> header = jpeg.GetInfo();
  if (!header || header->components != kCmykComponents) return nullptr;
  return FFsInvert::Open(&jpeg, FFS_READ);
}

// Null means that the stream itself is to be read as the data.
Ref<FFs> DecodeNatively(FFs& stream, ImageInfo& info) {
  if (auto* file = Cast<FFsOS>(&stream); file && file->IsOpen()) return OpenImageFile(*file, info);
  if (auto* jpeg = Cast<FFsJpeg>(&stream)) return InvertCmykFile(*jpeg);
  return nullptr;
}

}  // namespace

Ref<FFs> FFSIMAGE_OpenSingleSource(PsiContext& ctx, const PsObject& source) {
  if (source.IsString()) return FFsPsString::NewRepeating(source);
  if (source.IsArray()) return FFsProc::New(ctx, source);
  return &PSFILE_CheckRead(source.AsFile());
}

Ref<FFs> FFSIMAGE_OpenDataSource(PsiContext& ctx, ImageInfo& info, const PsObject& source,
                                 bool multiple) {
  if (multiple) return FFsImageMulti::New(ctx, info, source.AsArray());
  Ref<FFs> stream = FFSIMAGE_OpenSingleSource(ctx, source);
  Ref<FFs> decoder = ctx.device.caps.native_image_files ? DecodeNatively(*stream, info) : nullptr;
  return decoder ? decoder : stream;
}

Ref<FFs> FFsImageMulti::New(PsiContext& ctx, ImageInfo& info, std::span<const PsObject> sources) {
  if (sources.empty() || std::ssize(sources) != info.NComponents) ERR_Raise(PSE::typecheck);
  // The depth of the sources is kept here, because info is changed below to the depth that the
  // filter delivers: 12 bits become 16 where the device takes them, and everything else becomes 8.
  const int bits = info.BitsPerComponent;
  if (info.Width <= 0 || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 12)) {
    ERR_Raise(PSE::rangecheck);
  }
  if (info.Width * sources.size() > kMaxRowSamples) ERR_Raise(PSE::limitcheck);

  std::vector<Ref<FFs>> streams;
  for (const PsObject& source : sources) streams.push_back(FFSIMAGE_OpenSingleSource(ctx, source));
  const bool wide_output = bits > 8 && ctx.device.caps.image_16bit;
  info.BitsPerComponent = wide_output ? 16 : 8;
  return Make<FFsImageMulti>(std::move(streams), info.Width, bits, wide_output);
}

FFsImageMulti::FFsImageMulti(std::vector<Ref<FFs>> sources, size_t width, int source_bits,
                             bool wide_output)
    : FFs(FFS_READ, 0),
      sources_(std::move(sources)),
      width_(width),
      source_bits_(source_bits),
      sample_size_(wide_output ? 2 : 1),
      plane_size_((width * source_bits + 7) / 8),
      planes_(plane_size_ * sources_.size()) {
  AllocateBuffer(width_ * sources_.size() * sample_size_);
  // The same file object given for two components yields the same stream twice, which ReadPlanes
  // must read in turns.
  shares_sources_ = std::ranges::any_of(
      sources_, [&](const Ref<FFs>& source) { return std::ranges::count(sources_, source) > 1; });
}

// Reads a row of each source and answers how many bytes all of them gave. Procedures may share one
// file, so they are called in the order of the components, and only when their bytes are needed.
size_t FFsImageMulti::ReadPlanes() {
  size_t filled = 0;
  while (filled < plane_size_ && !ended_) {
    // A shared file holds the components byte by byte. Taking one byte for each plane in turn
    // keeps them apart; a longer step would give the first plane bytes of the others. Otherwise
    // the step is the shortest run at hand: with 100, 40 and 100 bytes, it is 40.
    size_t step = shares_sources_ ? 1 : plane_size_ - filled;
    for (const Ref<FFs>& source : sources_)
      step = std::min(step, step ? source->Available().size() : 0);
    // Once a source has nothing, the later ones are not asked. The end is final: ended_ stays set,
    // and further calls answer 0.
    ended_ = step == 0;
    for (size_t i = 0; i < sources_.size() && !ended_; ++i) {
      ended_ = sources_[i]->Read({&planes_[i * plane_size_ + filled], step}) < step;
    }
    // A step that a source cuts short is not counted, so all planes hold `filled` valid bytes.
    if (!ended_) filled += step;
  }
  return filled;
}

// Writes `count` samples of one component, a pixel apart.
void FFsImageMulti::Spread(ByteView plane, size_t count, uint8_t* out) const {
  const size_t stride = sources_.size() * sample_size_;
  if (source_bits_ == 8) {
    for (size_t i = 0; i < count; ++i) out[i * stride] = plane[i];
  } else if (source_bits_ < 8) {
    const int maximum = (1 << source_bits_) - 1;
    for (size_t i = 0, bit = 0; i < count; ++i, bit += source_bits_) {
      // Samples are packed from the high bit down: at 4 bits, sample 1 starts at bit 4, and the
      // shift of 0 leaves the low half of byte 0.
      const int sample = plane[bit / 8] >> (8 - source_bits_ - bit % 8) & maximum;
      // The division is exact for 1, 2 and 4 bits: at 2 bits the factor is 85, so 0 to 3 become 0,
      // 85, 170 and 255.
      out[i * stride] = static_cast<uint8_t>(sample * (UINT8_MAX / maximum));
    }
  } else {
    for (size_t i = 0; i < count; ++i) {
      // Two samples share three bytes. Sample 0 is the high 12 bits of bytes 0 and 1, sample 1 the
      // low 12 bits of bytes 1 and 2.
      const int pair = LoadBigEndian<uint16_t>(&plane[i * 3 / 2]);
      const int sample = i % 2 == 0 ? pair >> 4 : pair & 0xFFF;
      out[i * stride] = static_cast<uint8_t>(sample >> 4);
      // The high bits are repeated below the sample to fill 16 bits: 0xABC becomes 0xABCA, and
      // 0xFFF becomes 0xFFFF.
      if (sample_size_ == 2) out[i * stride + 1] = static_cast<uint8_t>(sample << 4 | sample >> 8);
    }
  }
}

int FFsImageMulti::Fill() {
  // Drops the padding at the end of a row, and any incomplete sample of a short one. At 1 bit and
  // width 3, the single byte holds 8 samples, of which 3 count; at 12 bits, 4 bytes give 2.
  const size_t count = std::min(width_, ReadPlanes() * 8 / source_bits_);
  for (size_t i = 0; i < sources_.size(); ++i) {
    Spread({&planes_[i * plane_size_], plane_size_}, count, Buffer + i * sample_size_);
  }
  return Deliver(count * sources_.size() * sample_size_);
}

}  // namespace veltrip
