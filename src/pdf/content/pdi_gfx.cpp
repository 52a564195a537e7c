/*
 * Passes drawing operations on to gfx_, and keeps beside it the current point, the start of the
 * subpath and a clip that waits for its path to end. Paint fills, then strokes, then calls
 * EndPath, which applies the waiting clip and drops the path. Pattern colours take a longer way:
 * the path is handed to the pattern, and a stroke is first turned into an outline that can be
 * filled.
 */
#include "pdf/content/pdi_gfx.h"

#include <algorithm>

#include "color/color_mgr.h"
#include "pdf/content/pdf_clr_pat.h"
#include "pdf/file/pdf_layer.h"
#include "pdf/interactive/pdf_annot.h"

namespace veltrip {
namespace {

constexpr Interval kFlatnessRange = {0, 100};

// Pixels by which smoothing and the widening of thin lines can reach beyond a shape.
constexpr double kPaintMargin = 2;

}  // namespace

void PDiGfx::SetFlatness(double flatness) { gfx_->SetFlatness(kFlatnessRange.Clamp(flatness)); }

void PDiGfx::SetDash(std::span<const double> lengths, double phase) {
  // An even count keeps the dashes and the gaps in their places.
  constexpr size_t kCutCount = DashPattern::kMaxCount / 2 * 2;
  // If the limit were 11, twelve lengths would be cut to the first 10, while eleven would pass
  // unchanged.
  gfx_->SetDash(lengths.size() > DashPattern::kMaxCount ? lengths.first(kCutCount) : lengths,
                phase);
}

void PDiGfx::SetOverprint(const OverprintChange& change) {
  gfx_->SetOverprint(change.stroke, change.fill, change.mode);
}

void PDiGfx::SetGray(double gray, PaintTarget target) { SetDeviceColor({&gray, 1}, target); }

void PDiGfx::SetRGB(std::span<const double, 3> rgb, PaintTarget target) {
  SetDeviceColor(rgb, target);
}

void PDiGfx::SetCMYK(std::span<const double, 4> cmyk, PaintTarget target) {
  SetDeviceColor(cmyk, target);
}

void PDiGfx::SetDeviceColor(std::span<const double> values, PaintTarget target) {
  Ref<Clr> color = CLR_GetDeviceSpace(static_cast<int>(values.size()));
  color->SetValues(values);
  SetColorSpace({}, std::move(color), target);
}

void PDiGfx::SetColorSpace(std::string_view, Ref<Clr> space, PaintTarget target) {
  if (target == PaintTarget::kFill) {
    gfx_->SetFillColor(std::move(space));
  } else {
    gfx_->SetStrokeColor(std::move(space));
  }
}

Clr& PDiGfx::EditColor(PaintTarget target) {
  return target == PaintTarget::kFill ? gfx_->EditFillColor() : gfx_->EditStrokeColor();
}

void PDiGfx::SetColorN(std::span<const double> values, std::string_view pattern_name,
                       Ref<PdfPattern> pattern, PaintTarget target) {
  // The values go into the colour that is already set, so its space must be chosen first. A named
  // pattern is taken up only if that colour is a pattern colour.
  Clr& color = EditColor(target);
  color.SetValues(values);
  if (pattern_name.empty()) return;
  if (auto* pattern_color = Cast<PdfClrPat>(&color)) pattern_color->SetPattern(std::move(pattern));
}

void PDiGfx::SetAlpha(double alpha, PaintTarget target, bool alpha_is_shape) {
  if (target == PaintTarget::kFill) {
    gfx_->SetFillAlpha(alpha, alpha_is_shape);
  } else {
    gfx_->SetStrokeAlpha(alpha, alpha_is_shape);
  }
}

void PDiGfx::MoveTo(GxPoint point) {
  gfx_->MoveTo(point);
  current_point_ = subpath_start_ = point;
}

void PDiGfx::LineTo(GxPoint point) {
  gfx_->LineTo(point);
  current_point_ = point;
}

void PDiGfx::CurveTo(std::span<const GxPoint> points, CurveKind kind) {
  if (kind == CurveKind::kNoFirstPoint) {
    gfx_->CurveTo(current_point_, points[0], points[1]);
  } else {
    // A "y" curve gives two points, so points.back() is points[1] again and serves as both the
    // second control point and the end.
    gfx_->CurveTo(points[0], points[1], points.back());
  }
  current_point_ = points.back();
}

void PDiGfx::ClosePath() {
  gfx_->ClosePath();
  // Closing moves the current point back to the start of the subpath, and a "v" curve that follows
  // takes its first control point from there.
  current_point_ = subpath_start_;
}

void PDiGfx::EndPath() {
  // The clip needs the path, so it comes before NewPath, and the exchange makes sure that it is
  // applied once.
  if (const auto rule = std::exchange(pending_clip_, std::nullopt)) gfx_->Clip(*rule);
  gfx_->NewPath();
}

void PDiGfx::ClipWithPath(FillRule rule, const Pth* path) {
  if (!path) return gfx_->ResetClip();
  // The copy keeps later path operations away from the caller's path. A path that is already
  // current can stay in place.
  if (path != &gfx_->GetPath()) gfx_->SetPath(path->Copy());
  Clip(rule);
}

// Painting may change the path, and a pattern ends paths of its own, so a pending clip and its
// path are put aside meanwhile.
void PDiGfx::Paint(std::optional<FillRule> fill, bool stroke) {
  // An empty path paints nothing but still reaches EndPath, so a waiting clip takes effect even
  // then.
  if (!gfx_->GetPath().IsEmpty()) {
    const std::optional<FillRule> clip = std::exchange(pending_clip_, std::nullopt);
    Ref<Pth> clip_path = clip ? gfx_->SharePath() : nullptr;
    if (fill) FillCurrentPath(*fill);
    if (stroke) StrokeCurrentPath();
    if (clip) gfx_->SetPath(std::move(clip_path));
    // Put back only after painting, so that the clip limits what follows and not this fill or
    // stroke.
    pending_clip_ = clip;
  }
  EndPath();
}

void PDiGfx::FillCurrentPath(FillRule rule) {
  if (gfx_->GetFillColor()->GetType() != ClrType::kPattern) {
    gfx_->Fill(rule);
    return;
  }
  // Held here, because the pattern changes the state that holds them.
  const Ref<ClrPat> pattern(Cast<ClrPat>(gfx_->GetFillColor()));
  const Ref<Pth> path = gfx_->SharePath();
  const bool device_may_tile = pattern->GetPaintType() != PatternPaintType::kNotTiling;
  // A tiling pattern is offered to the device first, and FillPath runs only when Fill answers
  // false. Other patterns go straight to FillPath.
  if (!device_may_tile || !gfx_->Fill(rule)) pattern->FillPath(*path, rule);
}

void PDiGfx::StrokeCurrentPath() {
  if (!gfx_->GetCTM().TryInverse()) return;
  if (gfx_->GetStrokeColor()->GetType() != ClrType::kPattern) {
    gfx_->Stroke();
    return;
  }
  WithSavedStateAndPath([&] {
    // This is a copy because the calls below change the state it comes from: the stroke's colour,
    // alpha and overprint become those of the fill until the saved state returns.
    const GxAttr attributes = gfx_->GetAttributes();
    gfx_->StrokeToPath();
    gfx_->SetFillColor(attributes.stroke_color);
    gfx_->SetFillAlpha(attributes.stroke_alpha, attributes.stroke_alpha_is_shape);
    SetOverprint({.fill = attributes.overprint.stroke});
    // The fill colour is now the stroke's pattern, so this call takes the pattern branch.
    if (!gfx_->GetPath().IsEmpty()) FillCurrentPath(FillRule::kNonZero);
  });
}

void PDiGfx::DrawImage(Image& image) { gfx_->DrawImage(image); }

bool PDiGfx::BeginShading(const GxRect& box, const Pth* clip, FillRule rule, ShaderSpec& shading) {
  return gfx_->BeginShading(box, clip, rule, shading);
}

bool PDiGfx::OCVisible(std::string_view name, uint32_t flags, PdfLayer* layer) {
  return gfx_->OCVisible(name, flags, layer);
}

bool PDiGfx::BeginSoftMask(const GxRect& box, const SoftMaskParams& params) {
  return gfx_->BeginSoftMask(box, params);
}

bool PDiGfx::BeginGroup(const GxRect& box, Clr* space, uint32_t flags) {
  return gfx_->BeginGroup(box, space, flags);
}

bool PDiGfx::DrawAnnotation(PdfAnnot& annotation) { return gfx_->DrawAnnotation(&annotation); }

ColorModel PDiGfx::PaintModel() const {
  return static_cast<ColorModel>(gfx_->Query(DvQuery::kColorModel));
}

std::optional<AlphaState> PDiGfx::GetAlpha() const {
  const GxAttr& attributes = gfx_->GetAttributes();
  return AlphaState{attributes.stroke_alpha, attributes.fill_alpha, attributes.blend_mode};
}

// A scan for colorants, and a device that collects text, also want what is clipped away.
bool PDiGfx::CanSkip(const GxRect& box) const {
  const auto clip = gfx_->GetClipBBox();
  if (!clip) return false;
  // The margin is added in device space: a box that ends at x = 10 reaches 12, so it still meets a
  // clip that starts at 11 but not one that starts at 13.
  const GxRect reach = gfx_->GetCTM().TransformBBox(box).Inflated(kPaintMargin);
  return reach.Intersect(*clip).IsEmpty() && !gfx_->Query(DvQuery::kWantsTextData) &&
         !ColorMgr::Current().GetColorantDB();
}

}  // namespace veltrip
