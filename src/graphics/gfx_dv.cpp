#include "graphics/gfx_dv.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "color/clr_pat.h"
#include "geometry/stroke.h"
#include "runtime/numeric.h"
#include "runtime/scope.h"

namespace veltrip {
namespace {

// By LineCap and LineJoin.
constexpr DvQuery kCapQueries[] = {DvQuery::kButtCap, DvQuery::kRoundCap, DvQuery::kSquareCap};
constexpr DvQuery kJoinQueries[] = {DvQuery::kMiterJoin, DvQuery::kRoundJoin, DvQuery::kBevelJoin};

// The factor by which a matrix stretches lengths, measured along the diagonal.
double DiagonalScale(const GxMatrix& matrix) {
  return matrix.DTransform({1, 1}).Length() / std::numbers::sqrt2;
}

bool IsPattern(const Clr& color) { return color.GetType() == ClrType::kPattern; }

bool ClipsAlike(const ClipPath& a, const ClipPath& b) {
  return a.rule == b.rule && std::ranges::equal(a.path->Points(), b.path->Points()) &&
         std::ranges::equal(a.path->Kinds(), b.path->Kinds());
}

// Makes the last clip stand for the next one too where one rectangle can say both.
bool MergeRectangles(ClipPath& last, const ClipPath& next) {
  const std::optional<GxRect> last_rect = last.path->GetRect();
  const std::optional<GxRect> next_rect = next.path->GetRect();
  if (!last_rect || !next_rect) return false;
  last = {Pth::FromRect(tk_RectIntersect(*last_rect, *next_rect).value_or(GxRect()))};
  return true;
}

double Cross(GxPoint a, GxPoint b) { return a.x * b.y - a.y * b.x; }

// The corners of a path that is one polygon of straight lines, taken as closed.
std::optional<std::vector<GxPoint>> SinglePolygon(const Pth& path) {
  const std::span<const PthKind> kinds = path.Kinds();
  if (kinds.empty() || kinds[0] != PthKind::kMove) return std::nullopt;
  std::vector<GxPoint> corners;
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] == PthKind::kCurve || (i > 0 && kinds[i] == PthKind::kMove)) return std::nullopt;
    if (kinds[i] == PthKind::kClose && i + 1 != kinds.size()) return std::nullopt;
    if (kinds[i] != PthKind::kClose) corners.push_back(path.Points()[i]);
  }
  return corners;
}

// Whether a polygon goes once around, turning one way only, and encloses something.
bool IsConvex(std::span<const GxPoint> corners) {
  const size_t count = corners.size();
  int turn = 0, heading = 0, x_reversals = 0;  // heading: the sign of the last move along x
  for (size_t i = 0; i <= count; ++i) {
    const GxPoint in = corners[i % count] - corners[(i + count - 1) % count];
    const GxPoint out = corners[(i + 1) % count] - corners[i % count];
    const double cross = Cross(in, out);
    if (cross != 0) {
      const int sign = cross > 0 ? 1 : -1;
      if (turn == -sign) return false;
      turn = sign;
    }
    if (out.x != 0) {
      const int sign = out.x > 0 ? 1 : -1;
      x_reversals += heading == -sign;
      heading = sign;
    }
  }
  // Going once around turns back along x twice.
  return turn != 0 && x_reversals <= 2;
}

// The part of a polygon inside a convex one, cut along each side in turn. Where the polygon
// leaves a side the cut follows the side, so that every point inside keeps its winding number,
// and the part is clipped alike by either rule.
std::vector<GxPoint> CutToConvex(std::vector<GxPoint> polygon, std::span<const GxPoint> convex) {
  constexpr double kSamePoint = 1.0 / 1024;  // in pixels
  double turn = 0;
  for (size_t i = 0; i < convex.size(); ++i)
    turn += Cross(convex[i], convex[(i + 1) % convex.size()]);
  std::vector<GxPoint> cut;
  for (size_t side = 0; side < convex.size() && !polygon.empty(); ++side) {
    const GxPoint from = convex[side], along = convex[(side + 1) % convex.size()] - from;
    const auto depth = [&](GxPoint point) {  // positive inside
      return turn > 0 ? Cross(along, point - from) : -Cross(along, point - from);
    };
    const auto add = [&cut](GxPoint point) {
      if (cut.empty() || !cut.back().IsNear(point, kSamePoint)) cut.push_back(point);
    };
    cut.clear();
    for (size_t i = 0; i < polygon.size(); ++i) {
      const GxPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
      const double depth_a = depth(a), depth_b = depth(b);
      if (depth_a >= 0) add(a);
      if ((depth_a < 0) != (depth_b < 0)) add(a + (b - a) * (depth_a / (depth_a - depth_b)));
    }
    while (cut.size() > 1 && cut.back().IsNear(cut.front(), kSamePoint)) cut.pop_back();
    if (cut.size() < 3) cut.clear();
    polygon.swap(cut);
  }
  return polygon;
}

// Makes the last clip stand for the next one too where the next is a convex polygon and the last
// one polygon of a few corners: their common part is as simple.
bool MergeConvex(ClipPath& last, const ClipPath& next) {
  constexpr size_t kMostCorners = 64;
  const std::optional<std::vector<GxPoint>> convex = SinglePolygon(*next.path);
  if (!convex || convex->size() < 3 || convex->size() > kMostCorners || !IsConvex(*convex))
    return false;
  std::optional<std::vector<GxPoint>> polygon = SinglePolygon(*last.path);
  if (!polygon || polygon->size() < 3) return false;
  const std::vector<GxPoint> common = CutToConvex(std::move(*polygon), *convex);
  if (common.size() > kMostCorners) return false;
  Ref<Pth> path = Pth::New();
  for (const GxPoint corner : common) {
    if (path->IsEmpty())
      path->MoveTo(corner);
    else
      path->LineTo(corner);
  }
  if (!path->IsEmpty()) {
    path->ClosePath();
    path->ExtendBBox(GxRect::BBox(common));  // found once
  }
  last.path = std::move(path);
  return true;
}

bool Holds(const GxRect& outer, const GxRect& inner) {
  return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 &&
         outer.y1 >= inner.y1;
}

// Each point at the nearest corner of a pixel, the same on either side of the origin.
IntPath RoundToPixels(const Pth& path) {
  IntPath rounded;
  for (size_t i = 0; i < path.Count(); ++i) {
    const GxPoint point = path.Points()[i];
    rounded.Append(path.Kinds()[i], {RoundToPixel(point.x), RoundToPixel(point.y)});
  }
  return rounded;
}

// The pixels whose centres lie inside every path of the list, near enough. Each path costs the
// page work for every row that it spans, as at 72 dpi: `scale` is the device's pixels to a point.
Rgn PixelsInside(std::span<const ClipPath> paths, std::optional<Rgn> known, DvProgress* progress,
                 double scale) {
  constexpr double kStepsPerRow = 4;
  constexpr double kMostRows = 1 << 19;  // rows further out lie on no device and are not scanned
  Rgn pixels = known.value_or(Rgn::NewAll());
  for (const ClipPath& entry : paths.subspan(known ? 1 : 0)) {
    if (progress && !entry.path->IsEmpty()) {
      const double rows = std::min(entry.path->GetBBox().Normalized().Height(), kMostRows);
      progress->Step(1 + SaturateCast<uint64_t>(rows / scale * kStepsPerRow));
    }
    pixels =
        pixels.Intersect(Rgn::FromPolygon(RoundToPixels(*entry.path->Flattened()), entry.rule));
  }
  return pixels;
}

}  // namespace

Ref<GfxDv> GfxDv::New(Ref<Dv> device) {
  return Make<GfxDv>(device ? std::move(device) : Make<Dv>());
}

GfxDv::GfxDv(Ref<Dv> device)
    : device_(std::move(device)),
      masking_{BaseClip(), nullptr},
      glyph_brackets_(DeviceCan(DvQuery::kCachesGlyphs)),
      all_text_modes_(DeviceCan(DvQuery::kAllTextModes)),
      glyph_path_(Pth::New()) {
  SetCTM(device_->GetDefaultMatrix().value_or(GxMatrix::Scaling(0, 0)));
}

void GfxDv::Save() {
  GfxImpl::Save();
  saved_masking_.push_back(masking_);
}

void GfxDv::RestoreState(bool with_path) {
  GfxImpl::RestoreState(with_path);
  if (saved_masking_.empty()) return;
  const Masking ended = std::exchange(masking_, std::move(saved_masking_.back()));
  saved_masking_.pop_back();
  if (masking_.soft_mask != ended.soft_mask) device_->SetSoftMask(masking_.soft_mask.get());
  if (masking_.clip != ended.clip) device_->SetClip(masking_.clip->paths);
}

// Attributes.

void GfxDv::Push(GxDirtyBits bits) {
  const GxDirtyBits changed = TakeDirtyBits(bits);
  if (changed == 0) return;
  PushLine(changed);
  PushFont(changed);
  PushPaint(changed);
}

void GfxDv::PushLine(GxDirtyBits changed) {
  const GxAttr& attrs = GetAttributes();
  if (changed & dirty::kLineCap) device_->SetLineCap(attrs.line.cap);
  if (changed & dirty::kLineJoin) device_->SetLineJoin(attrs.line.join);
  if (changed & dirty::kMiterLimit) device_->SetMiterLimit(attrs.line.miter_limit);
  if (changed & dirty::kLineWidth) {
    device_->SetLineWidth(std::fabs(attrs.line.width) * DiagonalScale(GetCTM()));
  }
  if (changed & dirty::kDash) {
    const double scale = DiagonalScale(GetCTM());
    DashPattern dash = attrs.dash;
    dash.phase *= scale;
    for (double& length : dash.lengths) length *= scale;
    device_->SetDash(dash);
  }
  if (changed & dirty::kFillRule) device_->SetFillRule(attrs.fill_rule);
}

void GfxDv::PushPaint(GxDirtyBits changed) {
  const GxAttr& attrs = GetAttributes();
  if (changed & dirty::kFillColor) device_->SetFillColor(*attrs.fill_color);
  if (changed & dirty::kStrokeColor) device_->SetStrokeColor(*attrs.stroke_color);
  if (changed & dirty::kStrokeAlpha) device_->SetStrokeAlpha(attrs.stroke_alpha);
  if (changed & dirty::kFillAlpha) device_->SetFillAlpha(attrs.fill_alpha);
  if (changed & dirty::kBlendMode) device_->SetBlendMode(attrs.blend_mode);
  if (changed & dirty::kOverprint) device_->SetOverprint(attrs.overprint);
}

void GfxDv::SetColorMode(Clr& color, const Clr* on_device, ColorMode mode, GxDirtyBits bit) {
  if (color.GetColorMode() != mode) color.SetColorMode(mode);
  if (!on_device || on_device->GetColorMode() != mode) MarkDirty(bit);
}

void GfxDv::SetFillMode(ColorMode mode) {
  SetColorMode(*GetFillColor(), device_->GetAttributes().fill_color.get(), mode, dirty::kFillColor);
}

void GfxDv::SetStrokeMode(ColorMode mode) {
  SetColorMode(*GetStrokeColor(), device_->GetAttributes().stroke_color.get(), mode,
               dirty::kStrokeColor);
}

// Filling.

bool GfxDv::Fill(FillRule rule) {
  // A pattern's cell is drawn through this very object, so the path is held on to.
  return FillShape(*SharePath(), rule, ColorMode::kFill);
}

bool GfxDv::FillShape(const Pth& path, FillRule rule, ColorMode mode) {
  if (GetFillColor()->IsNone()) return false;
  SetFillRule(rule);
  SetFillMode(mode);
  Push(kFillBits);
  if (DeviceCan(DvQuery::kFillCurves)) return device_->FillPath(path);
  return device_->FillPath(*path.Flattened());
}

void GfxDv::PaintShape(Ref<Pth> path, FillRule rule, ColorMode mode) {
  if (path->IsEmpty() || FillShape(*path, rule, mode)) return;
  const Ref<ClrPat> pattern = Cast<ClrPat>(GetFillColor());
  if (!pattern) return;
  Save();
  const ScopeExit restore([this] { RestoreWithPath(); });
  SetPath(path);
  pattern->FillPath(*path, rule);
}

// Stroking.

bool GfxDv::Stroke() { return StrokeShape(*SharePath(), ColorMode::kStroke); }

bool GfxDv::StrokeShape(const Pth& path, ColorMode mode) {
  if (GetStrokeColor()->IsNone()) return false;
  if (!DeviceCanStroke(path)) {
    FillStrokeOutline(path, mode);
    return true;
  }
  const GxAttr& attrs = GetAttributes();
  device_->SetParam(GetCTM(), attrs.line.width);
  SetStrokeMode(mode);
  if (std::cmp_greater(attrs.dash.count, device_->Query(DvQuery::kMaxDashCount))) {
    if (!GetCTM().TryInverse()) return false;
    Push(kStrokeBits & ~dirty::kDash);
    device_->SetDash({});
    MarkDirty(dirty::kDash);
    return device_->StrokePath(*DashForDevice(path));
  }
  Push(kStrokeBits);
  if (DeviceCan(DvQuery::kStrokeCurves)) return device_->StrokePath(path);
  return device_->StrokePath(*path.Flattened());
}

double GfxDv::PixelSize() const { return std::max(device_->Query(DvQuery::kPixelSize), 1); }

bool GfxDv::DeviceCanStroke(const Pth& path) const {
  constexpr double kShortestSegment = 0.0625;  // of the line's width
  constexpr double kThinLine = 2;              // pixels
  const auto can = [this](DvQuery what) { return DeviceCan(what); };
  if (IsPattern(*GetStrokeColor()) || std::ranges::none_of(kCapQueries, can)) return false;

  const StrokeStyle& line = GetAttributes().line;
  const GxPoint pen = GetCTM().DTransform({line.width, line.width});
  if (path.Count() == 2 &&
      path.Points()[0].Distance(path.Points()[1]) < pen.Length() * kShortestSegment) {
    return false;
  }
  const double pixel = PixelSize();
  if (std::max(std::fabs(pen.x), std::fabs(pen.y)) <= kThinLine * pixel) return true;

  if (!can(DvQuery::kDistortedStrokes) && IsStrokeDistorted(pen.Length(), pixel)) return false;
  const std::vector<ClipPath>& clips = masking_.clip->paths;
  const int clip_level = device_->Query(DvQuery::kClipLevel);
  if (!clips.empty() && clip_level < static_cast<int>(PthShape::kGeneral) &&
      clip_level < static_cast<int>(clips.back().path->Classify())) {
    return false;
  }
  return can(kCapQueries[static_cast<size_t>(line.cap)]) &&
         can(kJoinQueries[static_cast<size_t>(line.join)]);
}

// Whether the transformation makes the pen visibly oval.
bool GfxDv::IsStrokeDistorted(double device_width, double pixel_size) const {
  constexpr double kTolerance = 0.15;
  const GxMatrix& ctm = GetCTM();
  const auto differ = [&](GxPoint a, GxPoint b) {
    const double excess = std::fabs(ctm.DTransform(a).Length() / ctm.DTransform(b).Length() - 1);
    return excess > kTolerance && excess * device_width > pixel_size;
  };
  return differ({1, -1}, {1, 1}) || differ({0, 1}, {1, 0});
}

void GfxDv::FillStrokeOutline(const Pth& path, ColorMode mode) {
  if (!GetCTM().TryInverse()) return;
  Save();
  const ScopeExit restore([this] { RestoreWithPath(); });
  const GxAttr& attrs = GetAttributes();
  // A device keeps thin lines visible, but it is never given those in a pattern.
  const double one_pixel = PixelSize() / DiagonalScale(GetCTM());
  if (IsPattern(*attrs.stroke_color) && std::fabs(attrs.line.width) < one_pixel) {
    SetLineWidth(one_pixel);
  }
  const Ref<Pth> outline = OutlineStroke(path);
  SetFillColor(attrs.stroke_color);
  SetFillAlpha(attrs.stroke_alpha, attrs.stroke_alpha_is_shape);
  SetOverprint(std::nullopt, attrs.overprint.stroke, std::nullopt);
  if (DeviceCan(DvQuery::kNonZeroFill) || IsPattern(*attrs.fill_color)) {
    return PaintShape(outline, FillRule::kNonZero, mode);
  }
  outline->ForEachSubpath([&](size_t first, size_t count) {
    FillShape(*Pth::FromOutline(outline->GetIntPoints(first, count)), FillRule::kEvenOdd, mode);
  });
}

// The dashes of a path, none of them shorter than a pixel, in device space.
Ref<Pth> GfxDv::DashForDevice(const Pth& path) const {
  const double shortest = std::round(PixelSize() * DiagonalScale(GetCTM().Inverse()));
  DashPattern dash = GetAttributes().dash;
  for (double& length : dash.lengths) {
    if (length > 0) length = std::max(length, shortest);
  }
  Ref<Pth> dashes = Pth_Dash(*FlattenToUserSpace(path), dash.Lengths(), dash.phase, DashesSeen(),
                             [progress = GetProgress()] {
                               if (progress) progress->Step();  // each dash is a step of work
                             });
  dashes->Transform(GetCTM());
  return dashes;
}

// Clipping.

std::shared_ptr<const GfxDv::ClipList> GfxDv::BaseClip() const {
  auto clip = std::make_shared<ClipList>();
  if (const std::optional<GxRect> rect = device_->GetClipRect()) {
    clip->paths.push_back({Pth::FromRect(*rect)});
    clip->box = rect->Normalized();
  }
  return clip;
}

void GfxDv::AddClip(ClipPath entry) {
  // Some pages clip again and again and never restore. A rectangle that holds the whole clip
  // changes nothing, nor does any path once nothing is left, nor, in a long list, the path that
  // came last again. A rectangle after a rectangle becomes their common part, and so, in a long
  // list, does a convex polygon after a polygon. Beyond the longest list all paths become one
  // outline of whole pixels, so that the device and every copy of the list stay small.
  constexpr size_t kLongList = 16;
  constexpr size_t kLongestList = 256;
  const ClipList& old = *masking_.clip;
  if (old.box) {
    const std::optional<GxRect> rect = entry.path->GetRect();
    if (old.box->IsEmpty() || (rect && Holds(*rect, *old.box))) return;
  }
  if (old.paths.size() >= kLongList && ClipsAlike(old.paths.back(), entry)) return;
  auto clip = std::make_shared<ClipList>();
  // An empty path leaves nothing to paint.
  const GxRect box = entry.path->IsEmpty() ? GxRect() : entry.path->GetBBox();
  clip->box = old.box ? old.box->Intersect(box) : box;
  clip->paths.reserve(old.paths.size() + 1);
  clip->paths = old.paths;
  clip->merged = old.merged;
  const bool merges = !clip->paths.empty() &&
                      (MergeRectangles(clip->paths.back(), entry) ||
                       (clip->paths.size() >= kLongList && MergeConvex(clip->paths.back(), entry)));
  if (!merges) {
    clip->paths.push_back(std::move(entry));
  } else {
    if (clip->paths.size() == 1) clip->merged.reset();  // no longer the outline that was merged
    if (clip->paths.back().path->IsEmpty()) clip->box = GxRect();
  }
  if (clip->paths.size() > kLongestList) {
    const double scale = DiagonalScale(device_->GetDefaultMatrix().value_or(GxMatrix()));
    const Rgn pixels =
        PixelsInside(clip->paths, clip->merged, device_->GetProgress(), std::max(scale, 1e-6));
    Ref<Pth> outline = Pth::FromOutline(pixels.ToSquares());
    if (!outline->IsEmpty()) outline->ExtendBBox(pixels.GetBounds().ToRect());  // found once
    clip->paths = {{std::move(outline)}};
    clip->merged = pixels;
  }
  masking_.clip = std::move(clip);
  device_->SetClip(masking_.clip->paths);
}

void GfxDv::ResetClip() {
  masking_.clip = BaseClip();
  device_->SetClip(masking_.clip->paths);
}

std::optional<GxRect> GfxDv::GetClipBBox() const {
  const std::optional<GxRect>& box = masking_.clip->box;
  return box && box->IsEmpty() ? GxRect() : box;
}

// Images, shadings and transparency.

void GfxDv::DrawImage(Image& image) {
  Push(kPaintBits);
  ImageQuad quad = {{{0, 1}, {1, 1}, {0, 0}, {1, 0}}};
  GetCTM().TransformPoints(quad);
  image.SetFlipped(true);
  device_->DrawImage(image, quad);
}

bool GfxDv::BeginShading(const GxRect& box, const Pth* path, FillRule rule, ShaderSpec& shading) {
  Push(kFillBits);
  return device_->BeginShading(box, path, rule, shading);
}

bool GfxDv::BeginSoftMask(const GxRect& box, const SoftMaskParams& params) {
  Push(kPaintBits);
  if (!device_->BeginSoftMask(GetCTM().TransformBBox(box), params)) return false;
  ++soft_mask_depth_;
  return true;
}

DvSoftMask* GfxDv::EndSoftMask() {
  if (soft_mask_depth_ == 0) return nullptr;
  --soft_mask_depth_;
  Push(kPaintBits);
  masking_.soft_mask = device_->EndSoftMask();
  return GetSoftMask();
}

void GfxDv::SetSoftMask(Ref<DvSoftMask> mask) {
  device_->SetSoftMask(mask.get());
  masking_.soft_mask = std::move(mask);
}

void GfxDv::ClearSoftMask() {
  if (masking_.soft_mask) SetSoftMask(nullptr);
}

bool GfxDv::BeginGroup(const GxRect& box, Clr* space, uint32_t flags) {
  Push(kPaintBits);
  if (!device_->BeginGroup(GetCTM().TransformBBox(box), space, flags)) return false;
  ++group_depth_;
  return true;
}

void GfxDv::EndGroup() {
  if (group_depth_ == 0) return;
  --group_depth_;
  Push(kPaintBits);
  device_->EndGroup();
}

}  // namespace veltrip
