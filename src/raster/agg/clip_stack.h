// The clip of a target: a box of whole pixels and, for other shapes, a mask of coverage runs.
// Masks are built on first use, and survive a reset for as long as the same paths come again.
#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "raster/agg/scan_converter.h"
#include "raster/canvas/tk_path.h"

namespace veltrip {

// Appends the pixels that lie in both lists, with their coverages combined.
void IntersectRuns(std::span<const CoverRun> runs, std::span<const CoverRun> mask,
                   std::vector<CoverRun>& out);

// A shape as its runs, which takes room in proportion to its outline and not to its area.
class RunMask {
 public:
  // Takes all rows of a rewound rasterizer, seen through `outer` if that is given.
  RunMask(ScanConverter& rasterizer, const GxIRect& area, const RunMask* outer);

  std::span<const CoverRun> Row(int y) const {
    const auto row = static_cast<size_t>(y - y0_);
    if (row >= row_starts_.size() - 1) return {};
    return {runs_.data() + row_starts_[row], runs_.data() + row_starts_[row + 1]};
  }

 private:
  int y0_ = 0;
  std::vector<size_t> row_starts_;  // and the end of the last row
  std::vector<CoverRun> runs_;
};

class ClipStack {
 public:
  explicit ClipStack(const GxIRect& bounds) : bounds_(bounds) {}

  void Reset() { depth_ = 0; }
  // Narrows the clip to the box, rounded outward.
  void ClipToBox(const GxRect& box);
  // Narrows the clip to the inside of a path that will not change, by the path's own rule.
  // A rectangle counts as a box.
  void ClipToPath(const Ref<tk_Path>& path);

  const GxIRect& box() const { return depth_ == 0 ? bounds_ : steps_[depth_ - 1].box; }
  // Whether all of the bounds show through.
  bool IsWhole() const {
    return box() == bounds_ &&
           std::ranges::none_of(std::span(steps_).first(depth_),
                                [](const Step& step) { return bool{step.shape}; });
  }
  // Null when the box is all. May use the rasterizer.
  const RunMask* Mask(ScanConverter& rasterizer, const CoverageCurve& curve);

 private:
  // One narrowing, and the clip that it leaves.
  struct Step {
    Ref<tk_Path> shape;  // null for a box
    GxIRect box;
    bool built = false;
    std::shared_ptr<const RunMask> mask;
  };

  void Push(const Ref<tk_Path>& shape, const GxRect& extent);

  GxIRect bounds_;
  std::vector<Step> steps_;  // those from `depth_` on are left over from before the last reset
  size_t depth_ = 0;
};

}  // namespace veltrip
