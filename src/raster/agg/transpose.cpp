#include "raster/agg/transpose.h"

#include <algorithm>
#include <cstring>

#include "image/image_buffer.h"
#include "raster/agg/image_sampler.h"

namespace veltrip {
namespace {

// So many rows are turned at a time that each row of the result gets whole cache lines.
constexpr int kBatchBits = 512;
constexpr int kLeastBatch = 32;

// A square of 8 by 8 bits, a row to a byte with the first row on top: exchanges ever larger blocks.
uint64_t TransposeSquare(uint64_t bits) {
  const auto exchange = [&bits](int distance, uint64_t mask) {
    const uint64_t differing = (bits ^ (bits >> distance)) & mask;
    bits ^= differing ^ (differing << distance);
  };
  exchange(7, 0x00AA00AA00AA00AA);
  exchange(14, 0x0000CCCC0000CCCC);
  exchange(28, 0x00000000F0F0F0F0);
  return bits;
}

// `batch` holds `count` rows, and room to make that a multiple of eight.
void TransposeBits(const uint8_t* batch, size_t row_size, int count, int first, ImageBuffer& out) {
  const size_t stride = out.Stride();
  for (int x = 0; x < out.Height(); x += 8) {
    const int columns = std::min(8, out.Height() - x);
    uint8_t* target = out.Row(x) + first / 8;
    for (int y = 0; y < count; y += 8, ++target) {
      uint64_t square = 0;
      for (int i = 0; i < 8; ++i) square = square << 8 | batch[(y + i) * row_size + x / 8];
      square = TransposeSquare(square);
      for (int i = 0; i < columns; ++i)
        target[i * stride] = static_cast<uint8_t>(square >> (56 - 8 * i));
    }
  }
}

void TransposePixels(const uint8_t* batch, size_t row_size, int count, int first,
                     ImageBuffer& out) {
  const size_t bytes = out.BitsPerPixel() / 8;
  std::array<size_t, kBatchBits / 8> row_starts{};
  for (int y = 0; y < count; ++y) row_starts[y] = y * (row_size / bytes);
  for (int x = 0; x < out.Height(); ++x) {
    GatherPixels<size_t>(batch + x * bytes, std::span(row_starts).first(count), bytes,
                         out.Row(x) + first * bytes);
  }
}

}  // namespace

Ref<ImageSource> TransposeImage(ImageSource& rows, uint8_t padding) {
  ImageInfo info =
      MakeImageInfo(rows.Height(), rows.Width(), rows.NComponents(), rows.BitsPerComponent());
  info.BytesPerRow = CheckedCast<int32_t>(PackedRowSize(info) + ImageRows::kSlack);
  info.RowAlign = -1;
  const Ref<ImageBuffer> out = ImageBuffer::New(info);

  const int batch_rows = std::max(kLeastBatch, kBatchBits / rows.BitsPerPixel());
  const size_t row_size = rows.RowSize();
  Buffer<uint8_t> batch(CheckedMul(row_size, std::min(batch_rows, rows.Height() + 7)) +
                        ImageRows::kSlack);
  bool exhausted = false;
  for (int first = 0; first < rows.Height(); first += batch_rows) {
    const int count = std::min(batch_rows, rows.Height() - first);
    const int read = exhausted ? 0 : rows.ReadRows(batch.data(), count);
    exhausted = read < count;
    std::memset(batch.data() + read * row_size, padding, (count - read) * row_size);
    (rows.BitsPerPixel() == 1 ? TransposeBits : TransposePixels)(batch.data(), row_size, count,
                                                                 first, *out);
  }
  return ImageBufferSource::New(*out);
}

}  // namespace veltrip
