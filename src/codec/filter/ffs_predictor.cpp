/*
 * Undoes PNG and TIFF prediction in reading, and in writing produces PNG rows with Paeth
 * prediction. FFS_OpenPredictor picks the class, which pulls from the file beneath and delivers
 * whole rows. A PNG row depends on the one above, so row_ and above_ carry that from one Fill or
 * FlushBuffer to the next; TIFF rows stand alone. Short PNG rows are read through FillBatch, the
 * others singly.
 */
#include "codec/filter/ffs_predictor.h"

#include <bit>
#include <cstdlib>

namespace veltrip {
namespace {

constexpr int kTiffPredictor = 2;
constexpr int kFirstPngPredictor = 10;
constexpr double kMaxRowBits = 8.0 * (16 << 20);
// Rows shorter than this are decoded many at a time, as those of cross-reference streams are.
constexpr size_t kBatchBytes = 4096;

enum PngFilterType : uint8_t { kNone, kSub, kUp, kAverage, kPaeth };

// The predictions, from the bytes to the left, above, and above left.
constexpr int PredictLeft(int left, int /*above*/, int /*corner*/) { return left; }
constexpr int PredictAverage(int left, int above, int /*corner*/) { return (left + above) / 2; }
// The estimate left + above - corner is cancelled out of the three distances. With left 10, above
// 20 and corner 12 they are 8, 2 and 6, so 20 is returned. Ties go to left, then above, and both
// directions must agree on that.
inline int PredictPaeth(int left, int above, int corner) {
  const int from_left = std::abs(above - corner);
  const int from_above = std::abs(left - corner);
  const int from_corner = std::abs(left + above - 2 * corner);
  const int other = from_above <= from_corner ? above : corner;
  return from_left <= std::min(from_above, from_corner) ? left : other;
}

// For the usual pixel sizes the left neighbours stay in registers.
template <auto kPredict, size_t kPixelBytes>
void RestoreFixed(ByteSpan row, const uint8_t* above) {
  std::array<uint8_t, kPixelBytes> left = {};
  for (size_t start = kPixelBytes; start < row.size(); start += kPixelBytes) {
#pragma GCC unroll 4
    for (size_t k = 0; k < kPixelBytes; ++k) {
      const size_t i = start + k;
      left[k] = row[i] += kPredict(left[k], above[i], above[i - kPixelBytes]);
    }
  }
}

// Both rows start with one pixel of zeros.
template <auto kPredict>
void Restore(ByteSpan row, const uint8_t* above, size_t pixel_bytes) {
  // RestoreFixed steps by whole pixels and would write past a row that ends inside one, so such a
  // row, say 11 bytes with 3-byte pixels, takes the byte loop.
  switch (row.size() % pixel_bytes == 0 ? pixel_bytes : 0) {
    case 1:
      return RestoreFixed<kPredict, 1>(row, above);
    case 3:
      return RestoreFixed<kPredict, 3>(row, above);
    case 4:
      return RestoreFixed<kPredict, 4>(row, above);
    default:
      for (size_t i = pixel_bytes; i < row.size(); ++i) {
        row[i] += kPredict(row[i - pixel_bytes], above[i], above[i - pixel_bytes]);
      }
  }
}

void RestoreRow(int type, ByteSpan row, const uint8_t* above, size_t pixel_bytes) {
  switch (type) {
    case kNone:
      return;
    case kSub:
      return Restore<PredictLeft>(row, above, pixel_bytes);
    case kUp:
      for (size_t i = 0; i < row.size(); ++i) row[i] += above[i];
      return;
    case kAverage:
      return Restore<PredictAverage>(row, above, pixel_bytes);
    case kPaeth:
      return Restore<PredictPaeth>(row, above, pixel_bytes);
    default:
      ERR_Raise(FFsError::DataError);
  }
}

// False when the source has nothing left.
bool ReadPaddedRow(FFs& source, ByteSpan row) {
  const size_t count = source.Read(row);
  if (count > 0) std::ranges::fill(row.subspan(count), 0);
  return count > 0;
}

void AddWords(ByteSpan row, size_t colors) {
  for (size_t i = 2 * colors; i < row.size(); i += 2) {
    const int left = LoadBigEndian<uint16_t>(&row[i - 2 * colors]);
    StoreBigEndian<uint16_t>(&row[i],
                             static_cast<uint16_t>(LoadBigEndian<uint16_t>(&row[i]) + left));
  }
}

// Samples of 1, 2 or 4 bits never straddle a byte, which the shift relies on. The XOR changes one
// sample and leaves its neighbours alone: in 4-bit gray, 0x35 holds 5 after 3, the sum is 8, and
// 0x35 ^ 0x0D gives 0x38.
void AddPackedSamples(ByteSpan row, const PredictorLayout& layout) {
  const size_t bits = layout.bits_per_component;
  const size_t pixel_bits = bits * layout.colors;
  const int mask = (1 << bits) - 1;
  const auto shift = [bits](size_t bit) { return 8 - bits - bit % 8; };
  const auto sample = [&](size_t bit) { return row[bit / 8] >> shift(bit) & mask; };
  for (size_t bit = pixel_bits; bit < pixel_bits * layout.columns; bit += bits) {
    const int stored = sample(bit);
    const int restored = (stored + sample(bit - pixel_bits)) & mask;
    row[bit / 8] ^= (stored ^ restored) << shift(bit);
  }
}

// What one Fill delivers: a row, or in reading as many short rows as fit the batch.
size_t BufferBytes(size_t row_bytes, StreamMode mode) {
  // Rows of 5 bytes make a batch of 819, or 4095 bytes. The longest row that qualifies has 2047
  // bytes, so a batch holds at least two rows, and a buffer of just one row means no batching.
  return mode == FFS_READ && row_bytes < kBatchBytes / 2 ? kBatchBytes / row_bytes * row_bytes
                                                         : row_bytes;
}

}  // namespace

size_t PredictorLayout::RowBytes() const {
  // Multiplying as double avoids int overflow. Refusing zero here also protects BufferBytes, which
  // divides by the row size.
  if (columns <= 0 || colors <= 0 || bits_per_component <= 0 ||
      static_cast<double>(columns) * colors * bits_per_component > kMaxRowBits) {
    ERR_Raise(Error::RangeCheck);
  }
  return PackedRowBytes(columns, colors, bits_per_component);
}

Ref<FFs> FFS_OpenPredictor(Ref<FFs> file, int predictor, const PredictorLayout& layout,
                           StreamMode mode) {
  if (predictor < kTiffPredictor) return file;
  if (predictor == kTiffPredictor) return FFsTiffP2::Open(std::move(file), layout, mode);
  if (predictor < kFirstPngPredictor) return nullptr;
  return FFsPngPre::Open(std::move(file), layout, mode);
}

// An empty encoded_ tells Fill to work row by row. For a batch it has room for a filter type with
// each row: 819 rows of 5 bytes need 4914.
FFsPngPre::FFsPngPre(Ref<FFs> file, const PredictorLayout& layout, StreamMode mode)
    : FFswEOD(std::move(file), mode, BufferBytes(layout.RowBytes(), mode)),
      pixel_bytes_(PackedRowBytes(1, layout.colors, layout.bits_per_component)),
      row_bytes_(layout.RowBytes()),
      row_(pixel_bytes_ + row_bytes_),
      above_(row_.size()),
      encoded_(BufferSize == row_bytes_ ? 0 : BufferSize / row_bytes_ * (row_bytes_ + 1)) {}

Ref<FFsPngPre> FFsPngPre::Open(Ref<FFs> file, const PredictorLayout& layout, StreamMode mode) {
  return Make<FFsPngPre>(std::move(file), layout, mode);
}

int FFsPngPre::Fill() {
  // Reports the bad row that ended the previous batch, now that the rows before it have been
  // delivered.
  if (std::exchange(bad_row_next_, false)) ERR_Raise(FFsError::DataError);
  if (encoded_.empty()) {
    row_.swap(above_);
    const ByteSpan samples = ByteSpan(row_).subspan(pixel_bytes_);
    const int type = File->GetC();
    if (!ReadPaddedRow(*File, samples)) return EndOfData();
    RestoreRow(type, row_, above_.data(), pixel_bytes_);
    return Deliver(samples);
  }
  return FillBatch();
}

// Only the last row may be cut short, and a filter type alone is no row. The rows before one of
// an unknown filter type are delivered first.
int FFsPngPre::FillBatch() {
  const size_t stride = row_bytes_ + 1;
  const size_t read = File->Read(encoded_);
  const uint8_t* previous = &row_[pixel_bytes_];  // the row restored last
  size_t count = 0;
  // With 5-byte rows and 16 bytes read, rows start at 0, 6 and 12, the last with 3 bytes present;
  // with 13 read, the third has only its type and is left out.
  for (size_t at = 0; at + 1 < read; at += stride, count += row_bytes_) {
    const uint8_t type = encoded_[at];
    if (type > kPaeth && count > 0) {
      bad_row_next_ = true;
      break;
    }
    const uint8_t* samples = &encoded_[at + 1];
    const size_t present = std::min(row_bytes_, read - at - 1);
    uint8_t* out = Buffer + count;
    // Rows that need no left neighbour are restored where they are delivered.
    if (type == kUp) {
      for (size_t i = 0; i < present; ++i) out[i] = static_cast<uint8_t>(samples[i] + previous[i]);
      std::copy(previous + present, previous + row_bytes_, out + present);
    } else if (type == kNone) {
      std::copy_n(samples, present, out);
      std::fill(out + present, out + row_bytes_, 0);
    } else {
      // This copy comes before row_ is refilled, because for the first row of a batch previous
      // points into row_ itself.
      std::copy_n(previous, row_bytes_, &above_[pixel_bytes_]);
      const ByteSpan row = ByteSpan(row_).subspan(pixel_bytes_);
      std::copy_n(samples, present, row.begin());
      std::fill(row.begin() + static_cast<ptrdiff_t>(present), row.end(), 0);
      RestoreRow(type, row_, above_.data(), pixel_bytes_);
      std::ranges::copy(row, out);
    }
    previous = out;
  }
  // The next batch goes on from the last row.
  std::copy_n(previous, row_bytes_, &row_[pixel_bytes_]);
  return Deliver(count);
}

// In writing, a full buffer is exactly one row. Its samples stay unencoded in row_, as the next
// row is predicted from them. Differences wrap modulo 256: 5 under a prediction of 250 is written
// as 11, and 250 + 11 restores 5.
void FFsPngPre::FlushBuffer() {
  if (WritePtr < WriteLimit) return;
  row_.swap(above_);
  std::ranges::copy(TakePending(), &row_[pixel_bytes_]);
  File->PutC(kPaeth);
  for (size_t i = pixel_bytes_; i < row_.size(); ++i) {
    const int prediction =
        PredictPaeth(row_[i - pixel_bytes_], above_[i], above_[i - pixel_bytes_]);
    File->PutC(static_cast<uint8_t>(row_[i] - prediction));
  }
}

void FFsPngPre::WriteTrailer() {
  if (WritePtr == Buffer) return;
  // Completes the last row with zeros and moves WritePtr to the limit, without which FlushBuffer
  // would return with the row unwritten.
  std::fill(std::exchange(WritePtr, WriteLimit), WriteLimit, 0);
  FlushBuffer();
}

FFsTiffP2::FFsTiffP2(Ref<FFs> file, const PredictorLayout& layout)
    : FFswEOD(std::move(file), FFS_READ, layout.RowBytes()), layout_(layout) {}

Ref<FFsTiffP2> FFsTiffP2::Open(Ref<FFs> file, const PredictorLayout& layout, StreamMode mode) {
  // As unsigned, a negative depth turns huge and fails the limit; the single-bit test refuses 0
  // and depths such as 3 or 12.
  const auto bits = static_cast<unsigned>(layout.bits_per_component);
  return mode == FFS_READ && bits <= 16 && std::has_single_bit(bits)
             ? Make<FFsTiffP2>(std::move(file), layout)
             : nullptr;
}

int FFsTiffP2::Fill() {
  const ByteSpan row = WholeBuffer();
  if (!ReadPaddedRow(*File, row)) return EndOfData();
  const size_t colors = layout_.colors;
  if (layout_.bits_per_component == 8) {
    // Going left to right, each sum uses a neighbour already restored: with 3 colours, 10 20 30 1
    // 2 255 becomes 10 20 30 11 22 29.
    for (size_t i = colors; i < row.size(); ++i) row[i] += row[i - colors];
  } else if (layout_.bits_per_component == 16) {
    AddWords(row, colors);
  } else {
    AddPackedSamples(row, layout_);
  }
  return Deliver(row);
}

}  // namespace veltrip
