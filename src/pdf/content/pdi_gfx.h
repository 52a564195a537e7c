// The drawing interface that renders: it carries each operation onto a Gfx. Most are forwarded;
// its own work is the deferred clip, painting with patterns, Type 3 text and ActualText.
#pragma once

#include <string>

#include "graphics/gfx.h"
#include "pdf/content/pdi_impl.h"

namespace veltrip {

class FntPT3;

// Owns a share in the Gfx it draws on, which must not be null because the constructor asks it for
// its matrix. Most graphics state lives in that Gfx. Beside it, this object keeps the base matrix,
// the current point, a clip that waits for the path to be painted, the running Type 3 glyph and
// the unused part of ActualText.
class PDiGfx final : public PDiImpl {
  GCO_CLASS(PDiGfx, PDiImpl);

 public:
  // The matrix that `gfx` has now becomes the base matrix.
  static Ref<PDiGfx> New(Ref<Gfx> gfx) { return Make<PDiGfx>(std::move(gfx)); }
  // The matrix is read through the member, since the parameter has been moved from by then. This
  // works because gfx_ is declared before base_matrix_, and members are initialised in the order
  // of declaration.
  explicit PDiGfx(Ref<Gfx> gfx) : gfx_(std::move(gfx)), base_matrix_(gfx_->GetCTM()) {}

  void Save() override { gfx_->Save(); }
  void Restore() override { gfx_->Restore(); }
  void SaveForObject() override { gfx_->Save(); }
  // An object's state is saved like any other but restored through RestoreWithPath, so a
  // SaveForObject must be closed by this call and not by Restore.
  void RestoreForObject() override { gfx_->RestoreWithPath(); }
  GxMatrix GetBaseMatrix() const override { return base_matrix_; }
  GxMatrix GetMatrix() const override { return gfx_->GetCTM(); }
  void SetMatrix(const GxMatrix& matrix) override { gfx_->SetCTM(matrix); }
  // The new matrix goes on the left, so points pass through it before the old one: with a scale by
  // 2 in force, adding a shift by (10, 0) takes the point (1, 0) to (11, 0) and then to (22, 0).
  void Concat(const GxMatrix& matrix) override { gfx_->SetCTM(matrix * gfx_->GetCTM()); }

  void SetFlatness(double flatness) override;
  void SetLineCap(LineCap cap) override { gfx_->SetLineCap(cap); }
  void SetDash(std::span<const double> lengths, double phase) override;
  void SetLineJoin(LineJoin join) override { gfx_->SetLineJoin(join); }
  void SetLineWidth(double width) override { gfx_->SetLineWidth(width); }
  void SetMiterLimit(double limit) override { gfx_->SetMiterLimit(limit); }
  void SetOverprint(const OverprintChange& change) override;
  void SetSmoothness(double smoothness) override { gfx_->SetSmoothness(smoothness); }
  void SetStrokeAdjust(bool adjust) override { gfx_->SetStrokeAdjust(adjust); }

  void SetGray(double gray, PaintTarget target) override;
  void SetRGB(std::span<const double, 3> rgb, PaintTarget target) override;
  void SetCMYK(std::span<const double, 4> cmyk, PaintTarget target) override;
  void SetColorSpace(std::string_view name, Ref<Clr> space, PaintTarget target) override;
  void SetColorN(std::span<const double> values, std::string_view pattern_name,
                 Ref<PdfPattern> pattern, PaintTarget target) override;
  void SetRenderingIntent(RenderingIntent intent) override { gfx_->SetRenderingIntent(intent); }
  void SetAlpha(double alpha, PaintTarget target, bool alpha_is_shape) override;
  void SetBlendMode(BlendMode mode) override { gfx_->SetBlendMode(mode); }

  void MoveTo(GxPoint point) override;
  void LineTo(GxPoint point) override;
  void CurveTo(std::span<const GxPoint> points, CurveKind kind) override;
  void ClosePath() override;
  void EndPath() override;
  void Stroke() override { Paint(std::nullopt, true); }
  void Fill(FillRule rule) override { Paint(rule, false); }
  // Replaces the base class's Fill followed by Stroke: a single Paint call gets both requests for
  // the same path.
  void FillStroke(FillRule rule) override { Paint(rule, true); }
  // In PDF a clip operator takes effect only after the path has been painted, so the rule is just
  // noted here. A second call before then replaces the first rule.
  void Clip(FillRule rule) override { pending_clip_ = rule; }
  void ClipWithPath(FillRule rule, const Pth* path) override;

  void SetCharSpacing(double spacing) override { gfx_->SetCharSpacing(spacing); }
  void SetWordSpacing(double spacing) override { gfx_->SetWordSpacing(spacing); }
  void SetHorizScaling(double percent) override { gfx_->SetHorizScaling(percent); }
  // The Gfx holds leading as the vertical step to the next line, with the opposite sign to PDF's:
  // a leading of 14 is stored as -14, and NextLine then moves by (0, -14). The two methods must
  // agree on the sign.
  void SetLeading(double leading) override { gfx_->SetLeading(-leading); }
  void SetFont(std::string_view name, Ref<Fnt> font, double size) override;
  void SetTextRender(TextRender mode) override { gfx_->SetTextRender(mode); }
  void SetTextRise(double rise) override { gfx_->SetTextRise(rise); }
  void SetTextMatrix(const GxMatrix& matrix) override { gfx_->SetTextMatrix(matrix); }
  // Passes no box, so BeginGlyph fills in the glyph's width alone.
  bool SetCharWidth(GxPoint width) override { return BeginGlyph(width, std::nullopt); }
  bool SetCacheDevice(GxPoint width, const GxRect& box) override;
  void BeginEndText(Bracket bracket) override;
  void MoveText(GxPoint offset) override { gfx_->MoveText(offset.x, offset.y); }
  void NextLine() override { gfx_->MoveText(0, gfx_->GetLeading()); }
  void ShowText(std::string_view text) override { ShowString(text, actual_text_); }
  void ShowTextArray(std::span<const TextArrayItem> items) override;

  void BeginMarkedContent(std::string_view tag, PdfItem* properties,
                          std::string_view resource) override;
  // Without this, replacement text that was not used up would go to strings shown after the marked
  // content.
  void EndMarkedContent() override { actual_text_.clear(); }

  void DrawImage(Image& image) override;
  bool BeginShading(const GxRect& box, const Pth* clip, FillRule rule,
                    ShaderSpec& shading) override;
  void EndShading() override { gfx_->EndShading(); }
  bool OCVisible(std::string_view name, uint32_t flags, PdfLayer* layer) override;
  void EndOC(std::string_view name) override { gfx_->EndOC(name); }

  void ClearSoftMask() override { gfx_->ClearSoftMask(); }
  void SetSoftMask(Ref<DvSoftMask> mask) override { gfx_->SetSoftMask(std::move(mask)); }
  bool BeginSoftMask(const GxRect& box, const SoftMaskParams& params) override;
  void EndSoftMask() override { gfx_->EndSoftMask(); }
  bool BeginGroup(const GxRect& box, Clr* space, uint32_t flags) override;
  ColorModel PaintModel() const override;
  void EndGroup() override { gfx_->EndGroup(); }
  bool DrawAnnotation(PdfAnnot& annotation) override;
  void EndAnnotation() override { gfx_->EndAnnotation(); }

  std::optional<GxRect> GetClipBBox() const override { return gfx_->GetClipBBox(); }
  std::optional<AlphaState> GetAlpha() const override;
  DvSoftMask* GetSoftMask() const override { return gfx_->GetSoftMask(); }
  bool CanSkip(const GxRect& box) const override;

 private:
  // The Type 3 glyph whose procedure is running.
  struct RunningGlyph {
    // Not owned: ShowString holds a reference to the font until the glyphs of its string have run.
    const FntPT3* font = nullptr;
    // Name, code, origin and end are set before the procedure runs; BeginGlyph adds the width and
    // box once the procedure states them.
    GlyphInfo info;
    bool is_repeat = false;  // the device asked for it once more, without the bracket
    bool announced = false;  // BeginChar was sent
  };

  void SetDeviceColor(std::span<const double> values, PaintTarget target);
  Clr& EditColor(PaintTarget target);
  // An empty fill rule means that the path is not filled.
  void Paint(std::optional<FillRule> fill, bool stroke);
  void FillCurrentPath(FillRule rule);
  void StrokeCurrentPath();

  // Raises a syntax error when no font is set, so callers can use the result without a test.
  Fnt& RequireFont() const;
  void ShowString(std::string_view text, std::u16string_view actual_text);
  void ShowType3String(FntPT3& font, std::string_view text);
  void RunGlyph(FntPT3& font, RunningGlyph& glyph, const GxMatrix& glyph_to_device);
  bool BeginGlyph(GxPoint width, std::optional<GxRect> box);

  Ref<Gfx> gfx_;
  GxMatrix base_matrix_;
  GxPoint current_point_;  // these two in user space
  GxPoint subpath_start_;
  // Empty while no clip is waiting.
  std::optional<FillRule> pending_clip_;
  // Null unless a glyph procedure is running. It points to a local variable of ShowType3String, so
  // it must not be kept beyond RunGlyph.
  RunningGlyph* glyph_ = nullptr;
  std::u16string actual_text_;  // what is left of the marked content's ActualText
};

}  // namespace veltrip
