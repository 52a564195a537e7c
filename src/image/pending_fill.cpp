#include "image/pending_fill.h"

#include <algorithm>
#include <cstring>

namespace veltrip {

void PendingFill::Begin(std::span<const uint8_t> pixel, int width, int height) {
  RT_ASSERT(!pixel.empty() && width >= 0 && height >= 0);
  width_ = width;
  pixel_bytes_ = pixel.size();
  FillValueRow(pixel);
  stored_.assign(static_cast<size_t>(height), false);
  unstored_ = height;
  active_ = width > 0 && height > 0;
}

void PendingFill::ChangeValue(std::span<const uint8_t> pixel) {
  RT_ASSERT(pixel.size() == pixel_bytes_);
  FillValueRow(pixel);
}

void PendingFill::FillValueRow(std::span<const uint8_t> pixel) {
  const size_t bytes = static_cast<size_t>(width_) * pixel.size();
  if (value_row_.size() != bytes) value_row_ = Buffer<uint8_t>::Uninitialized(bytes);
  for (size_t at = 0; at < bytes; at += pixel.size())
    std::memcpy(value_row_.data() + at, pixel.data(), pixel.size());
  uniform_ = std::ranges::count(pixel, pixel[0]) == std::ssize(pixel);
}

void PendingFill::StoreRows(uint8_t* first, size_t stride, int count) const {
  const size_t bytes = value_row_.size();
  // Adjacent rows are stored at once, which lets a large area go straight to memory.
  if (uniform_ && stride == bytes) {
    std::memset(first, value_row_[0], bytes * static_cast<size_t>(count));
    return;
  }
  for (uint8_t* row = first; count > 0; --count, row += stride) {
    if (uniform_) {
      std::memset(row, value_row_[0], bytes);
    } else {
      std::memcpy(row, value_row_.data(), bytes);
    }
  }
}

void PendingFill::Store(uint8_t* rows, size_t stride, const GxIRect& area) {
  if (!active_ || area.IsEmpty() || area.x1 <= 0 || area.x0 >= width_) return;
  const int y1 = std::min(area.y1, height());
  for (int y = std::max(area.y0, 0); y < y1;) {
    if (stored_[y]) {
      ++y;
      continue;
    }
    const int first = y;
    while (y < y1 && !stored_[y]) stored_[y++] = true;
    StoreRows(rows + stride * static_cast<size_t>(first), stride, y - first);
    unstored_ -= y - first;
  }
  if (unstored_ == 0) active_ = false;
}

}  // namespace veltrip
