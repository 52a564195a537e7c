/*
 * Builds the interface's shared helpers from its virtual operations alone, so they work the same
 * for whichever implementation receives the calls.
 */
#include "pdf/content/pdi.h"

#include "runtime/scope.h"

namespace veltrip {

void PDi::WithSavedState(FunctionRef<void()> work) {
  Save();
  RunThenFinish(work, [&] { Restore(); });
}

void PDi::WithSavedStateAndPath(FunctionRef<void()> work) {
  SaveForObject();
  RunThenFinish(work, [&] { RestoreForObject(); });
}

void PDi::ClipToRect(const GxRect& rect, FillRule rule) {
  const auto corners = rect.Corners();
  MoveTo(corners.front());
  for (const GxPoint corner : std::span(corners).subspan(1)) LineTo(corner);
  ClosePath();
  Clip(rule);
  // Clip takes effect only when the path ends, so this call applies it and leaves no path behind.
  EndPath();
}

void PDi::ResetTransparency() {
  SetBlendMode(BlendMode::kNormal);
  SetAlpha(1, PaintTarget::kFill, false);
  SetAlpha(1, PaintTarget::kStroke, false);
}

bool PDi::PaintsTransparently() const {
  const AlphaState alpha = GetAlpha().value_or(AlphaState());
  return alpha.blend_mode != BlendMode::kNormal || alpha.fill < kNearlyOpaque || GetSoftMask();
}

std::optional<GxRect> PDi::GetUserClipBox() const {
  const auto clip = GetClipBBox();
  if (!clip) return std::nullopt;
  const auto to_user = GetMatrix().TryInverse();
  // A matrix without an inverse flattens whatever is drawn, so the answer is empty rather than
  // unknown.
  return to_user && !clip->IsEmpty() ? to_user->TransformBBox(*clip) : GxRect();
}

}  // namespace veltrip
