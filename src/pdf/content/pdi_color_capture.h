// The drawing interface that draws nothing, and finds one colour to stand for what a content
// stream paints. It recognises a stream that paints exactly one image and nothing after it.
#pragma once

#include "pdf/content/pdi_impl.h"

namespace veltrip {

class PDiColorCapture final : public PDiImpl {
  GCO_CLASS(PDiColorCapture, PDiImpl);

 public:
  static Ref<PDiColorCapture> New() { return Make<PDiColorCapture>(); }

  // Null when the stream was anything else.
  Ref<Clr> GetColor() const;

  void SetGray(double gray, PaintTarget target) override;
  void SetRGB(std::span<const double, 3> rgb, PaintTarget target) override;
  void SetCMYK(std::span<const double, 4> cmyk, PaintTarget target) override;
  void SetColorSpace(std::string_view name, Ref<Clr> space, PaintTarget target) override;
  void SetColorN(std::span<const double> values, std::string_view pattern_name,
                 Ref<PdfPattern> pattern, PaintTarget target) override;

  void MoveTo(GxPoint) override { path_has_segments_ = true; }
  void LineTo(GxPoint) override { path_has_segments_ = true; }
  void CurveTo(std::span<const GxPoint>, CurveKind) override { path_has_segments_ = true; }
  void Rectangle(double, double, double, double) override { rectangle_seen_ = true; }
  void EndPath() override { path_has_segments_ = false; }
  void Stroke() override { painted_since_image_ = true; }
  void Fill(FillRule) override { painted_since_image_ |= !rectangle_seen_ || path_has_segments_; }
  void BeginEndText(Bracket) override { painted_since_image_ = true; }
  void DrawImage(Image& image) override;

 private:
  void MeasureOneBit(ImageSource& image);
  void MeasureRgb(ImageSource& image);

  Ref<Clr> first_color_;
  Ref<Clr> second_color_;
  double coverage_ = 0;  // the share of the second colour
  int images_ = 0;
  bool values_seen_ = false;
  bool painted_since_image_ = false;
  bool path_has_segments_ = false;
  bool rectangle_seen_ = false;
  bool pattern_seen_ = false;  // a pattern has no values to mix
};

}  // namespace veltrip
