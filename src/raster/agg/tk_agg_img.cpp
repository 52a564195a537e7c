/*
 * Passes rows of images and masks on to the target of the top layer, as pixels or as coverage for
 * the fill colour. DrawImage puts the paint state into that target first. DrawTwoColourMask and
 * DrawConvertedImage take the target as they find it, whereas stencils also set the fill colour.
 */
#include "raster/agg/tk_agg_img.h"

#include "image/row_filter.h"

namespace veltrip {

// An image that cannot show counts as drawn, so that nobody tries another way.
bool tk_AggIMG::DrawImage(tk_Canvas& canvas, Image& image, const tk_ImagePlace& place,
                          const tk_TwoColors* colors) {
  return val_.ApplyPaintState(canvas.State()).VisibleBox().IsEmpty() ||
         tk_IMGImp::DrawImage(canvas, image, place, colors);
}

bool tk_AggIMG::DrawCoverage(const tk_GState& state, const tk_Coverage& coverage, GxIPt corner,
                             bool same_paint) {
  // A pattern has no single colour for ApplyPaint to convert, so nothing is drawn and the caller
  // is told so.
  if (state.fill.IsPattern()) return false;
  (same_paint ? val_.Target() : val_.ApplyPaint(state, state.fill)).DrawCoverage(coverage, corner);
  return true;
}

bool tk_AggIMG::DrawTwoColourMask(const Job& job, Rows rows, const tk_TwoColors& colors) {
  val_.Target().DrawImageMask(rows, job.place, val_.curves().general, colors);
  return true;
}

bool tk_AggIMG::DrawStencilMask(const Job& job, Rows rows) {
  // Inverted, the rows can be taken as coverage, so both kinds of stencil share one path.
  return DrawSoftStencil(job, Make<ImageSourceNot>(rows));
}

bool tk_AggIMG::DrawSoftStencil(const Job& job, Rows rows) {
  const tk_GState& state = job.canvas.State();
  val_.ApplyPaint(state, state.fill).DrawImageCoverage(rows, job.place, val_.curves().general);
  return true;
}

bool tk_AggIMG::DrawConvertedImage(const Job& job, Rows rows) {
  val_.Target().DrawImage(rows, job.place, val_.curves().image);
  return true;
}

}  // namespace veltrip
