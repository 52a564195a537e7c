// A device that passes everything on to another. A filtering device derives from it and overrides
// the operations that it has a say in.
#pragma once

#include <utility>

#include "graphics/dv.h"

namespace veltrip {

// Holds one target device and answers each operation overridden here by calling its namesake on
// the target with the same arguments, handing back the result unchanged. Nothing is recorded on
// the way, so attributes, clip, progress and the nesting of groups and soft masks live in the
// target. A subclass reaches the target through target(), and operations that it leaves alone go
// straight past it. The calls are virtual, so a target may be another filter.
class DvFilter : public Dv {
  GCO_CLASS(DvFilter, Dv);

 public:
  // The target must not be null, as every operation dereferences it without a check.
  explicit DvFilter(Ref<Dv> target) : target_(std::move(target)) {}

  // Callers such as GfxDv choose between drawing methods by these answers, so a subclass that adds
  // an ability to the target must override this too, as DvClipper does.
  int Query(DvQuery what) override { return target_->Query(what); }
  std::optional<GxMatrix> GetDefaultMatrix() override { return target_->GetDefaultMatrix(); }
  std::optional<GxRect> GetClipRect() override { return target_->GetClipRect(); }
  // This is the target's own record: a value that a subclass alters or holds back shows here as
  // the target received it.
  const DvAttributes& GetAttributes() const override { return target_->GetAttributes(); }
  DvProgress* GetProgress() override { return target_->GetProgress(); }
  void SetFillColor(const Clr& color) override { target_->SetFillColor(color); }
  void SetStrokeColor(const Clr& color) override { target_->SetStrokeColor(color); }
  void SetFillAlpha(double alpha) override { target_->SetFillAlpha(alpha); }
  void SetStrokeAlpha(double alpha) override { target_->SetStrokeAlpha(alpha); }
  void SetBlendMode(BlendMode mode) override { target_->SetBlendMode(mode); }
  void SetOverprint(Overprint overprint) override { target_->SetOverprint(overprint); }
  void SetLineCap(LineCap cap) override { target_->SetLineCap(cap); }
  void SetLineJoin(LineJoin join) override { target_->SetLineJoin(join); }
  void SetMiterLimit(double limit) override { target_->SetMiterLimit(limit); }
  void SetLineWidth(double width) override { target_->SetLineWidth(width); }
  void SetDash(const DashPattern& dash) override { target_->SetDash(dash); }
  void SetFillRule(FillRule rule) override { target_->SetFillRule(rule); }
  void SetParam(const GxMatrix& ctm, double line_width) override {
    target_->SetParam(ctm, line_width);
  }
  bool BeginPage(const GxRect* box) override { return target_->BeginPage(box); }
  bool StrokePath(const Pth& path) override { return target_->StrokePath(path); }
  bool FillPath(const Pth& path) override { return target_->FillPath(path); }
  // The list is the whole clip, not an addition to it: GfxDv sends all its paths again after a
  // change.
  void SetClip(std::span<const ClipPath> paths) override { target_->SetClip(paths); }
  void InitClip() override { target_->InitClip(); }
  void DrawImage(Image& image, const ImageQuad& quad) override { target_->DrawImage(image, quad); }
  void SetImageClipper(ImageClipper clipper) override {
    target_->SetImageClipper(std::move(clipper));
  }
  void FillMask(const GlyphBitmap& mask, GxPoint corner, GxPoint size) override {
    target_->FillMask(mask, corner, size);
  }
  bool BeginShading(const GxRect& box, const Pth* path, FillRule rule,
                    ShaderSpec& shading) override {
    return target_->BeginShading(box, path, rule, shading);
  }
  void EndShading() override { target_->EndShading(); }
  void SetFont(Fnt* font) override { target_->SetFont(font); }
  void SetTextMatrix(const GxMatrix& matrix) override { target_->SetTextMatrix(matrix); }
  void SetCharSpacing(double spacing) override { target_->SetCharSpacing(spacing); }
  bool SetTextSpacing(const TextSpacing& spacing) override {
    return target_->SetTextSpacing(spacing);
  }
  void SetTextRender(TextRender mode) override { target_->SetTextRender(mode); }
  double CharWidth(int code) override { return target_->CharWidth(code); }
  GlyphOutlinePtr CharOutline(int code) override { return target_->CharOutline(code); }
  bool ShowText(const TextRun& run) override { return target_->ShowText(run); }
  void ShowTextData(const TextRun& run) override { target_->ShowTextData(run); }
  bool BeginChar(const GlyphInfo& glyph) override { return target_->BeginChar(glyph); }
  bool EndChar(std::string_view name, int code) override { return target_->EndChar(name, code); }
  void BeginText() override { target_->BeginText(); }
  void EndText() override { target_->EndText(); }
  bool BeginFineText(void* items) override { return target_->BeginFineText(items); }
  void EndFineText(void* items) override { target_->EndFineText(items); }
  // GfxDv counts a mask as open only on true, and calls EndSoftMask only for those counted, so an
  // override must keep its answers and the ends in step. BeginGroup and EndGroup pair up the same
  // way.
  bool BeginSoftMask(const GxRect& box, const SoftMaskParams& params) override {
    return target_->BeginSoftMask(box, params);
  }
  Ref<DvSoftMask> EndSoftMask() override { return target_->EndSoftMask(); }
  void SetSoftMask(DvSoftMask* mask) override { target_->SetSoftMask(mask); }
  bool BeginGroup(const GxRect& box, Clr* space, uint32_t flags) override {
    return target_->BeginGroup(box, space, flags);
  }
  void EndGroup() override { target_->EndGroup(); }
  bool LayerEnter(std::string_view name, uint32_t flags, Generic* content) override {
    return target_->LayerEnter(name, flags, content);
  }
  void LayerExit(std::string_view name) override { target_->LayerExit(name); }
  bool DrawAnnotation(Generic* annotation) override { return target_->DrawAnnotation(annotation); }
  void EndAnnotation() override { target_->EndAnnotation(); }

 protected:
  // Gives a mutable device even from a const method, so that const helpers can call operations
  // such as Query, which is not const.
  Dv& target() const { return *target_; }

 private:
  // Private, so that a subclass can use the target but not exchange it.
  Ref<Dv> target_;
};

}  // namespace veltrip
