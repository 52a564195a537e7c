/*
 * Keeps the clip as a chain of steps, each holding the box and, once built, the mask left by all
 * steps up to it. Pushing a step only intersects boxes and compares paths; coverage is rasterized
 * when Mask is called, from the first unbuilt step upward. Each mask is cut by the one below it,
 * so the top step alone describes the clip.
 */
#include "raster/agg/clip_stack.h"

#include <algorithm>

#include "raster/agg/path_flattening.h"

namespace veltrip {
namespace {

// An edge this close to a pixel boundary lies on it, as it does for the scan converter.
constexpr double kEdgeSlack = 1.0 / 512;
constexpr size_t kFewestNodesWithArea = 3;

// Shrinking first keeps a hair's overshoot from claiming another pixel: an edge at 10.001 moves to
// about 9.999, and the box ends at 10 and not 11.
GxIRect RoundOutward(const GxRect& rect) {
  if (rect.IsEmpty()) return {};
  return GxIRect::Enclosing(rect.Inflated(-kEdgeSlack));
}

bool ClipAlike(const tk_Path* a, const tk_Path* b) {
  if (a == b) return true;
  return a && b && a->GetRule() == b->GetRule() && std::ranges::equal(a->Nodes(), b->Nodes());
}

}  // namespace

void IntersectRuns(std::span<const CoverRun> runs, std::span<const CoverRun> mask,
                   std::vector<CoverRun>& out) {
  if (runs.empty()) return;
  auto run = runs.begin();
  // Both lists must ascend without overlaps. A run 2 to 10 against mask runs 0 to 4 and 6 to 12
  // gives 2 to 4 and 6 to 10.
  auto hole = std::ranges::upper_bound(mask, run->x0, {}, &CoverRun::x1);
  while (run != runs.end() && hole != mask.end()) {
    const int32_t x0 = std::max(run->x0, hole->x0), x1 = std::min(run->x1, hole->x1);
    if (x0 < x1) out.emplace_back() = {x0, x1, CombineCovers(run->cover, hole->cover)};
    if (run->x1 <= hole->x1)
      ++run;
    else
      ++hole;
  }
}

RunMask::RunMask(ScanConverter& rasterizer, const GxIRect& area, const RunMask* outer)
    : y0_(area.y0) {
  row_starts_.reserve(area.Height() + 1);
  runs_.reserve(area.Height());
  for (RunRow row; rasterizer.NextRow(row);) {
    // Rows that the rasterizer leaves out get the current size as their start and so are empty:
    // with y0_ at 5 and only rows 5 and 8 delivered, rows 6 and 7 start where row 8 does.
    row_starts_.resize(row.y - y0_ + 1, runs_.size());
    if (outer)
      IntersectRuns(row.runs, outer->Row(row.y), runs_);
    else
      runs_.insert(runs_.end(), row.runs.begin(), row.runs.end());
  }
  row_starts_.push_back(runs_.size());
}

void ClipStack::ClipToBox(const GxRect& box) { Push(nullptr, box); }

void ClipStack::ClipToPath(const Ref<tk_Path>& path) {
  if (path->NodeCount() < kFewestNodesWithArea) return ClipToBox({});
  Push(path->IsRectangle() ? nullptr : path, path->GetBBox());
}

void ClipStack::Push(const Ref<tk_Path>& shape, const GxRect& extent) {
  GxIRect narrowed = box().Intersect(RoundOutward(extent));
  // All empty boxes take one form, so that the comparison below finds them equal.
  if (narrowed.IsEmpty()) narrowed = {};
  const bool known = depth_ < steps_.size() && steps_[depth_].box == narrowed &&
                     ClipAlike(steps_[depth_].shape.get(), shape.get());
  if (!known) {
    // Later steps go too, because their masks were cut by the one that is being replaced.
    steps_.resize(depth_);
    steps_.push_back({shape, narrowed, false, nullptr});
  }
  ++depth_;
}

const RunMask* ClipStack::Mask(ScanConverter& rasterizer, const CoverageCurve& curve) {
  if (depth_ == 0) return nullptr;
  size_t next = depth_;
  while (next > 0 && !steps_[next - 1].built) --next;
  for (; next < depth_; ++next) {
    Step& step = steps_[next];
    // A box step shares the mask below it uncut, so a mask can reach outside the box.
    step.mask = next == 0 ? nullptr : steps_[next - 1].mask;
    if (step.shape) {
      rasterizer.Reset(step.box);
      AddPath(rasterizer, *step.shape);
      const GxIRect area = rasterizer.Rewind(step.shape->GetRule(), curve);
      step.mask = std::make_shared<RunMask>(rasterizer, area, step.mask.get());
    }
    step.built = true;
  }
  return steps_[depth_ - 1].mask.get();
}

}  // namespace veltrip
