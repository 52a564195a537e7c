// A polygon set turns closed polylines into faces that do not overlap, each an outer boundary with
// its holes, so that a driver can paint them with whichever fill rule it has.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "geometry/paint_style.h"
#include "geometry/rect.h"

namespace veltrip {

// Closed: the last point repeats the first.
using PlyPointList = std::vector<GxPoint>;

// The operations are called in the order of their declaration; those that answer a bool answer
// false when it is not their turn. Points closer than 0.001 are the same point.
class Ply {
 public:
  struct Contour {
    std::vector<PlyPointList> parts;  // the boundary, then the holes, which run the other way
    bool is_hole = false;             // it goes round a connected piece from the outside
    GxRect box;
    GxPoint inner_point;  // just inside the area that the contour bounds
    size_t piece = 0;     // names the connected piece that it belongs to
  };

  // No closing segment is added.
  bool AddContour(std::span<const GxPoint> points);
  // Cuts the segments where they cross or overlap, merges equal ones and prunes open chains.
  // Takes time quadratic in the number of segments.
  bool Split();
  bool BuildContours();
  // Attaches to each face the holes that lie directly inside it.
  bool Nest();
  // These answer the number of contours that they removed.
  size_t DropHoles();
  size_t DropOutside(FillRule rule);
  bool KeepInside(const Ply& other) { return DropBySide(other, false); }
  // How many times the added contours wind round the point, counterclockwise positive.
  int WindingAt(GxPoint point) const;
  bool DropInside(const Ply& other) { return DropBySide(other, true); }

  std::span<const Contour> Contours() const { return contours_; }

 private:
  enum class Stage { kCollecting, kSplit, kBuilt };

  struct Segment {
    size_t from = 0;  // indices into `vertices_`
    size_t to = 0;
    int forward = 1;  // how many of the added segments run this way, and how many the other
    int backward = 0;
  };

  // Side 2i runs along segment i and side 2i+1 against it; each has its face on the left.
  size_t SideStart(size_t side) const;
  size_t SideEnd(size_t side) const { return SideStart(side ^ 1); }

  size_t FindVertex(GxPoint point);
  std::vector<std::vector<GxPoint>> FindCuts() const;
  void CutAndMerge(std::vector<std::vector<GxPoint>> cuts);
  void PruneOpenChains();
  std::vector<size_t> LinkSides() const;
  std::vector<size_t> FindPieces() const;
  bool Covers(GxPoint point, FillRule rule) const;
  bool DropBySide(const Ply& other, bool drop_inside);

  Stage stage_ = Stage::kCollecting;
  bool nested_ = false;
  std::vector<GxPoint> vertices_;
  std::vector<Segment> segments_;
  std::vector<Contour> contours_;
};

}  // namespace veltrip
