/*
 * Turns the pieces that a painter delivers into path fills. Each piece is built in `piece_` in
 * shading space, and `Fill` sets its colour, transforms it to device space, fills it and empties
 * the path for the next. `Begin` and `End` bracket the pieces with a saved graphics state and,
 * where needed, a transparency group. `SetAlpha` has to come before `Begin`, which uses it to
 * choose the group.
 */
#include "ps/graphics/shading/shader_dev.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "geometry/arc.h"
#include "ps/graphics/paint.h"
#include "shading/shader.h"

namespace veltrip {
namespace {

constexpr double kFullTurn = 2 * std::numbers::pi;

double AngleOf(GxPoint point, const ShadeCircle& circle) {
  return std::atan2(point.y - circle.center.y, point.x - circle.center.x);
}

}  // namespace

void ShaderDev::Begin(const GxRect& area) {
  ShaderEx::Begin(area);
  // The group is chosen before the state below is changed, since the choice depends on the
  // caller's alpha, blend mode and mask.
  in_group_ = BeginGroup(area);
  gsave_.emplace(ctx_);
  // Within the group the pieces are painted plainly, so that these settings do not act on each
  // piece as well.
  if (in_group_) {
    GxBlock& block = PSGX_Block(ctx_);
    block.fill_alpha = 1;
    block.blend_mode = {};
    block.soft_mask.reset();
  }
  in_shading_.emplace(ctx_.device.in_shading, true);
}

void ShaderDev::End() {
  in_shading_.reset();
  // The caller's alpha, blend mode and mask are back in force before the group is ended.
  gsave_.reset();
  if (!std::exchange(in_group_, false)) return;
  DvArgs none;
  PSGX(ctx_).Send(DvRequest::kEndXpcGroup, none);
  ctx_.device.ForgetClip();
}

// Neighbouring pieces share their edge pixels, which would be blended twice.
bool ShaderDev::BeginGroup(const GxRect& area) {
  const GxBlock& block = PSGX_Block(ctx_);
  // At an alpha of 0.5, a pixel that two pieces share would reach a coverage of 0.75 and show as a
  // seam.
  const bool opaque =
      !has_alpha_ && block.fill_alpha >= 1 && block.blend_mode == BlendMode{} && !block.soft_mask;
  if (opaque || !ctx_.device.caps.transparency) return false;
  DvGroupArgs group;
  group.box = block.ctm.TransformBBox(area);
  // When pieces carry their own alpha, knockout lets a later piece replace an earlier one on a
  // shared pixel instead of adding to it.
  group.flags = kDvGroupIsolated | (has_alpha_ ? kDvGroupKnockout : 0);
  const DvAnswer answer = PSGX(ctx_).Send(DvRequest::kBeginXpcGroup, group);
  ctx_.device.ForgetClip();
  return answer == DvAnswer::kDone;
}

bool ShaderDev::Count(uint64_t steps) { return ctx_.device.progress.StepWork(steps); }

int ShaderDev::StepsFor(ShadingType type, GxPoint from, GxPoint to) {
  // The distance is passed in inches: 600 pixels at 300 dpi are 2. The lower bound of 1 avoids a
  // division by zero.
  return Steps(type, PSGX_Block(ctx_).ctm.DTransform(to - from).Length() /
                         std::max(ctx_.device.caps.xdpi, 1));
}

double ShaderDev::PixelsFor(GxPoint from, GxPoint to) {
  return PSGX_Block(ctx_).ctm.DTransform(to - from).Length();
}

void ShaderDev::ClipRect(const GxRect& rect) {
  const Ref<Pth> outline = Pth::New();
  PATH_Rectangle(*outline, PSGX_Block(ctx_).ctm, rect);
  PSCLIP_Clip(ctx_, outline, FillRule::kNonZero);
}

void ShaderDev::FillPolygon(std::span<const GxPoint> points, std::span<const double> color,
                            bool curved) {
  piece_->MoveTo(points[0]);
  // In a curved outline each three points after the first make one curve, so 13 points give 4
  // curves. The number of points less one must be a multiple of three.
  for (size_t i = 1; i < points.size(); i += curved ? 3 : 1) {
    if (curved) {
      piece_->CurveTo(points[i], points[i + 1], points[i + 2]);
    } else {
      piece_->LineTo(points[i]);
    }
  }
  Fill(color, FillRule::kEvenOdd);
}

void ShaderDev::FillRing(const ShadeCircle* anticlockwise, const ShadeCircle* clockwise,
                         std::span<const double> color) {
  // The circles run in opposite directions, so inside both the winding is 1 - 1 = 0 and the hole
  // stays empty. With one circle alone the whole disc is filled.
  if (anticlockwise) AddArc(*anticlockwise, 0, kFullTurn);
  if (clockwise) AddArc(*clockwise, 0, -kFullTurn);
  Fill(color, FillRule::kNonZero);
}

void ShaderDev::FillArcPolygon(const ShadeCircle& circle, std::span<const GxPoint> points,
                               bool clockwise, std::span<const double> color) {
  // The arc runs from the last point round to the first, and the lines then lead back to the last,
  // which closes the outline.
  const double start = AngleOf(points.back(), circle);
  const double end = AngleOf(points.front(), circle);
  AddArc(circle, start,
         clockwise ? -SHADE_AngleSweep(end, start, true) : SHADE_AngleSweep(start, end, true));
  for (const GxPoint point : points) piece_->LineTo(point);
  Fill(color, FillRule::kNonZero);
}

void ShaderDev::FillCirclePolygon(const ShadeCircle& circle, std::span<const GxPoint> polygon,
                                  std::span<const double> color) {
  AddArc(circle, 0, kFullTurn);
  piece_->MoveTo(polygon.front());
  for (const GxPoint point : polygon.subspan(1)) piece_->LineTo(point);
  piece_->ClosePath();
  // Even-odd leaves the area inside both outlines unpainted, whichever way the polygon runs.
  Fill(color, FillRule::kEvenOdd);
}

void ShaderDev::AddArc(const ShadeCircle& circle, double start, double sweep) {
  const BezierArc arc = GxMatrix_ArcToBeziers(
      GxMatrix::Scaling(circle.radius, circle.radius).WithOrigin(circle.center), start, sweep);
  piece_->MoveTo(arc.start);
  // The first point of a segment is skipped, as the path already stands there.
  for (const Bezier& segment : arc.segments) piece_->CurveTo(segment[1], segment[2], segment[3]);
}

void ShaderDev::Fill(std::span<const double> color, FillRule rule) {
  // With alpha, `color` has one value more than the space has components, and it is cut off here.
  // `color_` is a clone, so the shading's own space keeps its values.
  color_->SetValues(color.first(color_->GetNComponents()));
  GxBlock& block = PSGX_Block(ctx_);
  block.color_space = color_;
  if (has_alpha_) block.fill_alpha = static_cast<float>(ClampUnit(color.back()));
  piece_->Transform(block.ctm);
  PSFILL_Fill(ctx_, *piece_, rule);
  piece_->Clear();
}

}  // namespace veltrip
