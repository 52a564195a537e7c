// The image plug-in of the raster back end: the entry points at which its targets take images.
#pragma once

#include "raster/agg/tk_agg_val.h"
#include "raster/canvas/tk_img_imp.h"

namespace veltrip {

// The overrides that take rows set up no clip or blending of their own; that state comes from
// val_, which DrawImage in the source file prepares.
class tk_AggIMG final : public tk_IMGImp {
 public:
  explicit tk_AggIMG(tk_AggVAL& val) : val_(val) {}

  tk_ImageCaps GetCaps() const override { return val_.Colors().ImageCaps(); }
  bool DrawImage(tk_Canvas& canvas, Image& image, const tk_ImagePlace& place,
                 const tk_TwoColors* colors) override;
  bool DrawCoverage(const tk_GState& state, const tk_Coverage& coverage, GxIPt corner,
                    bool same_paint) override;

 private:
  // Takes the same path as a converted image, and no conversion happens here.
  bool DrawColorImage(const Job& job, Rows rows) override { return DrawConvertedImage(job, rows); }
  bool DrawTwoColourMask(const Job& job, Rows rows, const tk_TwoColors& colors) override;
  bool DrawStencilMask(const Job& job, Rows rows) override;
  bool DrawSoftStencil(const Job& job, Rows rows) override;
  bool DrawConvertedImage(const Job& job, Rows rows) override;

  // Borrowed, and shared with the other plug-ins, so that all of them see the same stack of
  // layers.
  tk_AggVAL& val_;
};

}  // namespace veltrip
