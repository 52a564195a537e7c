// The line attributes that both an operator and a graphics-state dictionary can set, with the
// checks that their values need.
#pragma once

#include "pdf/content/pdi.h"

namespace veltrip {

// These two ignore a number that stands for no cap or join.
inline void PDF_SetLineCap(PDi& pdi, int cap) {
  if (cap >= 0 && cap <= static_cast<int>(LineCap::kSquare)) {
    pdi.SetLineCap(static_cast<LineCap>(cap));
  }
}

inline void PDF_SetLineJoin(PDi& pdi, int join) {
  if (join >= 0 && join <= static_cast<int>(LineJoin::kBevel)) {
    pdi.SetLineJoin(static_cast<LineJoin>(join));
  }
}

// The array [1] means a solid line.
inline void PDF_SetDash(PDi& pdi, std::span<const double> lengths, double phase) {
  constexpr size_t kMaxLengths = 32;
  const bool is_solid = lengths.size() == 1 && NearlyEqual(lengths.front(), 1);
  pdi.SetDash(lengths.first(is_solid ? 0 : std::min(lengths.size(), kMaxLengths)), phase);
}

}  // namespace veltrip
