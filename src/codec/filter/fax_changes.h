// A row of 1-bit pixels as fax coding sees it: the positions at which the colour changes, starting
// from white. Entries at even indices begin black runs.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/bytes.h"

namespace veltrip {

class FaxChanges {
 public:
  struct Pair {
    int b1 = 0;
    int b2 = 0;
  };

  // Whether the pixels after the last change are black.
  bool EndsBlack() const { return positions_.size() % 2 != 0; }
  // Positions must not decrease. Two changes in one place cancel out.
  void Toggle(int position) {
    if (!positions_.empty() && positions_.back() == position) {
      positions_.pop_back();
    } else {
      positions_.push_back(position);
    }
  }
  void Clear() {
    positions_.clear();
    cursor_ = 0;
  }
  // Ends the row. What follows needs that.
  void Close(int columns) { positions_.insert(positions_.end(), kSentinels, columns); }

  int operator[](size_t index) const { return positions_[index]; }
  // The first change to the right of a0 that leaves the given colour, and the one after it.
  // a0 must lie within the row, and must not decrease from call to call.
  Pair FindAfter(int a0, bool black) {
    while (positions_[cursor_] <= a0) ++cursor_;
    const size_t index = cursor_ + (cursor_ + black) % 2;
    return {positions_[index], positions_[index + 1]};
  }

  // The bits of a row run from the most significant; its padding is white.
  void Paint(ByteSpan row, bool black_is_1) const;
  void Scan(ByteView row, int columns, bool black_is_1);

 private:
  static constexpr size_t kSentinels = 3;

  std::vector<int> positions_;
  size_t cursor_ = 0;
};

}  // namespace veltrip
