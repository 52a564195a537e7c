/*
 * Decodes a whole PNG image in one go and serves the finished pixels as a read stream.
 * FFsPng::Open checks the signature and runs a PngDecoder that lives only as long as the decoding;
 * the buffer it fills then becomes the filter's own. Within the decoder ReadInfo must come before
 * ReadPixels, since it fixes the row size that the buffer is cut to. Errors raised on the way are
 * caught in Open and turn into a null reader.
 */
#include "codec/format/ffs_png.h"

#include <png.h>

#include <array>
#include <utility>
#include <vector>

#include "runtime/method_tables.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr size_t kSignatureSize = 8;

// libpng over a stream whose signature has been read. Its errors are raised as IOError.
class PngDecoder {
 public:
  // png_create_info_struct answers null for a null png_, so the one test of info_ in ReadInfo
  // covers both allocations.
  explicit PngDecoder(FFs& source)
      : png_(png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning, nullptr,
                                      Allocate, Free)),
        info_(png_create_info_struct(png_)),
        source_(source) {}
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;
  ~PngDecoder() { png_destroy_read_struct(&png_, &info_, nullptr); }

  PngInfo ReadInfo() {
    if (!info_) ERR_Raise(Error::OutOfMemory);
    png_set_read_fn(png_, &source_, ReadInput);
    // Open has already taken these eight bytes; libpng would otherwise look for the signature in
    // the bytes after them.
    png_set_sig_bytes(png_, kSignatureSize);
    png_read_info(png_, info_);
    // Transformations count only between png_read_info and png_read_update_info. After the update
    // the channels and row size describe the output: a palette file reports 3 channels, not 1.
    png_set_expand(png_);
    png_set_strip_16(png_);
    png_set_gray_to_rgb(png_);
    SetBackground();
    SetGamma();
    png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    return {static_cast<int>(png_get_image_width(png_, info_)),
            static_cast<int>(png_get_image_height(png_, info_)), png_get_channels(png_, info_)};
  }

  Buffer<uint8_t> ReadPixels(size_t height) {
    const size_t row_size = png_get_rowbytes(png_, info_);
    // Checked before anything is allocated. 1000 pixels of 3 bytes over 500 rows come to 1,500,000
    // bytes.
    if (CheckedMul(row_size, height) > kReadAllLimit) ERR_Raise(Error::LimitCheck);
    Buffer<uint8_t> pixels(row_size * height);
    std::vector<png_bytep> rows(height);
    for (size_t y = 0; y < height; ++y) rows[y] = pixels.data() + y * row_size;
    png_read_image(png_, rows.data());
    // Reads on to the end chunk, so a source that breaks off after the pixels still fails as a
    // whole.
    png_read_end(png_, nullptr);
    return pixels;
  }

 private:
  static void OnError(png_structp, png_const_charp text) { ERR_RaiseMsg(Error::IOError, text); }
  static void OnWarning(png_structp, png_const_charp text) { rt_Warning_Message(text); }
  static png_voidp Allocate(png_structp, png_alloc_size_t size) { return TryAllocate(size); }
  static void Free(png_structp, png_voidp block) { rt_free(block); }
  static void ReadInput(png_structp png, png_bytep data, size_t size) {
    FFs& source = *static_cast<FFs*>(png_get_io_ptr(png));
    if (source.Read({data, size}) != size) png_error(png, "Read Error");
  }

  // The file's colour is in the file's own form, such as a palette index, so the flag 1 has it
  // expanded like the pixels. White is given as already expanded, hence 0.
  void SetBackground() {
    png_color_16p own = nullptr;
    if (png_get_bKGD(png_, info_, &own)) {
      png_set_background(png_, own, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    } else {
      const png_color_16 white = {0, UINT8_MAX, UINT8_MAX, UINT8_MAX, UINT8_MAX};
      png_set_background(png_, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    }
  }

  void SetGamma() {
    constexpr double kScreenGamma = 2.2;
    double file_gamma = 0.45455;
    // The default, about 1/2.2, stays for sRGB files and for those without a gamma; 2.2 * 0.45455
    // is about 1, which leaves samples as they are.
    if (!png_get_valid(png_, info_, PNG_INFO_sRGB)) png_get_gAMA(png_, info_, &file_gamma);
    png_set_gamma(png_, kScreenGamma, file_gamma);
  }

  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  FFs& source_;
};

Ref<FFsPng> OpenForHost(Ref<FFs> source, int* width, int* height, int* components) {
  Ref<FFsPng> reader = FFsPng::Open(std::move(source));
  if (!reader) return nullptr;
  if (width) *width = reader->GetInfo().width;
  if (height) *height = reader->GetInfo().height;
  if (components) *components = reader->GetInfo().components;
  return reader;
}

Ref<FFsPng> NoWriter() { return nullptr; }

}  // namespace

FFsPng::FFsPng(Ref<FFs> source, const PngInfo& info, veltrip::Buffer<uint8_t> pixels)
    : FFsFilter(std::move(source), FFS_READ, 0), info_(info) {
  // Taken first, because TakeData gives the storage away.
  const size_t size = pixels.size();
  UseBuffer({pixels.TakeData(), size}, true);
  Deliver(size);
}

void FFsPng::FillTables(MethodTables& tables) {
  tables.ClassSlots<&OpenForHost, &NoWriter>(Super::kSlots.class_slots);
}

Ref<FFsPng> FFsPng::Open(Ref<FFs> source) {
  Ref<FFsPng> reader;
  const auto decode = [&] {
    // Starts as zeros, so a source shorter than eight bytes cannot match the signature.
    std::array<uint8_t, kSignatureSize> signature{};
    source->Read(signature);
    if (png_sig_cmp(signature.data(), 0, signature.size()) != 0) return;
    PngDecoder decoder(*source);
    const PngInfo info = decoder.ReadInfo();
    // `source` is not moved here, since `decoder` refers to it until the scope ends.
    reader = Make<FFsPng>(source, info, decoder.ReadPixels(info.height));
  };
  return !source || rt_seh_filter(decode) ? nullptr : reader;
}

}  // namespace veltrip
