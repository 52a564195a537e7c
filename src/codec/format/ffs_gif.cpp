/*
 * Decodes the stored images of a file into RGB triples, one image at a time. Open reads the screen
 * header and the global colours. NextImage then leaves the current image, skips extensions and has
 * StartImage build a chain: FFsGifData joins the sub-blocks, an LZW stream makes colour indexes of
 * them, and Fill maps these to colours. Every stage draws on the same source, so an image's
 * sub-blocks must be used up before the next introducer can be found.
 */
#include "codec/format/ffs_gif.h"

#include <algorithm>
#include <utility>

#include "codec/filter/ffs_lzw.h"
#include "runtime/method_tables.h"

namespace veltrip {
namespace {

constexpr int kExtensionIntroducer = 0x21;
constexpr int kImageSeparator = 0x2C;
constexpr int kTrailer = 0x3B;
constexpr uint8_t kHasColorTable = 0x80;
constexpr size_t kRgbSize = 3;

// The low three bits give the size: 0 stands for 2 entries and 7 for 256.
int TableSizeOf(uint8_t flags) { return 2 << (flags & 7); }

int Word(const uint8_t* bytes) { return LoadLittleEndian<uint16_t>(bytes); }

// Joins data sub-blocks, each a count and that many bytes, up to an empty one.
class FFsGifData final : public FFswEOD {
  GCO_CLASS(FFsGifData, FFswEOD);

 public:
  // The buffer holds 255 bytes, the largest count a sub-block can have, so each one fits whole.
  explicit FFsGifData(Ref<FFs> source) : FFswEOD(std::move(source), FFS_READ, UINT8_MAX) {}

 private:
  int Fill() override {
    const int count = EODFlag ? 0 : File->GetC();
    // This covers both the empty sub-block and the end of the source. Once it is set, the source
    // is left alone, as what follows belongs to the next block.
    EODFlag = count <= 0;
    return EODFlag ? EndOfData() : Deliver(File->Read(WholeBuffer().first(count)));
  }
};

Ref<FFsGif> OpenForHost(Ref<FFs> source, int* width, int* height, int* table_size) {
  Ref<FFsGif> reader = FFsGif::Open(std::move(source));
  if (!reader) return nullptr;
  if (width) *width = reader->GetScreen().width;
  if (height) *height = reader->GetScreen().height;
  if (table_size) *table_size = reader->GetTableSize();
  return reader;
}

FFsGif::Next NextImageForHost(FFsGif& reader, int* left, int* top, int* width, int* height) {
  const FFsGif::Next next = reader.NextImage();
  if (next != FFsGif::Next::kImage) return next;
  const GifArea& area = reader.GetImageArea();
  if (left) *left = area.left;
  if (top) *top = area.top;
  if (width) *width = area.width;
  if (height) *height = area.height;
  return next;
}

}  // namespace

FFsGif::FFsGif(Ref<FFs> source) : FFswEOD(std::move(source), FFS_READ) {}

void FFsGif::FillTables(MethodTables& tables) {
  tables.ClassSlots<&OpenForHost>(Super::kSlots.class_slots);
  tables.InstanceSlots<&NextImageForHost>(FFS_INSTANCE_SLOTS);
}

Ref<FFsGif> FFsGif::Open(Ref<FFs> source) {
  enum { kWidthAt = 6, kHeightAt = 8, kFlagsAt = 10, kHeaderSize = 13 };
  std::array<uint8_t, kHeaderSize> header{};
  if (!source || source->Read(header) != header.size() || !AsText(header).starts_with("GIF8")) {
    return nullptr;
  }
  Ref<FFsGif> reader = Make<FFsGif>(source);
  reader->screen_ = {0, 0, Word(&header[kWidthAt]), Word(&header[kHeightAt])};
  reader->table_size_ = TableSizeOf(header[kFlagsAt]);
  return reader->ReadColorTable(header[kFlagsAt], reader->global_colors_) ? reader : nullptr;
}

bool FFsGif::ReadColorTable(uint8_t flags, ColorTable& table) {
  // Without a table of its own an image keeps what the caller put in `table`, which for StartImage
  // is a copy of the global colours.
  if (!(flags & kHasColorTable)) return true;
  const ByteSpan entries = std::span(table).first(TableSizeOf(flags) * kRgbSize);
  return File->Read(entries) == entries.size();
}

FFsGif::Next FFsGif::NextImage() {
  if (!IsOpen()) return Next::kEnd;
  // The rest of the sub-blocks is read past, even if the LZW data ended earlier, to reach the next
  // introducer.
  if (blocks_) blocks_->Skip(SIZE_MAX);
  indexes_ = blocks_ = nullptr;
  // Pixels of the old image may still be buffered and must not appear in the new one.
  DiscardInput();
  int introducer = File->GetC();
  for (; introducer == kExtensionIntroducer; introducer = File->GetC()) {
    File->GetC();  // the label
    Make<FFsGifData>(File)->Skip(SIZE_MAX);
  }
  // Besides marking the end, this clears the flag left by the previous image, so that the stream
  // can be read again.
  EODFlag = introducer != kImageSeparator || !StartImage();
  if (!EODFlag) return Next::kImage;
  // A source that stops without a trailer counts as a normal end; an unknown introducer or a
  // failed StartImage is malformed.
  return introducer == kTrailer || introducer == kEndOfData ? Next::kEnd : Next::kMalformed;
}

bool FFsGif::StartImage() {
  enum { kLeftAt = 0, kTopAt = 2, kWidthAt = 4, kHeightAt = 6, kFlagsAt = 8, kDescriptorSize = 9 };
  std::array<uint8_t, kDescriptorSize> descriptor{};
  if (File->Read(descriptor) != descriptor.size()) return false;
  image_ = {Word(&descriptor[kLeftAt]), Word(&descriptor[kTopAt]), Word(&descriptor[kWidthAt]),
            Word(&descriptor[kHeightAt])};
  colors_ = global_colors_;
  if (!ReadColorTable(descriptor[kFlagsAt], colors_)) return false;

  const int code_size = File->GetC();
  // The first codes are one bit wider than this, so 11 is the largest size within 12 bits. A size
  // of 8 gives 9-bit codes, clear code 256 and end code 257.
  if (code_size < 1 || code_size >= LzwCodes::kMaxBits) return false;
  blocks_ = Make<FFsGifData>(File);
  indexes_ = FFsLzw::OpenCodes(blocks_, FFS_READ,
                               {.min_bits = code_size + 1,
                                .clear_code = 1 << code_size,
                                .eod_code = (1 << code_size) + 1,
                                .lsb_first = true,
                                .early_change = false});
  // Two 16-bit sizes can multiply to 4294836225, more than an int holds.
  pixels_left_ = uint64_t{static_cast<uint32_t>(image_.width)} * image_.height;
  return static_cast<bool>(indexes_);
}

int FFsGif::Fill() {
  if (!indexes_) return EndOfData();
  const ByteView available = indexes_->Available();
  // Each index grows to three bytes, so only a third of the buffer size is taken at once; the rest
  // waits in the LZW stream.
  const size_t count = std::min<size_t>(available.size(), BufferSize / kRgbSize);
  for (size_t i = 0; i < count; ++i) {
    std::copy_n(&colors_[available[i] * kRgbSize], kRgbSize, Buffer + i * kRgbSize);
  }
  if (count > 0) indexes_->Consume(count);
  if (count == 0 && std::exchange(pixels_left_, 0) != 0)
    rt_Warning_Message("GIF: the image ends before its last pixel");
  pixels_left_ -= std::min<uint64_t>(pixels_left_, count);
  EODFlag = count == 0;
  return Deliver(count * kRgbSize);
}

void FFsGif::Close() {
  indexes_ = blocks_ = nullptr;
  FFswEOD::Close();
}

}  // namespace veltrip
