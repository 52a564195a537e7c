// One clip of a graphics state, as a value whose copies share everything.
// From kPathClipLevel on it is a list of paths for the driver to intersect; below, a pixel region.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "driver/dv_context.h"
#include "geometry/pth.h"
#include "geometry/rgn.h"

namespace veltrip {

class ClpState {
 public:
  static constexpr size_t kMaxPaths = 64;

  // No clipping at all.
  ClpState() = default;
  // The device's own clip rectangle, if it has one.
  static ClpState Initial(const DvContext& device);

  // Intersects the clip with a device-space path, which must not change afterwards.
  // Raises limitcheck beyond kMaxPaths.
  void AddPath(Ref<Pth> path, FillRule rule, const DvCaps& caps);

  // One path that describes the clip, or null. Of several paths that are not all rectangles it is
  // the last. `page` stands in for the device's rectangle when only a band is being drawn.
  Ref<Pth> Outline(const std::optional<GxRect>& page = std::nullopt) const;
  // A device-space box that holds the whole clip, or nothing when there is no clipping.
  std::optional<GxRect> Bounds() const;

  bool IsUnclipped() const { return !shape_; }
  // False only for a region that is not a rectangle.
  bool IsSimple() const { return Region().GetKind() != RgnKind::kSpans; }
  // 0 for no clipping, 1 for a simple clip and 2 for any other; compared with the clip levels.
  int Complexity() const { return IsUnclipped() ? 0 : IsSimple() ? 1 : 2; }
  Visibility TestRect(const GxIRect& rect) const;

  // Empty below kPathClipLevel.
  std::span<const ClipPath> Paths() const;
  // From kPathClipLevel on, the pixels of `Bounds`.
  Rgn Region() const { return shape_ ? shape_->region : Rgn::NewAll(); }

  // Whether one is a copy of the other.
  bool IsCopyOf(const ClpState& other) const { return shape_ == other.shape_; }

 private:
  struct Shape {
    std::vector<ClipPath> paths;
    bool starts_with_device_rect = false;
    GxRect bounds;
    Rgn region;
  };

  std::shared_ptr<const Shape> shape_;
};

}  // namespace veltrip
