// The render target: one surface with its clip, soft mask and paint, and the operations that put
// shapes, images and gradients on it. All rasters of a page share the page's pixel coordinates.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "graphics/dv_progress.h"
#include "image/image.h"
#include "raster/agg/blender.h"
#include "raster/agg/clip_stack.h"
#include "raster/agg/soft_mask.h"
#include "raster/agg/span_source.h"
#include "raster/canvas/tk_canvas.h"

namespace veltrip {

class ImageSpans;

// What the targets of one back end share: settings, and storage that is kept between paints.
struct AggWorkspace {
  bool draft = false;  // no anti-aliasing
  CoverageCurve clip_curve{CoverageCurve::kAnyCover};
  bool gradient_diffusion = false;
  double gradient_dilation = 0;
  GxIPt page_origin;               // in the raster, which may be a band of the page
  DvProgress* progress = nullptr;  // hears of the rows of boxes as they are painted

  ScanConverter rasterizer;
  ScanConverter clip_rasterizer;
  std::vector<CoverRun> runs;
  std::vector<uint8_t> covers;
  std::vector<uint8_t> shape_covers;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> masked_pixels;  // a span under a soft mask deeper than the covers
};

class AggTarget {
 public:
  // Takes the arguments of a Surface. The converter may be null for RGB.
  template <typename... Arguments>
  AggTarget(AggWorkspace& workspace, RGBConverter* converter, Arguments&&... arguments)
      : workspace_(workspace),
        surface_(std::forward<Arguments>(arguments)...),
        blender_(surface_, converter),
        clip_(surface_.box()) {}

  Surface& surface() { return surface_; }
  const Surface& surface() const { return surface_; }
  const PixelFormat& format() const { return surface_.format(); }

  // What is painted is always seen through the clip and the soft mask, each once.
  void ResetClip();
  void ClipToBox(const GxRect& box) { clip_.ClipToBox(box); }
  void ClipToPath(const Ref<tk_Path>& path) { clip_.ClipToPath(path); }
  void SetSoftMask(const tk_AggSoftMask* mask);
  // While this is on, painting is not anti-aliased and takes each painted pixel out of the clip,
  // until that is reset.
  void SetMaskCarving(bool on) { carving_ = on; }
  const GxIRect& ClipBox() const { return clip_.box(); }
  bool ClipsNothing() const { return clip_.IsWhole(); }
  // The same, narrowed to where the soft mask lets anything show.
  GxIRect VisibleBox() const { return soft_mask_ ? soft_mask_->Narrow(clip_.box()) : clip_.box(); }
  // Whether the path has a segment, and comes within the distance of the visible box.
  bool IsVisible(const tk_Path& path, double distance) const;

  void SetBlendOp(BlendOp op) { blender_.SetBlendOp(op); }
  void SetColorantMask(const ColorantMask* mask) { blender_.SetColorantMask(mask); }
  // The alpha also applies to images and to other rasters.
  void SetFillColor(std::span<const double> channels, double alpha);
  void SetAlpha(double alpha) {
    alpha_ = ClampUnit(alpha);
    blender_.SetObjectAlpha(alpha_);
  }

  // Starts a shape; add its polygons to the result, and paint it with one of the next two.
  ScanConverter& BeginShape();
  void FillRasterized(FillRule rule, const CoverageCurve& curve);
  // Repeats a raster of this target's format; the matrix maps its pixels to the page's.
  void FillWithImage(FillRule rule, const CoverageCurve& curve, const RasterView& cell,
                     const GxMatrix& matrix);
  // Paints the fill colour over the clip's box, whatever masks there are.
  void FillClip();

  // Paints the fill colour through coverage that lies pixel on pixel.
  void DrawCoverage(const tk_Coverage& coverage, GxIPt corner);
  // Composites what has been painted on a group's surface. Onto a surface that has nothing yet,
  // the group's pixels become its own, composited where they lie.
  void DrawGroup(Surface& group);
  // A page that was blank, as `paper`, and was then cleared to be painted on as an isolated group:
  // composites what was painted onto the paper, just as DrawGroup would from a surface of its own.
  // The paper is then the page's background again, for the next group that finds the page blank.
  void DrawPageGroup(const PackedColor& paper);

  // An upright image is stretched to whole pixels, at least one each way; the curve shapes the
  // edges of any other. Samples have the target's channels and depth, with or without alpha.
  void DrawImage(Ref<ImageSource> rows, const tk_ImagePlace& place, const CoverageCurve& curve);
  // One bit for each pixel.
  void DrawImageMask(Ref<ImageSource> bits, const tk_ImagePlace& place, const CoverageCurve& curve,
                     const tk_TwoColors& colors);
  // Bits or bytes that are the coverage of the fill colour.
  void DrawImageCoverage(Ref<ImageSource> rows, const tk_ImagePlace& place,
                         const CoverageCurve& curve);

  // Each piece is dilated, so that neighbours leave no seam.
  void FillGouraudTriangle(std::span<const tk_ShadeVertex, 3> corners, const CoverageCurve& curve);
  void FillGouraudQuad(std::span<const tk_ShadeVertex, 4> corners, const CoverageCurve& curve);

 private:
  // Each paint begins here, with the area it can reach. False when none of that can show.
  bool Prepare(const GxIRect& area);
  // The same for a paint of opaque pixels, which may then simply replace those beneath where
  // ReplacesBox holds: nothing is made ready, and the painter gives the surface each row first
  // with ReplaceRow where it replaces every pixel between two ends, and Touch where it does not.
  bool PrepareToReplace(const GxIRect& area);
  void ReadyRow(const RunRow& row);
  void BuildClipMask();
  void PrepareWorkspace(const GxIRect& area);
  // Whether a box of opaque pixels, painted now, would leave nothing of what lies beneath: no
  // clip but the box, no mask, no blending and no group that keeps more than the colours.
  bool ReplacesBox() const {
    return !clip_mask_ && !HasPixelMasks() && !carving_ && blender_.IsPlain() &&
           !surface_.IsKnockout();
  }
  GxIRect RewindShape(FillRule rule, const CoverageCurve& curve);
  void CompositeInPlace(const GxIRect& area, const PackedColor& paper);
  void PaintShape(SpanSource& source);
  void PaintBox(const GxIRect& box, SpanSource& source, bool bottom_up = false);
  // After each row of a box.
  void PassBoxRow(const GxIRect& box) const;
  // Paints an opaque image over the box, where ReplacesBox holds.
  void ReplaceBox(const GxIRect& box, ImageSpans& spans, bool bottom_up);
  std::span<const CoverRun> Clipped(const RunRow& row);
  void PaintRow(const RunRow& row, SpanSource& source);
  void PaintStretch(int y, std::span<const CoverRun> runs, SpanSource& source);
  bool HasPixelMasks() const { return soft_mask_ || carved_; }
  // The alpha in the range of a channel, for pixels that come with their own.
  uint32_t ImageAlpha() const;

  void DrawSamples(Ref<ImageSource> rows, tk_ImagePlace place, const CoverageCurve& curve,
                   ImageSpans& spans);
  bool FillGouraud(std::span<const tk_ShadeVertex> corners, const CoverageCurve& curve);

  AggWorkspace& workspace_;
  Surface surface_;
  Blender blender_;
  ClipStack clip_;
  const RunMask* clip_mask_ = nullptr;  // during a paint
  Ref<const tk_AggSoftMask> soft_mask_;
  PackedColor color_;
  double alpha_ = 1;

  bool carving_ = false;
  RasterStorage carving_storage_;
  RasterView carved_;                                   // 0 where the clip has been carved out
  CoverageCurve binary_curve_ = workspace_.clip_curve;  // what a curve became in draft mode
};

}  // namespace veltrip
