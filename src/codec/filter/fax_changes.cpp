/*
 * Converts between packed pixel rows and lists of colour changes.
 */
#include "codec/filter/fax_changes.h"

#include <algorithm>

namespace veltrip {

void FaxChanges::Paint(ByteSpan row, bool black_is_1) const {
  const uint8_t black = black_is_1 ? 0xFF : 0;
  std::ranges::fill(row, static_cast<uint8_t>(~black));
  // Stops at the sentinels, whose equal positions make an empty run.
  for (size_t i = 0; i + 1 < positions_.size() && positions_[i] < positions_[i + 1]; i += 2) {
    const int start = positions_[i];
    const int last = positions_[i + 1] - 1;
    // The masks flip white to black in either polarity: a run from 3 to 9 has head 0x1F and tail
    // 0xC0.
    const uint8_t head = 0xFF >> start % 8;
    const auto tail = static_cast<uint8_t>(0xFF << (7 - last % 8));
    if (start / 8 == last / 8) {
      row[start / 8] ^= head & tail;
    } else {
      row[start / 8] ^= head;
      std::fill(&row[start / 8 + 1], &row[last / 8], black);
      row[last / 8] ^= tail;
    }
  }
}

void FaxChanges::Scan(ByteView row, int columns, bool black_is_1) {
  Clear();
  for (int x = 0; x < columns; ++x) {
    const bool black = (row[x / 8] >> (7 - x % 8) & 1) == black_is_1;
    // EndsBlack is the colour of the pixel before x, white at x = 0.
    if (black != EndsBlack()) positions_.push_back(x);
  }
  Close(columns);
}

}  // namespace veltrip
