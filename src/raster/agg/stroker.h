// Turns a path into the polygons of its stroke with a round pen, on AGG's caps and joins.
// Subpaths, curves and dashes that cannot show in the rasterizer's box cost next to nothing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "raster/agg/scan_converter.h"
#include "raster/canvas/tk_path.h"

namespace veltrip {

// All lengths are in pixels.
struct StrokePen {
  StrokeStyle style;
  std::span<const double> dashes;  // on, off, on, ...; an even number
  double dash_phase = 0;

  // How far from the path the stroke can reach.
  double Reach() const;
};

// A polyline, and for each of its points whether the line bends there within a curve. The pen
// turns smoothly along a curve, so such a point is joined round whatever the stroke's join.
struct StrokePolyline {
  std::vector<GxPoint> points;
  std::vector<uint8_t> smooth;

  void Clear();
  // Leaves out a point that nearly repeats the one before, which is a corner if either is.
  void Append(GxPoint point, bool is_smooth = false);
};

class Stroker {
 public:
  // Adds the stroke of whole subpaths, to be filled by the nonzero rule. Dashes that repeat within
  // 1/256 pixel, or have a negative length, give a solid line. Raises LimitCheck for too many.
  void AddStroke(ScanConverter& rasterizer, std::span<const tk_PathNode> nodes,
                 const StrokePen& pen);

 private:
  // Kept for their storage.
  StrokePolyline subpath_;
  StrokePolyline dash_;
  std::vector<double> lengths_;
};

}  // namespace veltrip
