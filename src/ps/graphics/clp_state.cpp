/*
 * Holds the clip as an immutable shared record: a change copies the record, edits the copy and
 * swaps the pointer, so clips copied earlier keep theirs. A null record means no clipping. The
 * driver's clip level picks the form: from kPathClipLevel on, paths pile up and the region only
 * covers their box; below it, the path list stays empty and each new path is cut into the region
 * at once. Outline and TestRect tell the two forms apart by whether the path list is empty.
 */
#include "ps/graphics/clp_state.h"

#include <utility>

#include "runtime/pse.h"

namespace veltrip {
namespace {

// Encloses nothing, but is not an empty path.
Ref<Pth> NewDegeneratePath() {
  Ref<Pth> path = Pth::New();
  path->MoveTo({});
  path->LineTo({});
  return path;
}

Ref<Pth> RegionOutline(const Rgn& region) {
  if (region.GetKind() == RgnKind::kEmpty) return NewDegeneratePath();
  return Pth::FromOutline(region.ToPolygons());
}

Ref<Pth> RectangleOutline(const GxRect& rect) {
  if (!rect.IsEmpty()) return Pth::FromRect(rect);
  Ref<Pth> corner = Pth::New();
  corner->MoveTo({rect.x0, rect.y0});
  return corner;
}

}  // namespace

ClpState ClpState::Initial(const DvContext& device) {
  ClpState clip;
  if (!device.caps.HasClipRect()) return clip;
  const GxIRect rect = GxIRect::Truncate(device.caps.clip_rect);
  // The box takes the normalized rectangle, while the region and the path take it as it came. The
  // flag is set even when no path is stored, because Outline reads it only after finding paths.
  Shape shape = {{}, true, rect.Normalized().ToRect(), Rgn::FromRect(rect)};
  if (device.caps.cliplvl >= kPathClipLevel) shape.paths.push_back({Pth::FromRect(rect.ToRect())});
  clip.shape_ = std::make_shared<const Shape>(std::move(shape));
  return clip;
}

void ClpState::AddPath(Ref<Pth> path, FillRule rule, const DvCaps& caps) {
  // The device's rectangle counts too, so on top of it 63 more paths fit. Raising before anything
  // is built leaves the clip as it was.
  if (Paths().size() >= kMaxPaths) ERR_Raise(PSE::limitcheck);
  if (path->IsEmpty()) path = NewDegeneratePath();

  Shape shape = shape_ ? *shape_ : Shape{};
  const GxRect box = GxRect::BBox(path->Points());
  // An unclipped state has no box yet, so the first path's box is taken whole.
  shape.bounds = shape_ ? shape.bounds.Intersect(box) : box;
  if (caps.cliplvl >= kPathClipLevel) {
    shape.paths.push_back({std::move(path), rule});
    // A circle of radius 10 around (50, 50) leaves the region as the square 40..60, not as the
    // circle.
    const GxIRect pixels = GxIRect::Enclosing(shape.bounds);
    shape.region = pixels.IsEmpty() ? Rgn::NewEmpty() : Rgn::FromRect(pixels);
  } else {
    shape.region = shape.region.Intersect(Rgn::FromPolygon(path->ExportIntPoints(), rule));
  }
  shape_ = std::make_shared<const Shape>(std::move(shape));
}

Ref<Pth> ClpState::Outline(const std::optional<GxRect>& page) const {
  if (!shape_) return nullptr;
  std::span<const ClipPath> paths = shape_->paths;
  if (paths.empty()) return RegionOutline(shape_->region);

  std::optional<GxRect> common;
  // The page replaces the first path. If no other follows, the loop is skipped and the page itself
  // is the outline.
  if (page && shape_->starts_with_device_rect) {
    common = page;
    paths = paths.subspan(1);
  } else if (paths.size() == 1) {
    return paths[0].path;
  }
  for (const ClipPath& clip_path : paths) {
    const std::optional<GxRect> rect = clip_path.path->GetRect();
    // One path that is no rectangle ends the search, whatever was intersected so far.
    if (!rect) return paths.back().path;
    common = common ? common->Intersect(*rect) : *rect;
  }
  // There is a value here: either the page set it, or at least two paths went through the loop.
  return RectangleOutline(*common);
}

std::optional<GxRect> ClpState::Bounds() const {
  if (!shape_) return std::nullopt;
  return shape_->bounds;
}

Visibility ClpState::TestRect(const GxIRect& rect) const {
  if (!shape_) return Visibility::kInside;
  if (shape_->paths.empty()) return shape_->region.TestRect(rect);
  // The paths are the driver's business: all we can tell is what misses their box.
  const bool meets = tk_RectIntersect(shape_->bounds, rect.ToRect()).has_value();
  // Even a rectangle well within the clip gives only kPartly.
  return meets ? Visibility::kPartly : Visibility::kOutside;
}

std::span<const ClipPath> ClpState::Paths() const {
  if (!shape_) return {};
  return shape_->paths;
}

}  // namespace veltrip
