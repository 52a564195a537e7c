// Stroking: one line request where the driver can draw the line as asked, and otherwise the outline
// of the stroke, filled.
#include "geometry/stroke.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "ps/graphics/paint.h"
#include "ps/graphics/ps_color.h"
#include "ps/graphics/ps_matrix.h"
#include "runtime/scope.h"

namespace veltrip {
namespace {

// A line that is no wider than this many pixels shows neither its caps nor its joins.
constexpr double kThinLineWidth = 2;
// The outline of a line without width, in pixels.
constexpr double kHairlineWidth = 1;
// How far a transformation may stretch one direction against another before the width shows it.
constexpr double kDistortionTolerance = 0.05;
// About as many points as the outline of a stroke has, and holds while it is made, for each point
// of its centre line. Both count against the job's memory.
constexpr size_t kOutlinePointsPerPoint = 8;

// `reach` is the line's width along the diagonal, in device space.
bool IsDistorted(const GxMatrix& ctm, double reach, double pixel_size) {
  const auto shows = [&](GxPoint first, GxPoint second) {
    const double ratio = ctm.DTransform(second).Length() / ctm.DTransform(first).Length();
    const double excess = std::fabs(ratio - 1);
    return excess * reach > pixel_size && excess > kDistortionTolerance;
  };
  return shows({1, 1}, {-1, 1}) || shows({1, 0}, {0, 1});
}

bool DriverHasStyle(const DvCaps& caps, const StrokeStyle& style, bool has_joins) {
  const bool line_caps[] = {caps.butt_cap, caps.round_cap, caps.square_cap};
  const bool joins[] = {caps.miter_join, caps.round_join, caps.bevel_join};
  return line_caps[static_cast<size_t>(style.cap)] &&
         (!has_joins || joins[static_cast<size_t>(style.join)]);
}

bool DriverCanStroke(PsiContext& ctx) {
  const DvCaps& caps = ctx.device.caps;
  const GxBlock& block = PSGX_Block(ctx);
  if (!caps.butt_cap && !caps.round_cap && !caps.square_cap) return false;
  if (PSGX(ctx).CurrentPattern()) return false;

  const GxPoint reach = block.ctm.DTransform({block.stroke.width, block.stroke.width});
  if (std::max(std::fabs(reach.x), std::fabs(reach.y)) <= kThinLineWidth * caps.pixel_size) {
    return true;
  }
  // A singular matrix leaves no space to build an outline in.
  if (!caps.free_transform_lines && IsDistorted(block.ctm, reach.Length(), caps.pixel_size) &&
      block.ctm.Determinant() != 0) {
    return false;
  }
  return block.clip.Complexity() <= caps.vector_cliplvl &&
         DriverHasStyle(caps, block.stroke, block.path->Count() >= 3);
}

// The current path without curves and with its dashes applied, in user space.
Ref<Pth> DashedUserPath(PsiContext& ctx) {
  const GxBlock& block = PSGX_Block(ctx);
  // Each pass over a long path takes a while: the host hears of each.
  DvProgress& progress = ctx.device.progress;
  Ref<Pth> path = Pth::New();
  path->AppendPath(*block.path);
  progress.Pass(1);
  PATH_FlattenForStroke(ctx, *path);
  progress.Pass(1);
  path->MergeNearPoints(kOutlineSamePoint * ctx.device.caps.pixel_size);
  progress.Pass(1);
  path->Transform(PSMATRIX_Invert(block.ctm));
  progress.Pass(1);
  if (block.dash.count == 0) return path;
  const std::span<const float> lengths = block.dash.Lengths();
  return Pth_Dash(*path, std::vector<double>(lengths.begin(), lengths.end()), block.dash.offset,
                  std::nullopt, [&] { ctx.device.progress.Step(); });  // each dash is a step
}

// In device space, where the line is at least `least_width` pixels wide.
Ref<Pth> Outline(PsiContext& ctx, double least_width) {
  const GxBlock& block = PSGX_Block(ctx);
  const Ref<Pth> centre_line = DashedUserPath(ctx);
  ctx.vm.RequireRoom(PATH_Bytes(*centre_line) * kOutlinePointsPerPoint);
  StrokeStyle style = block.stroke;
  style.width = std::max(std::fabs(style.width), least_width / PSSTROKE_DeviceLength(block.ctm, 1));
  const double pixel = ctx.device.caps.pixel_size;
  const GxMatrix& ctm = block.ctm;
  const GxMatrix to_pixels = {ctm.a / pixel, ctm.b / pixel, ctm.c / pixel, ctm.d / pixel, 0, 0};
  Ref<Pth> outline = Pth_StrokeOutline(*centre_line, style, to_pixels);
  outline->Transform(block.ctm);
  outline->SetTag(kStrokeOutlineTag);
  return outline;
}

DvLineArgs SolidLine(const GxBlock& block, const DvColor& color) {
  const double width = PSSTROKE_DeviceLength(block.ctm, block.stroke.width);
  DvLineArgs line;
  line.width = std::max(1, RoundToPixel(width));
  line.width_f = static_cast<float>(width);
  line.cap = block.stroke.cap;
  line.join = block.stroke.join;
  line.miter_limit = static_cast<float>(block.stroke.miter_limit);
  line.color = color;
  line.alpha = block.stroke_alpha;
  return line;
}

void AddDashes(const GxBlock& block, DvLineArgs& line) {
  const auto scale = static_cast<float>(PSSTROKE_DeviceLength(block.ctm, 1));
  for (const float length : block.dash.Lengths()) line.dashes[line.n_dash++] = length * scale;
  line.dash_offset = block.dash.offset * scale;
}

void StrokeByDriver(PsiContext& ctx) {
  const std::optional<DvColor> color = PSCOLOR_StrokeColor(ctx);
  if (!color) return;
  const DvCaps& caps = ctx.device.caps;
  GxBlock& block = PSGX_Block(ctx);
  DvLineArgs line = SolidLine(block, *color);
  if (block.dash.count > caps.n_dash) {
    block.path.Assign(DashedUserPath(ctx));
    block.path.Edit().Transform(block.ctm);
  } else {
    if (block.dash.count > 0) AddDashes(block, line);
    if (!caps.lcurves || block.clip.Complexity() > caps.vector_cliplvl) {
      PATH_Flatten(ctx, block.path.Edit());
    }
  }
  line.path = &*block.path;
  PSSTROKE_SendLine(ctx, line);
}

}  // namespace

double PSSTROKE_DeviceLength(const GxMatrix& ctm, double length) {
  return ctm.DTransform({length, length}).Length() / std::numbers::sqrt2;
}

void PSSTROKE_Stroke(PsiContext& ctx) {
  PsGraphics& graphics = PSGX(ctx);
  GxBlock& block = graphics.Block();
  if (block.no_paint || block.path->IsEmpty()) return;
  const ScopeExit consume = [&] { block.path.Clear(); };
  if (graphics.DiscardsMarks()) return;
  if (DriverCanStroke(ctx)) return StrokeByDriver(ctx);
  PSFILL_Fill(ctx, *Outline(ctx, kHairlineWidth), FillRule::kNonZero);
}

void PSSTROKE_StrokePath(PsiContext& ctx) {
  GxBlock& block = PSGX_Block(ctx);
  if (block.path->IsEmpty()) return;
  Ref<Pth> outline = Outline(ctx, block.stroke.width == 0 ? kHairlineWidth : 0);
  // The outline becomes the current path, which counts against the job's memory and may hold no
  // more points than one that the job builds; without this a job that takes the outline of the
  // outline in a loop would grow it without end, and spend ever longer on each.
  if (outline->Count() > kMaxDrawnPathPoints) ERR_Raise(PSE::limitcheck);
  ctx.vm.RequireRoom(PATH_Bytes(*outline));
  block.path.Assign(std::move(outline));
}

void PSSTROKE_SendLine(PsiContext& ctx, DvLineArgs& line) {
  PsGraphics& graphics = PSGX(ctx);
  const ClpState& clip = graphics.Block().clip;
  Ref<Pth> clipped;
  const ScopedValue<const Pth*> whole(line.path);
  if (clip.Complexity() > ctx.device.caps.vector_cliplvl) {
    clipped = Pth::FromOutline(clip.Region().ClipPolyline(line.path->ExportIntPoints()));
    if (clipped->IsEmpty()) return;
    line.path = clipped.get();
  }
  if (graphics.Paint(DvRequest::kLine, line) != DvAnswer::kDone) ERR_Raise(PSE::unregistered);
}

}  // namespace veltrip
