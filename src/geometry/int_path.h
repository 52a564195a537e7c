// A path in whole device pixels: what regions are built from and traced into, and what driver
// requests list beside the exact path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/point.h"

namespace veltrip {

// A cubic segment is three kCurve points: two control points and the end. A kClose carries the
// first point of its subpath, so that whoever does not care can take it as a line.
enum class PthKind : uint8_t { kMove = 0, kLine = 1, kCurve = 2, kClose = 3 };

struct IntPath {
  std::vector<GxIPt> points;
  std::vector<PthKind> kinds;  // one for each point

  size_t size() const { return points.size(); }
  bool empty() const { return points.empty(); }
  void Append(PthKind kind, GxIPt point) {
    points.push_back(point);
    kinds.push_back(kind);
  }

  friend bool operator==(const IntPath&, const IntPath&) = default;
};

}  // namespace veltrip
