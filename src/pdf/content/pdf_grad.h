// The output through which PDF pages paint shadings: each piece becomes a filled path on the
// drawing interface. Under transparency the pieces form a group, so that overlaps do not show.
#pragma once

#include "pdf/content/pdi.h"
#include "shading/shader_ex.h"

namespace veltrip {

class PdfShaderSpec;

class PdfGrad final : public ShaderEx {
  GCO_CLASS(PdfGrad, ShaderEx);

 public:
  // The description is borrowed, and names the interface.
  explicit PdfGrad(PdfShaderSpec& spec) : spec_(spec) {}

  void Begin(const GxRect& area) override;
  void End() override;
  bool Count(uint64_t steps) override;
  int StepsFor(ShadingType type, GxPoint from, GxPoint to) override;
  double PixelsFor(GxPoint from, GxPoint to) override;
  void ClipRect(const GxRect& rect) override;
  void FillPolygon(std::span<const GxPoint> points, std::span<const double> color,
                   bool curved) override;
  void FillRing(const ShadeCircle* anticlockwise, const ShadeCircle* clockwise,
                std::span<const double> color) override;
  void FillArcPolygon(const ShadeCircle& circle, std::span<const GxPoint> points, bool clockwise,
                      std::span<const double> color) override;
  void FillCirclePolygon(const ShadeCircle& circle, std::span<const GxPoint> polygon,
                         std::span<const double> color) override;

 private:
  PDi& Target() const;
  void AddCircle(const ShadeCircle& circle, bool clockwise);
  void AddArc(const ShadeCircle& circle, double start, double sweep);

  PdfShaderSpec& spec_;
  bool in_group_ = false;
};

}  // namespace veltrip
