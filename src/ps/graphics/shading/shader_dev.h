// Paints the pieces of a shading as ordinary fills in the current graphics state,
// inside a `gsave` of its own.
#pragma once

#include <optional>

#include "ps/graphics/graphics.h"
#include "shading/shader_ex.h"

namespace veltrip {

class ShaderDev final : public ShaderEx {
  GCO_CLASS(ShaderDev, ShaderEx);

 public:
  ShaderDev(PsiContext& ctx, const Clr& color_space) : ctx_(ctx), color_(color_space.Clone()) {}

  void Begin(const GxRect& area) override;
  void End() override;
  void SetAlpha(bool has_alpha) override { has_alpha_ = has_alpha; }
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
  // Answers whether the pieces need a transparency group, and have one.
  bool BeginGroup(const GxRect& area);
  // Starts a subpath. Angles are in radians.
  void AddArc(const ShadeCircle& circle, double start, double sweep);
  // Fills the piece that has been built, and clears it.
  void Fill(std::span<const double> color, FillRule rule);

  PsiContext& ctx_;
  Ref<Clr> color_;
  bool has_alpha_ = false;
  bool in_group_ = false;
  Ref<Pth> piece_ = Pth::New();  // in shading space
  std::optional<GsaveScope> gsave_;
  std::optional<ScopedValue<bool>> in_shading_;
};

}  // namespace veltrip
