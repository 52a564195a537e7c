#include "jbig2/jb2_bitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "runtime/bytes.h"

namespace veltrip {
namespace {

// The bits of a row's last byte that lie before column `end`.
uint8_t BitsBefore(int64_t end) { return static_cast<uint8_t>(0xFF00 >> ((end + 7) % 8 + 1)); }

// Combines columns x0..x1 of a row with a source row whose first pixel lies at column `origin`.
template <typename Combine>
void ComposeRow(uint8_t* row, int x0, int x1, ByteView source, int origin, Combine combine) {
  const int first = x0 / 8, last = (x1 - 1) / 8;
  const int shift = 8 - (-origin & 7);
  int index = (first * 8 - origin) >> 3;
  const auto next_byte = [&] {
    const auto at = static_cast<size_t>(index++);
    return at < source.size() ? source[at] : uint8_t{0};
  };
  uint32_t window = next_byte();
  // A byte is stored only where it changes, so that white which stays white leaves memory that
  // was never touched untouched still.
  const auto put = [&](int at, uint32_t mask) {
    window = window << 8 | next_byte();
    const auto combined =
        static_cast<uint8_t>(row[at] ^ ((row[at] ^ combine(row[at], window >> shift)) & mask));
    if (combined != row[at]) row[at] = combined;
  };
  const uint32_t head = 0xFF >> (x0 % 8);
  if (first == last) return put(first, head & BitsBefore(x1));
  put(first, head);
  for (int at = first + 1; at < last; ++at) put(at, 0xFF);
  put(last, BitsBefore(x1));
}

}  // namespace

// With room for a word read past the end of the widest row.
const uint8_t Jb2Bitmap::kWhiteRow[Jb2Size::kMaxSide / CHAR_BIT + sizeof(uint64_t)] = {};

Jb2Size::Jb2Size(int64_t width, int64_t height) {
  if (width < 0 || width > kMaxSide || height < 0 || height > kMaxSide) Jb2_RaiseRangeError();
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  Jb2_CheckAllocation(height_, stride());
}

Jb2Bitmap::Jb2Bitmap(Jb2Size size, Jb2Budget& budget, bool black) : Jb2Size(size.width(), 0) {
  GrowTo(size.height(), black, budget);
}

// The rows are held in zeroed memory, which costs nothing until it is written: a large bitmap of
// which damaged data decodes a few rows holds no more than those. Rows beyond the height stay 0,
// so that growing into them needs no clearing.
void Jb2Bitmap::GrowTo(int64_t new_height, bool black, Jb2Budget& budget) {
  const int old_height = height();
  const Jb2Size size(width(), std::max<int64_t>(new_height, old_height));
  budget.Spend(width(), size.height() - old_height);
  const size_t needed = size.height() * stride();
  if (needed > data_.size()) {
    const size_t most = kJb2MaxAllocation / std::max<size_t>(stride(), 1) * stride();
    veltrip::Buffer<uint8_t> grown(std::clamp(data_.size() + data_.size() / 2, needed, most));
    std::copy_n(data_.data(), old_height * stride(), grown.data());
    data_ = std::move(grown);
  }
  Jb2Size::operator=(size);
  held_rows_ = height();
  Jb2RowTally tally;  // filling a large bitmap takes long enough for the page's watch to hear of it
  for (int y = old_height; black && width() > 0 && y < height(); ++y) {
    std::memset(Row(y), 0xFF, stride());
    ClearPadding(y);
    tally.Count(width());
  }
  tally.Flush();
}

size_t Jb2Bitmap::DropWhiteEdges() {
  const auto is_white = [&](int y) {
    const uint8_t* row = Row(y);
    return std::all_of(row, row + stride(), [](uint8_t byte) { return byte == 0; });
  };
  int last = held_rows_;
  while (last > 0 && is_white(last - 1)) --last;
  int first = 0;
  while (first < last && is_white(first)) ++first;
  if (first != 0 || last != held_rows_) {
    veltrip::Buffer<uint8_t> held;
    if (first < last) {
      held = veltrip::Buffer<uint8_t>::Uninitialized((last - first) * stride());
      std::copy_n(Row(first), held.size(), held.data());
    }
    data_ = std::move(held);
    first_held_row_ = first;
    held_rows_ = last - first;
  }
  return data_.size();
}

void Jb2Bitmap::ClearPadding(int y) {
  if (width() > 0) Row(y)[stride() - 1] &= BitsBefore(width());
}

void Jb2Bitmap::Compose(const Jb2Bitmap& source, int64_t x, int64_t y, Jb2Operator op,
                        Jb2Budget& budget, bool inverse) {
  const auto x0 = static_cast<int>(std::clamp<int64_t>(x, 0, width()));
  const auto x1 = static_cast<int>(std::clamp<int64_t>(x + source.width(), 0, width()));
  const auto y0 = static_cast<int>(std::clamp<int64_t>(y, 0, height()));
  const auto y1 = static_cast<int>(std::clamp<int64_t>(y + source.height(), 0, height()));
  budget.Spend(x1 - x0, y1 - y0);
  if (x0 == x1) return;
  const auto compose = [&](auto combine) {
    Jb2RowTally tally;
    for (int row = y0; row < y1; ++row) {
      ComposeRow(Row(row), x0, x1, {source.Row(static_cast<int>(row - y)), source.stride()},
                 static_cast<int>(x), combine);
      tally.Count(x1 - x0);
    }
    tally.Flush();
  };
  // Into the inverse, each operator is its dual: XOR and XNOR are their own.
  switch (op) {
    case Jb2Operator::kOr:
      if (inverse) return compose([](uint32_t old, uint32_t added) { return old & ~added; });
      return compose([](uint32_t old, uint32_t added) { return old | added; });
    case Jb2Operator::kAnd:
      if (inverse) return compose([](uint32_t old, uint32_t added) { return old | ~added; });
      return compose([](uint32_t old, uint32_t added) { return old & added; });
    case Jb2Operator::kXor:
      return compose([](uint32_t old, uint32_t added) { return old ^ added; });
    case Jb2Operator::kXnor:
      return compose([](uint32_t old, uint32_t added) { return ~(old ^ added); });
    case Jb2Operator::kReplace:
      if (inverse) return compose([](uint32_t, uint32_t added) { return ~added; });
      return compose([](uint32_t, uint32_t added) { return added; });
  }
}

Jb2Bitmap Jb2Bitmap::Extract(int64_t x, int64_t y, Jb2Size size, Jb2Budget& budget,
                             bool inverse) const {
  Jb2Bitmap part(size, budget);
  part.Compose(*this, -x, -y, inverse ? Jb2Operator::kXnor : Jb2Operator::kOr, budget);
  return part;
}

}  // namespace veltrip
