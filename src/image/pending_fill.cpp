#include "image/pending_fill.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/processor.h"

namespace veltrip {
namespace {

using Stretch = PendingFill::Stretch;
static_assert(sizeof(Stretch) == 2 * sizeof(int32_t));

// The first row from y up to y1 whose stored pixels do not take in x0 up to x1, or y1.
int FirstRowLackingNarrow(const Stretch* stored, int y, int y1, int x0, int x1) {
  while (y < y1 && stored[y].x0 <= x0 && x1 <= stored[y].x1) ++y;
  return y;
}

#if defined(__x86_64__)
// Four rows at a time: a row lacks where its stretch begins after x0 or ends before x1.
[[gnu::target("avx2")]] int FirstRowLackingWide(const Stretch* stored, int y, int y1, int x0,
                                                int x1) {
  const __m256i wanted = _mm256_setr_epi32(x0, x1, x0, x1, x0, x1, x0, x1);
  const __m256i starts = _mm256_setr_epi32(-1, 0, -1, 0, -1, 0, -1, 0);
  for (; y + 4 <= y1; y += 4) {
    const __m256i had = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stored + y));
    const __m256i late = _mm256_and_si256(_mm256_cmpgt_epi32(had, wanted), starts);
    const __m256i early = _mm256_andnot_si256(starts, _mm256_cmpgt_epi32(wanted, had));
    const __m256i lacks = _mm256_or_si256(late, early);
    if (!_mm256_testz_si256(lacks, lacks)) break;
  }
  return FirstRowLackingNarrow(stored, y, y1, x0, x1);
}
#endif

int FirstRowLacking(const Stretch* stored, int y, int y1, int x0, int x1) {
#if defined(__x86_64__)
  static const bool kWide = platform::HasAvx2();
  if (kWide) return FirstRowLackingWide(stored, y, y1, x0, x1);
#endif
  return FirstRowLackingNarrow(stored, y, y1, x0, x1);
}

}  // namespace

void PendingFill::Begin(std::span<const uint8_t> pixel, int width, int height) {
  RT_ASSERT(!pixel.empty() && width >= 0 && height >= 0);
  width_ = width;
  pixel_bytes_ = pixel.size();
  FillValueRow(pixel);
  stored_.assign(static_cast<size_t>(height), Stretch{});
  unstored_ = height;
  active_ = width > 0 && height > 0;
}

void PendingFill::ChangeValue(std::span<const uint8_t> pixel) {
  RT_ASSERT(pixel.size() == pixel_bytes_);
  FillValueRow(pixel);
}

// The first pixel, and then what the row has so far copied onto the rest, which takes few copies.
void PendingFill::FillValueRow(std::span<const uint8_t> pixel) {
  const size_t bytes = static_cast<size_t>(width_) * pixel.size();
  if (value_row_.size() != bytes) value_row_ = Buffer<uint8_t>::Uninitialized(bytes);
  uniform_ = std::ranges::count(pixel, pixel[0]) == std::ssize(pixel);
  if (bytes == 0) return;
  std::memcpy(value_row_.data(), pixel.data(), pixel.size());
  for (size_t filled = pixel.size(); filled < bytes; filled *= 2)
    std::memcpy(value_row_.data() + filled, value_row_.data(), std::min(filled, bytes - filled));
}

void PendingFill::StorePixels(uint8_t* first, size_t stride, int count, int x0, int x1) const {
  if (x1 <= x0) return;
  const size_t offset = static_cast<size_t>(x0) * pixel_bytes_;
  const size_t bytes = static_cast<size_t>(x1 - x0) * pixel_bytes_;
  // Whole adjacent rows are stored at once, which lets a large area go straight to memory.
  if (uniform_ && stride == value_row_.size() && bytes == stride) {
    std::memset(first, value_row_[0], bytes * static_cast<size_t>(count));
    return;
  }
  for (uint8_t* row = first + offset; count > 0; --count, row += stride) {
    if (uniform_) {
      std::memset(row, value_row_[0], bytes);
    } else {
      std::memcpy(row, value_row_.data() + offset, bytes);
    }
  }
}

void PendingFill::Store(uint8_t* rows, size_t stride, const GxIRect& area) {
  Cover(rows, stride, area, false);
}

void PendingFill::Claim(uint8_t* rows, size_t stride, const GxIRect& area) {
  Cover(rows, stride, area, true);
}

void PendingFill::Cover(uint8_t* rows, size_t stride, const GxIRect& area, bool claimed) {
  const int wanted_x0 = std::max(area.x0, 0), wanted_x1 = std::min(area.x1, width_);
  if (!active_ || area.IsEmpty() || wanted_x1 <= wanted_x0) return;
  // Stretches grow by whole grains, so that a row of text grows only every few glyphs.
  const int x0 = wanted_x0 / kGrain * kGrain;
  const int x1 = std::min((wanted_x1 + kGrain - 1) / kGrain * kGrain, width_);
  const int y1 = std::min(area.y1, height());
  // Glyphs along a line of text mostly fall where their rows are stored already.
  int y = FirstRowLacking(stored_.data(), std::max(area.y0, 0), y1, wanted_x0, wanted_x1);
  if (y == y1) return;
  // Stores the value from pixel `from` up to `to` of `count` rows, but where the caller claimed.
  const auto store = [&](uint8_t* first, int count, int from, int to) {
    if (!claimed) return StorePixels(first, stride, count, from, to);
    StorePixels(first, stride, count, from, std::min(to, wanted_x0));
    StorePixels(first, stride, count, std::max(from, wanted_x1), to);
  };
  while (y < y1) {
    const Stretch had = stored_[y];
    if (!had.IsEmpty() && had.x0 <= wanted_x0 && wanted_x1 <= had.x1) {
      ++y;
      continue;
    }
    uint8_t* const row = rows + stride * static_cast<size_t>(y);
    if (had.IsEmpty()) {
      // Rows that none of is stored yet take the area together.
      const int first = y;
      while (y < y1 && stored_[y].IsEmpty()) stored_[y++] = {x0, x1};
      store(row, y - first, x0, x1);
      if (x1 - x0 == width_) unstored_ -= y - first;
    } else {
      // Rows of a line of text grow alike, and take their new pixels together.
      const Stretch grown = {std::min(had.x0, x0), std::max(had.x1, x1)};
      const int first = y;
      while (y < y1 && stored_[y].x0 == had.x0 && stored_[y].x1 == had.x1) stored_[y++] = grown;
      store(row, y - first, grown.x0, had.x0);
      store(row, y - first, had.x1, grown.x1);
      if (grown.x1 - grown.x0 == width_) unstored_ -= y - first;
    }
  }
  if (unstored_ == 0) active_ = false;
}

const uint8_t* PendingFill::Read(const uint8_t* row, int y, uint8_t* scratch) const {
  if (IsStored(y)) return row;
  const Stretch part = stored_[y];
  if (part.IsEmpty()) return value_row_.data();
  const size_t start = static_cast<size_t>(part.x0) * pixel_bytes_;
  const size_t end = static_cast<size_t>(part.x1) * pixel_bytes_;
  std::memcpy(scratch, value_row_.data(), start);
  std::memcpy(scratch + start, row + start, end - start);
  std::memcpy(scratch + end, value_row_.data() + end, value_row_.size() - end);
  return scratch;
}

}  // namespace veltrip
