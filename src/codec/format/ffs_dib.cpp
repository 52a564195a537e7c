/*
 * Handles the headers of a bitmap file around an unchanged flow of pixel rows. OpenWriter checks
 * the sizes and puts 54 header bytes into the target before it makes the stream. OpenReader parses
 * the same layout, loads the colour table and moves the source to the first row, in that order,
 * since the source is only read forwards. After that Fill and FlushBuffer just pass bytes on,
 * while Fill counts them against the size that the headers announce.
 */
#include "codec/format/ffs_dib.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "runtime/method_tables.h"
#include "runtime/numeric.h"

namespace veltrip {
namespace {

constexpr uint16_t kSignature = 0x4D42;  // "BM"
// Longer info headers are accepted when reading, because the fields used here all lie within the
// first 40 bytes.
constexpr uint32_t kInfoHeaderSize = 40;
constexpr size_t kRowAlignment = 4;

// Where the little-endian fields of the two headers lie.
enum HeaderOffset : uint32_t {
  kSignatureAt = 0,
  kFileSizeAt = 2,
  kPixelOffsetAt = 10,
  kInfoHeaderAt = 14,
  kWidthAt = 18,
  kHeightAt = 22,
  kPlanesAt = 26,
  kBitsPerPixelAt = 28,
  kCompressionAt = 30,
  kImageSizeAt = 34,
  kColorsUsedAt = 46,
  kHeadersSize = 54,
};

using Headers = std::array<uint8_t, kHeadersSize>;

struct DibPixelFormat {
  uint16_t bits_per_pixel = 0;
  int components = 0;
  int bits_per_component = 0;
};

// ParseHeaders looks the depth up here and rejects any that is not listed. Pixels of 16 bits count
// as three components of 5 bits, which leaves one bit unused.
constexpr DibPixelFormat kPixelFormats[] = {{1, 1, 1},  {4, 1, 4},  {8, 1, 8},
                                            {16, 3, 5}, {24, 3, 8}, {32, 4, 8}};

Headers MakeHeaders(const DibInfo& info) {
  // One byte per component is assumed, which OpenWriter enforces. A row of 5 pixels with 3
  // components takes 15 bytes and is padded to 16.
  const size_t row_size =
      DivideRoundingUp(CheckedMul(info.width, info.components), kRowAlignment) * kRowAlignment;
  const auto image_size = CheckedMul<uint32_t>(row_size, info.height);
  // Fields not set below stay zero; for the compression field that means plain rows, the one value
  // ParseHeaders accepts.
  Headers headers{};
  StoreLittleEndian<uint16_t>(&headers[kSignatureAt], kSignature);
  StoreLittleEndian<uint32_t>(&headers[kFileSizeAt],
                              CheckedAdd<uint32_t>(image_size, headers.size()));
  StoreLittleEndian<uint32_t>(&headers[kPixelOffsetAt], kHeadersSize);
  StoreLittleEndian<uint32_t>(&headers[kInfoHeaderAt], kInfoHeaderSize);
  StoreLittleEndian<int32_t>(&headers[kWidthAt], info.width);
  // A negative height marks the top row as the first one.
  StoreLittleEndian<int32_t>(&headers[kHeightAt], -info.height);
  StoreLittleEndian<uint16_t>(&headers[kPlanesAt], 1);
  StoreLittleEndian<uint16_t>(&headers[kBitsPerPixelAt], info.components * info.bits_per_component);
  StoreLittleEndian<uint32_t>(&headers[kImageSizeAt], image_size);
  return headers;
}

std::optional<DibInfo> ParseHeaders(const Headers& headers) {
  const auto width = LoadLittleEndian<int32_t>(&headers[kWidthAt]);
  const auto height = LoadLittleEndian<int32_t>(&headers[kHeightAt]);
  const auto* format =
      std::ranges::find(kPixelFormats, LoadLittleEndian<uint16_t>(&headers[kBitsPerPixelAt]),
                        &DibPixelFormat::bits_per_pixel);
  // The format is checked before it is dereferenced. The width limit keeps width times components
  // within an int, and INT32_MIN is refused because it has no positive counterpart for std::abs.
  if (LoadLittleEndian<uint16_t>(&headers[kSignatureAt]) != kSignature ||
      LoadLittleEndian<uint32_t>(&headers[kInfoHeaderAt]) < kInfoHeaderSize ||
      LoadLittleEndian<uint32_t>(&headers[kCompressionAt]) != 0 ||
      format == std::end(kPixelFormats) || width <= 0 || width > INT32_MAX / format->components ||
      height == 0 || height == INT32_MIN) {
    return std::nullopt;
  }
  return DibInfo{width, std::abs(height), format->components, format->bits_per_component,
                 height < 0};
}

// A file may hold fewer colours than its depth allows. `room` is the space before its pixels.
size_t CountColors(const Headers& headers, const DibInfo& info, std::optional<size_t> room) {
  if (info.components != 1) return 0;
  // A depth of 4 bits allows 16 colours; a header that says 10 lowers this to 10, and 32 bytes of
  // room lower it to 8. The result stays within the 256 entries of the table.
  size_t count = size_t{1} << info.bits_per_component;
  const size_t used = LoadLittleEndian<uint32_t>(&headers[kColorsUsedAt]);
  if (used != 0) count = std::min(count, used);
  return room ? std::min(count, *room / sizeof(FFsDIB::ColorTable::value_type)) : count;
}

Ref<FFsDIB> OpenReaderForHost(Ref<FFs> source, int* width, int* height, int* components,
                              int* bits_per_component, int* /*reserved*/, int* top_down) {
  Ref<FFsDIB> reader = FFsDIB::OpenReader(std::move(source));
  if (!reader) return nullptr;
  const DibInfo& info = reader->GetInfo();
  if (width) *width = info.width;
  if (height) *height = info.height;
  if (components) *components = info.components;
  if (bits_per_component) *bits_per_component = info.bits_per_component;
  if (top_down) *top_down = info.top_down;
  return reader;
}

}  // namespace

FFsDIB::FFsDIB(Ref<FFs> file, StreamMode mode, const DibInfo& info)
    : FFsFilter(std::move(file), mode), info_(info) {}

void FFsDIB::FillTables(MethodTables& tables) {
  tables.ClassSlots<&OpenWriter, &OpenReaderForHost>(Super::kSlots.class_slots);
}

Ref<FFsDIB> FFsDIB::OpenWriter(Ref<FFs> target, int width, int height, int components,
                               int bits_per_component) {
  if (!target) return nullptr;
  if ((components != 3 && components != 4) || bits_per_component != 8 || width <= 0 ||
      height <= 0) {
    ERR_Raise(Error::RangeCheck);
  }
  const DibInfo info = {width, height, components, bits_per_component, true};
  target->Write(MakeHeaders(info));
  return Make<FFsDIB>(std::move(target), FFS_WRITE, info);
}

Ref<FFsDIB> FFsDIB::OpenReader(Ref<FFs> source) {
  Headers headers{};
  if (!source || source->Read(headers) != headers.size()) return nullptr;
  const std::optional<DibInfo> info = ParseHeaders(headers);
  if (!info) return nullptr;
  // ParseHeaders guarantees an info header of at least 40 bytes, so the smallest offset is 14 + 40
  // = 54 and nothing is skipped. A header of 124 bytes skips 84.
  const size_t table_offset =
      size_t{kInfoHeaderAt} + LoadLittleEndian<uint32_t>(&headers[kInfoHeaderAt]);
  source->Skip(table_offset - headers.size());

  const size_t pixel_offset = LoadLittleEndian<uint32_t>(&headers[kPixelOffsetAt]);
  std::optional<size_t> room;
  // When the pixel offset points before the table, room stays empty: the table then gets its full
  // count, and the rows are taken to follow it directly.
  if (pixel_offset >= table_offset) room = pixel_offset - table_offset;
  Ref<FFsDIB> reader = Make<FFsDIB>(source, FFS_READ, *info);
  // The row is measured in 64-bit arithmetic and rounded up to 32-bit groups: 5 pixels of 24 bits
  // are 120 bits, hence 4 groups or 16 bytes.
  const uint64_t bits_per_row =
      uint64_t{LoadLittleEndian<uint16_t>(&headers[kBitsPerPixelAt])} * info->width;
  constexpr uint64_t kRowAlignmentBits = kRowAlignment * 8;
  reader->pixels_left_ =
      DivideRoundingUp(bits_per_row, kRowAlignmentBits) * kRowAlignment * info->height;
  const auto table = std::span(reader->colors_).first(CountColors(headers, *info, room));
  for (auto& entry : table) {
    if (source->Read(entry) != entry.size()) return nullptr;
  }
  // CountColors kept the table within the room, so this difference cannot wrap; it is the gap
  // between the table and the pixels.
  if (room) source->Skip(*room - table.size_bytes());
  return reader;
}

int FFsDIB::Fill() {
  const size_t count = File->Read(WholeBuffer());
  // Setting the count to zero here is what keeps the warning from being repeated by later calls.
  if (count == 0 && IsRead() && std::exchange(pixels_left_, 0) != 0)
    rt_Warning_Message("DIB: the file ends before its last row");
  // Bytes after the last row are delivered too, so the subtraction stops at zero.
  pixels_left_ -= std::min<uint64_t>(pixels_left_, count);
  return Deliver(count);
}

}  // namespace veltrip
