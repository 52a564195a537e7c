#include "raster/agg/agg_target.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace veltrip {
namespace {

// One colour, seen through coverage if that is given.
class SolidSource final : public SpanSource {
 public:
  explicit SolidSource(const PackedColor& color, const RasterView& coverage = {})
      : color_(color), coverage_(coverage) {}

  SourceSpan Generate(int x, int y, int) override {
    return {color_.bytes(), true, coverage_ ? coverage_.At(x, y) : nullptr};
  }

 private:
  const PackedColor& color_;
  const RasterView coverage_;
};

class GroupSource final : public SpanSource {
 public:
  // The group's shape matters only to a surface that keeps one; its alpha already includes it.
  GroupSource(const RasterView& pixels, const RasterView* shape, const PixelFormat& format,
              uint32_t alpha, std::vector<uint8_t>& scratch)
      : pixels_(pixels), shape_(shape), format_(format), alpha_(alpha), scratch_(scratch) {
    scratch.resize(pixels.box.Width() * format.PixelBytes());
  }

  SourceSpan Generate(int x, int y, int count) override {
    SourceSpan span = {pixels_.At(x, y)};
    if (shape_) span.covers = shape_->At(x, y);
    if (alpha_ != static_cast<uint32_t>(format_.Maximum())) {
      ScalePixels(format_, span.pixels, count, alpha_, scratch_.data());
      span.pixels = scratch_.data();
    }
    return span;
  }

 private:
  const RasterView pixels_;
  const RasterView* const shape_;
  const PixelFormat& format_;
  const uint32_t alpha_;
  std::vector<uint8_t>& scratch_;
};

// The rows of a raster lie too far apart for the processor to foresee which it will need. This
// follows the two sides of a shape, and has the pixels fetched where they are heading.
class RowForecast {
 public:
  RowForecast(const RasterView& pixels, const GxIRect& area) : pixels_(pixels), area_(area) {}

  void Follow(const RunRow& row) {
    const int left = row.runs.front().x0, right = row.runs.back().x1 - 1;
    if (row.y + kRowsAhead < area_.y1) {
      Fetch(left + (left - left_) * kRowsAhead, row.y + kRowsAhead);
      Fetch(right + (right - right_) * kRowsAhead, row.y + kRowsAhead);
    }
    left_ = left;
    right_ = right;
  }

 private:
  static constexpr int kRowsAhead = 6;

  // Not inlined, it would count as a function without effect, and be dropped.
  [[gnu::always_inline]] void Fetch(int x, int y) const {
    __builtin_prefetch(pixels_.At(std::clamp(x, area_.x0, area_.x1 - 1), y), 1);
  }

  const RasterView pixels_;
  const GxIRect area_;
  int left_ = 0;
  int right_ = 0;
};

}  // namespace

void AggTarget::ResetClip() {
  clip_.Reset();
  carved_ = {};
}

void AggTarget::SetSoftMask(const tk_AggSoftMask* mask) {
  if (soft_mask_.get() != mask) soft_mask_ = mask;
}

bool AggTarget::IsVisible(const tk_Path& path, double distance) const {
  const GxIRect visible = VisibleBox();
  return path.NodeCount() >= 2 && !visible.IsEmpty() &&
         tk_RectIntersect(path.GetBBox().Inflated(distance), visible.ToRect());
}

void AggTarget::SetFillColor(std::span<const double> channels, double alpha) {
  color_ = PackedColor(format(), channels, alpha);
  SetAlpha(alpha);
}

uint32_t AggTarget::ImageAlpha() const {
  return static_cast<uint32_t>(alpha_ * format().Maximum());
}

bool AggTarget::Prepare(const GxIRect& area) {
  if (area.IsEmpty()) return false;
  BuildClipMask();
  surface_.Touch(area);
  PrepareWorkspace(area);
  return true;
}

bool AggTarget::PrepareToReplace(const GxIRect& area) {
  if (area.IsEmpty()) return false;
  BuildClipMask();
  if (ReplacesBox()) {
    surface_.TouchToReplace(area);
  } else {
    surface_.Touch(area);
  }
  PrepareWorkspace(area);
  return true;
}

void AggTarget::BuildClipMask() {
  const CoverageCurve& curve = workspace_.clip_curve;
  clip_mask_ = workspace_.draft ? clip_.Mask(workspace_.clip_rasterizer, curve.Binary())
                                : clip_.Mask(workspace_.clip_rasterizer, curve);
}

void AggTarget::PrepareWorkspace(const GxIRect& area) {
  if (workspace_.covers.size() < static_cast<size_t>(area.Width()))
    workspace_.covers.resize(area.Width());
  if (soft_mask_ && surface_.shape() && workspace_.shape_covers.size() < workspace_.covers.size())
    workspace_.shape_covers.resize(workspace_.covers.size());
  if (carving_ && !carved_) {
    carved_ = carving_storage_.Allocate(surface_.box(), 1);
    std::memset(carved_.data, kFullCover, carved_.stride * carved_.box.Height());
  }
}

ScanConverter& AggTarget::BeginShape() {
  workspace_.rasterizer.Reset(VisibleBox());
  return workspace_.rasterizer;
}

GxIRect AggTarget::RewindShape(FillRule rule, const CoverageCurve& curve) {
  if (!workspace_.draft && !carving_) return workspace_.rasterizer.Rewind(rule, curve);
  binary_curve_ = curve.Binary();
  return workspace_.rasterizer.Rewind(rule, binary_curve_);
}

// An opaque colour replaces the rows that it covers whole, which a page then does not erase first;
// the other rows are made ready one at a time.
void AggTarget::FillRasterized(FillRule rule, const CoverageCurve& curve) {
  const GxIRect area = RewindShape(rule, curve);
  // Row by row costs more than the whole area at once, unless much of it is left unerased.
  const bool opaque =
      surface_.WouldStoreMuchOf(area) && alpha_ == 1 && workspace_.rasterizer.IsBox();
  if (!(opaque ? PrepareToReplace(area) : Prepare(area))) return;
  if (HasPixelMasks() || !blender_.IsPlain()) {
    SolidSource source(color_);
    return PaintShape(source);
  }
  RowForecast forecast(surface_.pixels(), area);
  const auto paint_rows = [&]<bool kReplaces>(std::bool_constant<kReplaces>) {
    for (RunRow row; workspace_.rasterizer.NextRow(row);) {
      if (clip_mask_) row.runs = Clipped(row);
      if (row.runs.empty()) continue;
      if constexpr (kReplaces) ReadyRow(row);
      forecast.Follow(row);
      blender_.PaintRuns(row, color_);
    }
  };
  if (opaque && ReplacesBox()) return paint_rows(std::true_type{});
  paint_rows(std::false_type{});
}

// A run of more than one pixel that is covered whole is stored, not blended, by every kernel, and
// replaces what lies beneath; the pixels on either side of the first are made ready.
void AggTarget::ReadyRow(const RunRow& row) {
  const int x0 = row.runs.front().x0, x1 = row.runs.back().x1, y = row.y;
  const auto whole = std::ranges::find_if(
      row.runs, [](const CoverRun& run) { return run.cover == kFullCover && run.x1 - run.x0 > 1; });
  if (whole == row.runs.end()) return surface_.Touch({x0, y, x1, y + 1});
  if (x0 < whole->x0) surface_.Touch({x0, y, whole->x0, y + 1});
  surface_.ReplaceRow(y, whole->x0, whole->x1);
  if (whole->x1 < x1) surface_.Touch({whole->x1, y, x1, y + 1});
}

void AggTarget::FillClip() {
  const GxIRect box = clip_.box();
  surface_.Touch(box);
  for (int y = box.y0; y < box.y1; ++y)
    blender_.Blend(box.x0, y, box.Width(), {color_.bytes(), true});
}

void AggTarget::DrawCoverage(const tk_Coverage& coverage, GxIPt corner) {
  const RasterView view = {
      const_cast<uint8_t*>(coverage.data),
      coverage.stride,
      1,
      {corner.x, corner.y, corner.x + coverage.width, corner.y + coverage.height}};
  const GxIRect area = view.box.Intersect(VisibleBox());
  if (!Prepare(area)) return;
  if (!clip_mask_ && !HasPixelMasks() && blender_.IsPlain())
    return blender_.PaintCoverage(area, view, color_);
  SolidSource source(color_, view);
  PaintBox(area, source);
}

void AggTarget::DrawGroup(Surface& group) {
  const GxIRect area = group.touched().Intersect(VisibleBox());
  if (surface_.TakePixels(group, area)) return CompositeInPlace(area, surface_.background());
  if (!Prepare(area)) return;
  GroupSource source(group.pixels(), surface_.shape() ? &group.shape() : nullptr, group.format(),
                     ImageAlpha(), workspace_.pixels);
  PaintBox(area, source);
}

// What was not painted is the paper already, or becomes it.
void AggTarget::DrawPageGroup(const PackedColor& paper) {
  const GxIRect box = surface_.box();
  const GxIRect painted = surface_.painted().Intersect(box);
  const GxIRect area = painted.Intersect(VisibleBox());
  surface_.Touch(painted);
  surface_.RefillUnstored({}, paper);
  for (int y = box.y0; y < box.y1; ++y) {
    // A page's row may hold only some of its pixels, and the value of the fill stands for the rest.
    const PendingFill::Stretch stored = surface_.StoredPart(y);
    const auto fill = [&](int x0, int x1) {
      if (x0 < x1) surface_.Fill({x0, y, x1, y + 1}, paper);
    };
    if (area.IsEmpty() || y < area.y0 || y >= area.y1) {
      fill(stored.x0, stored.x1);
    } else {
      fill(stored.x0, std::min(area.x0, stored.x1));
      fill(std::max(area.x1, stored.x0), stored.x1);
    }
  }
  surface_.ChangeBackground(paper);
  CompositeInPlace(area, paper);
}

// Each row of the area is moved aside, and the paper put in its place to be composited onto.
void AggTarget::CompositeInPlace(const GxIRect& area, const PackedColor& paper) {
  if (!Prepare(area)) return;
  std::vector<uint8_t> own(area.Width() * format().PixelBytes());
  const RasterView moved = {own.data(), 0, format().PixelBytes(), area};  // one row for all
  GroupSource source(moved, nullptr, format(), ImageAlpha(), workspace_.pixels);
  const CoverRun whole = {area.x0, area.x1, kFullCover};
  for (int y = area.y0; y < area.y1; ++y) {
    std::memcpy(own.data(), surface_.pixels().At(area.x0, y), own.size());
    surface_.Fill({area.x0, y, area.x1, y + 1}, paper);
    PaintRow({y, {&whole, 1}}, source);
    PassBoxRow(area);
  }
}

void AggTarget::PaintShape(SpanSource& source) {
  for (RunRow row; workspace_.rasterizer.NextRow(row);) PaintRow(row, source);
}

void AggTarget::PaintBox(const GxIRect& box, SpanSource& source, bool bottom_up) {
  const CoverRun whole = {box.x0, box.x1, kFullCover};
  for (int i = 0; i < box.Height(); ++i) {
    PaintRow({bottom_up ? box.y1 - 1 - i : box.y0 + i, {&whole, 1}}, source);
    PassBoxRow(box);
  }
}

// The cost of painting is the request's, counted by its sender; the progress callback hears of it
// row by row, since a box may be as large as the page, and the source behind it a small image.
void AggTarget::PassBoxRow(const GxIRect& box) const {
  constexpr int kPixelsPerStep = 1024;
  if (workspace_.progress) workspace_.progress->Pass(1 + box.Width() / kPixelsPerStep);
}

std::span<const CoverRun> AggTarget::Clipped(const RunRow& row) {
  workspace_.runs.clear();
  IntersectRuns(row.runs, clip_mask_->Row(row.y), workspace_.runs);
  return workspace_.runs;
}

void AggTarget::PaintRow(const RunRow& row, SpanSource& source) {
  std::span<const CoverRun> runs = clip_mask_ ? Clipped(row) : row.runs;
  while (!runs.empty()) {
    size_t count = 1;
    while (count < runs.size() && runs[count].x0 == runs[count - 1].x1) ++count;
    PaintStretch(row.y, runs.first(count), source);
    runs = runs.subspan(count);
  }
}

// The runs follow one another without a gap.
void AggTarget::PaintStretch(int y, std::span<const CoverRun> runs, SpanSource& source) {
  const int x = runs.front().x0, count = runs.back().x1 - x;
  SourceSpan span = source.Generate(x, y, count);
  if (runs.size() > 1 || runs[0].cover != kFullCover || HasPixelMasks()) {
    uint8_t* const covers = workspace_.covers.data();
    for (const CoverRun& run : runs) std::memset(covers + (run.x0 - x), run.cover, run.x1 - run.x0);
    if (span.covers) MaskCovers(covers, span.covers, count);
    // Groups that keep the shape of their objects need the covers without the mask.
    uint8_t* const shape = workspace_.shape_covers.data();
    const bool keeps_shape = soft_mask_ && !soft_mask_->IsDeep() && surface_.shape();
    if (keeps_shape) std::memcpy(shape, covers, count);
    if (soft_mask_ && !soft_mask_->IsDeep()) soft_mask_->Apply(x, y, count, covers);
    if (carved_) MaskCovers(covers, carved_.At(x, y), count);
    if (carved_ && keeps_shape) MaskCovers(shape, carved_.At(x, y), count);
    if (keeps_shape) span.shape = shape;
    for (int i = 0; carving_ && i < count; ++i)
      if (covers[i] != 0) *carved_.At(x + i, y) = 0;
    span.covers = covers;
  }
  if (soft_mask_ && soft_mask_->IsDeep())
    span = soft_mask_->Apply(format(), x, y, count, span, workspace_.masked_pixels);
  blender_.Blend(x, y, count, span);
}

}  // namespace veltrip
