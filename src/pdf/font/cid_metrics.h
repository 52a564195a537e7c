// The widths (/W) and vertical metrics (/W2) of a CID font, as sorted ranges of CIDs.
#pragma once

#include <array>
#include <vector>

#include "pdf/object/pdf_array.h"

namespace veltrip {

// Each CID that is listed has kValues numbers.
template <size_t kValues>
class CidMetrics {
 public:
  using Values = std::array<double, kValues>;

  CidMetrics() = default;
  // Reads as far as the array is well-formed. Null gives an empty table.
  explicit CidMetrics(PdfArray* entries);

  // In thousandths of the em; null for a CID that is not listed.
  const Values* Find(int cid) const;

 private:
  struct Range {
    int first = 0;
    int last = 0;
    Values values = {};
  };

  void AddList(int first, PdfArray& array);
  // Reads the values from `index` on.
  void Add(int64_t first, int64_t last, PdfArray& array, int index);
  // Notes the range that each CID from the lowest to the highest listed finds, when they are not
  // too many: a string asks for each of its glyphs.
  void IndexRanges();

  std::vector<Range> ranges_;
  int indexed_from_ = 0;
  std::vector<uint32_t> index_;  // of each CID from indexed_from_ on, its range + 1, or 0
};

using CidWidths = CidMetrics<1>;
using CidVerticalMetrics = CidMetrics<3>;  // w1y, vx, vy

}  // namespace veltrip
