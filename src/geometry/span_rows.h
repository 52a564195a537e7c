// The rows of a region that is not a plain rectangle, and the two conversions between such rows
// and outlines. For use by Rgn only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry/int_path.h"
#include "geometry/paint_style.h"

namespace veltrip {

// A run of pixels in one row, both ends included.
struct PixelSpan {
  int32_t first = 0;
  int32_t last = 0;

  bool Contains(int32_t x) const { return first <= x && x <= last; }
  friend bool operator==(PixelSpan, PixelSpan) = default;
};

// Built from the first row on, each row from left to right.
class SpanRows {
 public:
  explicit SpanRows(int32_t first_row) : first_row_(first_row) {}

  // Adds to the row being built. An empty span is dropped; one that touches the last joins it.
  void AddSpan(PixelSpan span) {
    if (span.first > span.last) return;
    if (spans_.size() > row_starts_.back() && span.first <= spans_.back().last + 1) {
      spans_.back().last = std::max(spans_.back().last, span.last);
    } else {
      spans_.push_back(span);
    }
  }
  void EndRow() { row_starts_.push_back(spans_.size()); }

  int32_t FirstRow() const { return first_row_; }
  int32_t EndOfRows() const { return first_row_ + static_cast<int32_t>(row_starts_.size() - 1); }
  // Empty for a row outside FirstRow()..EndOfRows().
  std::span<const PixelSpan> Row(int32_t y) const {
    if (y < first_row_ || y >= EndOfRows()) return {};
    return AllSpans().subspan(SpansBefore(y), SpansBefore(y + 1) - SpansBefore(y));
  }
  std::span<const PixelSpan> AllSpans() const { return spans_; }
  // The index in AllSpans() at which a row starts.
  size_t SpansBefore(int32_t y) const { return row_starts_[y - first_row_]; }

 private:
  int32_t first_row_ = 0;
  std::vector<PixelSpan> spans_;
  std::vector<size_t> row_starts_ = {0};
};

// The pixels whose centres lie inside the path.
SpanRows ScanPolygon(const IntPath& path, FillRule rule);

// Closed polygons through the pixels on the boundary of the rows.
IntPath TraceOutlines(const SpanRows& rows);

}  // namespace veltrip
