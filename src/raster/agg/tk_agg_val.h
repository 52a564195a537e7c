// The raster back end of the canvas. It owns the page's target and those opened over it for groups,
// soft masks and pattern cells, and turns graphics states into their paint.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "image/image_buffer.h"
#include "raster/agg/agg_target.h"
#include "raster/agg/raster_colors.h"
#include "raster/agg/stroker.h"
#include "raster/canvas/tk_plugins.h"

namespace veltrip {

class tk_AggVAL final : public tk_VAL {
 public:
  // The coverage curves that the settings give to each kind of painting.
  struct Curves {
    CoverageCurve general;
    CoverageCurve fill;
    CoverageCurve draft_fill;
    CoverageCurve stroke;
    CoverageCurve image;
  };

  // The buffer has colour channels and alpha, and keeps its size whatever the page's. Without one,
  // the back end makes 8-bit RGB rasters of its own. Raises RangeCheck for unusable pixels.
  explicit tk_AggVAL(Ref<ImageBuffer> buffer);

  void Open() override;
  void Close() override;
  void SetTargetSize(tk_Canvas& canvas, int width, int height) override;
  void EraseWhite() override;
  void EraseClear() override;
  void FlattenPage() override;
  void ResetClip() override { Target().ResetClip(); }
  void AddClip(const Ref<tk_Path>& path) override { Target().ClipToPath(path); }
  void Fill(const tk_GState& state, const tk_Path& path) override;
  bool Stroke(const tk_GState& state, const tk_Path& path) override;

  ImageBuffer* GetImageBuffer() const { return buffer_.get(); }
  void SetDeviceResolution(int x, int y) { resolution_ = {x, y}; }
  void SetDraftMode(bool draft) { workspace_.draft = draft; }
  void SetProgress(DvProgress* progress) {
    workspace_.progress = progress;
    workspace_.rasterizer.SetProgress(progress);
    workspace_.clip_rasterizer.SetProgress(progress);
  }
  // Says where the page lies when the raster is only a part of it.
  void SetPageBox(const GxIRect& page);
  // Where the origin of the canvas's device space lies, y upward from the raster's bottom. Takes
  // effect when the target is given its size.
  void SetDeviceOrigin(GxIPt origin) { device_origin_ = origin; }

  // For the other plug-ins. The target is the innermost one; there is none, and asking for it
  // raises Failure, before the page has a size and after Close.
  AggTarget& Target() const;
  RasterColors& Colors() { return layers_.empty() ? page_colors_ : *layers_.back().colors; }
  const PixelFormat& PageFormat() const { return page_colors_.format(); }
  const GxIRect& PageBox() const { return page_box_ ? *page_box_ : RasterBox(); }
  const GxIRect& RasterBox() const { return layers_.front().target->surface().box(); }
  // Whether what is painted goes straight onto the page.
  bool IsOnPage() const { return layers_.size() == 1; }
  const Curves& curves() const { return curves_; }
  const CoverageCurve& FillCurve(const tk_GState& state) const {
    return state.draft_fill ? curves_.draft_fill : curves_.fill;
  }

  // Gives the target the state's soft mask, blend mode and fill alpha.
  AggTarget& ApplyCompositing(const tk_GState& state);
  // The same with overprint.
  AggTarget& ApplyPaintState(const tk_GState& state);
  // And with a colour.
  AggTarget& ApplyPaint(const tk_GState& state, const tk_Paint& paint);

  // Opens a target over the current one. `colors` must outlive it. An `override_op` other than
  // source-over stands in for all blend modes.
  AggTarget& PushLayer(RasterColors& colors, const GxIRect& box, const PackedColor& background,
                       BlendOp override_op = BlendOp::kSrcOver);
  std::unique_ptr<AggTarget> PopLayer();

 private:
  struct Layer {
    std::unique_ptr<AggTarget> target;
    RasterColors* colors = nullptr;
    BlendOp override_op = BlendOp::kSrcOver;
  };

  void AttachPage();

  Ref<ImageBuffer> buffer_;
  const bool has_caller_buffer_;
  RasterColors page_colors_;
  GxIPt resolution_ = {72, 72};
  std::optional<GxIRect> page_box_;
  GxIPt device_origin_;
  const Curves curves_;
  AggWorkspace workspace_;
  Stroker stroker_;
  std::vector<Layer> layers_;  // the page first
};

}  // namespace veltrip
