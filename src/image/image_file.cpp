/*
 * Keeps an image in a memory-mapped file: a 32-byte header, then the rows. Create sizes the file
 * and writes the header, and Open reads one back. Both give an ImageFile whose pixels lie in the
 * mapping itself, right behind the header.
 */
#include "image/image_file.h"

#include <algorithm>
#include <utility>

#include "runtime/bytes.h"
#include "stream/ffs_mmap.h"

namespace veltrip {
namespace {

constexpr uint32_t kSignature = 0x2E496D67;
constexpr uint16_t kFormatMark = 16;
constexpr size_t kTagSize = 4;

// Where the header's little-endian fields lie.
enum HeaderOffset : size_t {
  kSignatureAt = 0,
  kTagAt = 4,
  kHeaderSizeAt = 8,
  kFormatMarkAt = 12,
  kComponentsAt = 14,
  kBitsAt = 15,
  kWidthAt = 16,
  kHeightAt = 20,
  kBytesPerRowAt = 24,
  // The last field ends at byte 28; WriteHeader leaves the four bytes from there to the rows as
  // they are.
  kHeaderSize = 32,
};

void WriteHeader(uint8_t* header, const ImageInfo& info, std::string_view tag) {
  StoreLittleEndian<uint32_t>(header + kSignatureAt, kSignature);
  std::ranges::copy(tag.substr(0, kTagSize), header + kTagAt);
  StoreLittleEndian<uint32_t>(header + kHeaderSizeAt, kHeaderSize);
  StoreLittleEndian<uint16_t>(header + kFormatMarkAt, kFormatMark);
  header[kComponentsAt] = static_cast<uint8_t>(info.NComponents);
  header[kBitsAt] = static_cast<uint8_t>(info.BitsPerComponent);
  StoreLittleEndian<int32_t>(header + kWidthAt, info.Width);
  StoreLittleEndian<int32_t>(header + kHeightAt, info.Height);
  StoreLittleEndian<int32_t>(header + kBytesPerRowAt, info.BytesPerRow);
}

ImageInfo ReadHeader(const uint8_t* header) {
  ImageInfo info = MakeImageInfo(LoadLittleEndian<int32_t>(header + kWidthAt),
                                 LoadLittleEndian<int32_t>(header + kHeightAt),
                                 header[kComponentsAt], header[kBitsAt]);
  info.BytesPerRow = LoadLittleEndian<int32_t>(header + kBytesPerRowAt);
  // Keeps a stored row size that is not zero: 100 pixels of 3 bytes saved in rows of 304 stay at
  // 304, not 300.
  info.RowAlign = -1;
  return info;
}

}  // namespace

Ref<ImageFile> ImageFile::Create(const std::string& path, const ImageInfo& info,
                                 std::string_view tag) {
  ImageInfo completed = info;
  // Held in 64 bits because the product with the height can pass the range of int. Rows of 300
  // bytes, 50 of them, ask for a file of 15032.
  const int64_t row_bytes = BytesPerRow(completed);
  Ref<FFsMMap> mapping = FFsMMap::Create(path, row_bytes * info.Height + int64_t{kHeaderSize});
  if (!mapping) return nullptr;
  if (tag.empty()) tag = info.NComponents == 3 ? "RGB " : "CMYK";
  WriteHeader(mapping->View().data(), completed, tag);
  return Make<ImageFile>(completed, mapping, mapping->View().subspan(kHeaderSize));
}

Ref<ImageFile> ImageFile::Open(const std::string& path) {
  const Ref<FFsMMap> mapping = FFsMMap::Open(path);
  // The size comes first, since ReadHeader reads at fixed offsets and subspan needs at least the
  // header.
  if (!mapping || mapping->View().size() < kHeaderSize) return nullptr;
  Ref<ImageFile> image;
  const auto open = [&] {
    image = Make<ImageFile>(ReadHeader(mapping->View().data()), mapping,
                            mapping->View().subspan(kHeaderSize));
  };
  // Illegal header values, or a file too short for its rows, make the constructor raise, which
  // ends here as a null result.
  return rt_seh_filter(open) ? nullptr : image;
}

// The base borrows the rows, so mapping_ holds the mapping for as long as the image lives.
ImageFile::ImageFile(const ImageInfo& info, Ref<FFs> mapping, std::span<uint8_t> rows)
    : ImageBuffer(info, rows), mapping_(std::move(mapping)) {}

}  // namespace veltrip
