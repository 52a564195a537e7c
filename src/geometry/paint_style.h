// How the inside of a path is decided and how its stroke is shaped.
// The numbers are those that PDF and PostScript use.
#pragma once

#include <cstdint>

namespace veltrip {

enum class FillRule : uint8_t { kNonZero = 0, kEvenOdd = 1 };
enum class LineCap : uint8_t { kButt = 0, kRound = 1, kSquare = 2 };
enum class LineJoin : uint8_t { kMiter = 0, kRound = 1, kBevel = 2 };

struct StrokeStyle {
  double width = 1;
  LineCap cap = LineCap::kButt;
  LineJoin join = LineJoin::kMiter;
  double miter_limit = 10;
};

}  // namespace veltrip
