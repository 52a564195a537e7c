// The device that clips, in whole pixels, on behalf of a device that cannot, or only in simple
// cases. It also makes up for a fill rule that the device lacks.
#pragma once

#include "geometry/rgn.h"
#include "graphics/dv_filter.h"

namespace veltrip {

class DvClipper final : public DvFilter {
  GCO_CLASS(DvClipper, DvFilter);

 public:
  // The device itself when it does all its own clipping.
  static Ref<Dv> WrapIfNeeded(Ref<Dv> device);
  explicit DvClipper(Ref<Dv> device);

  int Query(DvQuery what) override;
  void SetFillRule(FillRule rule) override;
  bool StrokePath(const Pth& path) override;
  bool FillPath(const Pth& path) override;
  void SetClip(std::span<const ClipPath> paths) override;
  void InitClip() override;
  void DrawImage(Image& image, const ImageQuad& quad) override;

 private:
  bool TargetHasRule(FillRule rule) const;
  // kPartly only when the clipping is left to this device.
  Visibility Test(std::span<const GxIPt> points) const;
  bool FillCell(std::span<const GxIPt> outline, std::span<const double> color);

  int clip_level_ = 0;  // the target's
  Rgn clip_;
  bool target_clips_ = true;  // also when there is no clip
  bool clip_sent_ = false;
  FillRule fill_rule_ = FillRule::kNonZero;
};

}  // namespace veltrip
