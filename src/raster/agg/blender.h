// Writes spans into a surface under a blend operation, and keeps the surface's group planes in
// step. The loop is chosen once for each span, never for a pixel.
#pragma once

#include <optional>

#include "raster/agg/blend_ops.h"
#include "raster/agg/scan_converter.h"
#include "raster/agg/span_kernels.h"
#include "raster/agg/surface.h"

namespace veltrip {

// Everything painted must lie in the touched part of the surface.
class Blender {
 public:
  Blender(Surface& surface, RGBConverter* converter);
  Blender(const Blender&) = delete;
  Blender& operator=(const Blender&) = delete;

  void SetBlendOp(BlendOp op);
  // For overprint; null paints the channels in which the source has colorant.
  void SetColorantMask(const ColorantMask* mask);
  // The constant alpha of the object being painted. In a knockout group an object's shape counts,
  // not its alpha, so one of no alpha still knocks out.
  void SetObjectAlpha(double alpha) { invisible_object_ = alpha <= 0; }

  // Whether painting is plain source-over with no plane to keep, so that the next two may be used.
  bool IsPlain() const {
    return settings_.op == BlendOp::kSrcOver && !surface_.group_alpha() && !surface_.shape();
  }
  void PaintRuns(const RunRow& row, const PackedColor& color) const {
    const int x0 = row.runs.front().x0;
    kernels_.paint_runs(surface_.pixels().At(x0, row.y), x0, row.runs, color.bytes(), values_);
  }
  void PaintCoverage(const GxIRect& area, const RasterView& coverage,
                     const PackedColor& color) const;

  void Blend(int x, int y, int count, const SourceSpan& source) const;

 private:
  SourceSpan Advanced(SourceSpan source, int pixels) const;
  void KnockOut(int x, int y, int count, const SourceSpan& source) const;
  void KnockOutRun(int x, int y, int count, const SourceSpan& source) const;
  void Replace(uint8_t* pixels, int count, const SourceSpan& source) const;
  void Combine(uint8_t* pixels, int count, const SourceSpan& source) const;
  void PaintOver(uint8_t* pixels, int count, const SourceSpan& source) const;
  void RecordShape(int x, int y, int count, const uint8_t* covers) const;
  void RecordAlpha(int x, int y, int count, const SourceSpan& source) const;

  Surface& surface_;
  const SpanKernels& kernels_;
  const int values_;
  BlendSettings settings_;
  ColorantMask colorants_{};
  bool invisible_object_ = false;
};

}  // namespace veltrip
