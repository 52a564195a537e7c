/*
 * Keeps the clip as a pixel region in front of a device that does not do all its clipping itself.
 * SetClip decides whether the target can hold that region; painting calls then test their points
 * against it and are dropped, passed on whole, or cut to the visible part. A partly visible image
 * comes back as coloured cells, which are filled through the same clipping.
 */
#include "graphics/dv_clipper.h"

#include <algorithm>
#include <utility>

#include "runtime/scope.h"

namespace veltrip {
namespace {

constexpr int kAnyPathLevel = 2;

}  // namespace

Ref<Dv> DvClipper::WrapIfNeeded(Ref<Dv> device) {
  if (device->Query(DvQuery::kClipLevel) > kAnyPathLevel) return device;
  return Make<DvClipper>(std::move(device));
}

DvClipper::DvClipper(Ref<Dv> device)
    : DvFilter(std::move(device)), clip_level_(target().Query(DvQuery::kClipLevel)) {}

int DvClipper::Query(DvQuery what) {
  if (what == DvQuery::kClipLevel) return kAnyPathLevel;
  if (what == DvQuery::kEvenOddFill || what == DvQuery::kNonZeroFill) return 1;
  return target().Query(what);
}

bool DvClipper::TargetHasRule(FillRule rule) const {
  return target().Query(rule == FillRule::kEvenOdd ? DvQuery::kEvenOddFill
                                                   : DvQuery::kNonZeroFill) != 0;
}

// The rule is kept even when the target lacks it, since FillPath then applies it while turning the
// path into region outlines.
void DvClipper::SetFillRule(FillRule rule) {
  fill_rule_ = rule;
  if (TargetHasRule(rule)) target().SetFillRule(rule);
}

void DvClipper::SetClip(std::span<const ClipPath> paths) {
  clip_ = Rgn::NewAll();
  for (const ClipPath& entry : paths) {
    if (entry.path->IsEmpty()) continue;
    clip_ = clip_.Intersect(Rgn::FromPolygon(entry.path->ExportIntPoints(), entry.rule));
  }
  const RgnKind kind = clip_.GetKind();
  // Test answers kOutside for an empty region before it reads target_clips_, so the target may
  // keep its old clip.
  if (kind == RgnKind::kEmpty) return;
  // Spans on a target of level 1 need 2, so target_clips_ is false and shapes are cut here; a
  // rectangle needs only 1 and is sent.
  const int level_needed = kind == RgnKind::kRect ? 1 : kAnyPathLevel;
  target_clips_ = kind == RgnKind::kAll || clip_level_ >= level_needed;
  if (kind != RgnKind::kAll && target_clips_) {
    const ClipPath outline[] = {{Pth::FromOutline(clip_.ToPolygons())}};
    target().SetClip(outline);
    clip_sent_ = true;
  } else if (std::exchange(clip_sent_, false)) {
    // A clip sent earlier would go on cutting what is painted under the new one.
    target().InitClip();
  }
}

void DvClipper::InitClip() { SetClip({}); }

Visibility DvClipper::Test(std::span<const GxIPt> points) const {
  if (clip_.GetKind() == RgnKind::kEmpty || points.empty()) return Visibility::kOutside;
  // Inside also stands for a target that clips by itself, which can take the shape whole.
  return target_clips_ ? Visibility::kInside : clip_.TestRect(GxIRect::BBox(points));
}

bool DvClipper::StrokePath(const Pth& path) {
  const Visibility visibility = Test(path.ExportIntPoints().points);
  if (visibility == Visibility::kInside) target().StrokePath(path);
  if (visibility != Visibility::kPartly) return true;
  const IntPath visible = clip_.ClipPolyline(path.Flattened()->ExportIntPoints());
  if (!visible.empty()) target().StrokePath(*Pth::FromOutline(visible));
  return true;
}

bool DvClipper::FillPath(const Pth& path) {
  if (clip_level_ > kAnyPathLevel) return target().FillPath(path);
  const IntPath outline = path.ExportIntPoints();
  const Visibility visibility = Test(outline.points);
  if (visibility == Visibility::kOutside) return true;
  if (visibility == Visibility::kInside && TargetHasRule(fill_rule_)) {
    return target().FillPath(path);
  }
  // The outlines of a region fill alike by either rule.
  const IntPath visible = Rgn::FromPolygon(outline, fill_rule_).Intersect(clip_).ToPolygons();
  // Nothing left to paint counts as done, not as a refusal.
  return visible.empty() || target().FillPath(*Pth::FromOutline(visible));
}

void DvClipper::DrawImage(Image& image, const ImageQuad& quad) {
  std::array<GxIPt, 4> corners;
  std::ranges::transform(quad, corners.begin(), GxIPt::Floor);
  const Visibility visibility = Test(corners);
  if (visibility == Visibility::kInside) target().DrawImage(image, quad);
  if (visibility != Visibility::kPartly) return;
  // FillCell goes through FillPath, which clips each cell. The callback holds `this`, so it is
  // removed even if drawing raises.
  target().SetImageClipper([this](auto outline, auto color) { return FillCell(outline, color); });
  const ScopeExit remove_clipper([this] { target().SetImageClipper({}); });
  target().DrawImage(image, quad);
}

bool DvClipper::FillCell(std::span<const GxIPt> outline, std::span<const double> color) {
  // The call without points that ends the image has nothing to paint.
  if (outline.empty()) return false;
  // Taken before the cell's colour is set, so that later fills get their own colour back.
  const Ref<Clr> previous = GetAttributes().fill_color;
  const ScopeExit put_back([&] {
    if (previous) SetFillColor(*previous);
  });
  const Ref<Clr> cell_color = CLR_NewDeviceSpace(static_cast<int>(color.size()));
  cell_color->SetValues(color);
  SetFillColor(*cell_color);

  const Ref<Pth> cell = Pth::New();
  cell->MoveTo(outline.front().ToPoint());
  for (const GxIPt point : outline.subspan(1)) cell->LineTo(point.ToPoint());
  FillPath(*cell);
  return true;
}

}  // namespace veltrip
