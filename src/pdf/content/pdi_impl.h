// The base of drawing interfaces that care for only some operations: every operation has a
// harmless default, and the compound ones are built from the simple ones.
#pragma once

#include "pdf/content/pdi.h"

namespace veltrip {

// A subclass overrides the operations it needs and inherits the rest. Empty bodies ignore an
// operation, and queries answer with a value that claims no knowledge. The compound operations
// call the simple ones virtually, so they need an override only where a subclass has a better way
// or different output.
class PDiImpl : public PDi {
  GCO_CLASS(PDiImpl, PDi);

 public:
  void Rectangle(double x, double y, double width, double height) override;
  void CloseStroke() override;
  // Calls Fill and then Stroke. A subclass whose Fill uses up the path must override this, or its
  // Stroke finds nothing to draw.
  void FillStroke(FillRule rule) override;
  void CloseFillStroke(FillRule rule) override;
  // Goes to SetColorN with an empty pattern name and a null pattern, so one override of SetColorN
  // can serve both operations.
  void SetColor(std::span<const double> values, PaintTarget target) override;
  void MoveTextSetLeading(GxPoint offset) override;
  // Moves to the next line before showing the text; the version with spacing sets both spacings
  // first, so that they apply to this text and stay in force after it.
  void NextLineShow(std::string_view text) override;
  void SpacingNextLineShow(std::string_view text, double word_spacing,
                           double char_spacing) override;

  void BeginPage(GxPoint) override {}
  void EndPage() override {}
  void Save() override {}
  void Restore() override {}
  // Does not call Save, so a subclass that overrides only Save and Restore gets no call for
  // objects.
  void SaveForObject() override {}
  void RestoreForObject() override {}
  GxMatrix GetBaseMatrix() const override { return {}; }
  GxMatrix GetMatrix() const override { return {}; }
  void SetMatrix(const GxMatrix&) override {}
  void Concat(const GxMatrix&) override {}

  void SetFlatness(double) override {}
  void SetLineCap(LineCap) override {}
  void SetDash(std::span<const double>, double) override {}
  void SetLineJoin(LineJoin) override {}
  void SetLineWidth(double) override {}
  void SetMiterLimit(double) override {}
  // False means that the operation was not handled.
  bool SetExtGState(std::string_view, PdfDictionary&) override { return false; }
  void SetOverprint(const OverprintChange&) override {}
  void SetSmoothness(double) override {}
  void SetStrokeAdjust(bool) override {}

  void SetGray(double, PaintTarget) override {}
  void SetRGB(std::span<const double, 3>, PaintTarget) override {}
  void SetCMYK(std::span<const double, 4>, PaintTarget) override {}
  void SetColorSpace(std::string_view, Ref<Clr>, PaintTarget) override {}
  // The body does nothing, but it is kept in pdi_impl.cpp, which includes the pattern's header, so
  // that this header need not.
  void SetColorN(std::span<const double>, std::string_view, Ref<PdfPattern>, PaintTarget) override;
  void SetRenderingIntent(RenderingIntent) override {}
  void SetAlpha(double, PaintTarget, bool) override {}
  void SetBlendMode(BlendMode) override {}

  void MoveTo(GxPoint) override {}
  void LineTo(GxPoint) override {}
  void CurveTo(std::span<const GxPoint>, CurveKind) override {}
  void ClosePath() override {}
  void EndPath() override {}
  void Stroke() override {}
  void Fill(FillRule) override {}
  void Clip(FillRule) override {}
  void ClipWithPath(FillRule, const Pth*) override {}

  void SetCharSpacing(double) override {}
  void SetWordSpacing(double) override {}
  void SetHorizScaling(double) override {}
  void SetLeading(double) override {}
  void SetFont(std::string_view, Ref<Fnt>, double) override {}
  void SetTextRender(TextRender) override {}
  void SetTextRise(double) override {}
  void SetTextMatrix(const GxMatrix&) override {}
  // True is also what PDiGfx answers when no glyph is running.
  bool SetCharWidth(GxPoint) override { return true; }
  bool SetCacheDevice(GxPoint, const GxRect&) override { return true; }
  void BeginEndText(Bracket) override {}
  void MoveText(GxPoint) override {}
  void NextLine() override {}
  void ShowText(std::string_view) override {}
  void ShowTextArray(std::span<const TextArrayItem>) override {}

  void Compatibility(Bracket) override {}
  void BeginMarkedContent(std::string_view, PdfItem*, std::string_view) override {}
  void EndMarkedContent() override {}
  void MarkPoint(std::string_view, PdfItem*, std::string_view) override {}

  void DrawImage(Image&) override {}
  bool DoImageXObject(std::string_view, PdfStream&) override { return false; }
  bool DoFormXObject(std::string_view, PdfStream&) override { return false; }
  bool DoShading(std::string_view, PdfShade&) override { return false; }
  // False says that nothing was begun. The same holds for soft masks, groups and annotations, and
  // a subclass that begins one of them must override the matching end too.
  bool BeginShading(const GxRect&, const Pth*, FillRule, ShaderSpec&) override { return false; }
  void EndShading() override {}

  // Not a fixed answer like its neighbours: the layer's flags decide.
  bool OCVisible(std::string_view, uint32_t flags, PdfLayer*) override;
  void EndOC(std::string_view) override {}

  void ClearSoftMask() override {}
  void SetSoftMask(Ref<DvSoftMask>) override {}
  bool BeginSoftMask(const GxRect&, const SoftMaskParams&) override { return false; }
  void EndSoftMask() override {}
  bool BeginGroup(const GxRect&, Clr*, uint32_t) override { return false; }
  void EndGroup() override {}
  bool DrawAnnotation(PdfAnnot&) override { return false; }
  void EndAnnotation() override {}

  // No value means that the clip is unknown, which differs from an empty rectangle, where nothing
  // could show.
  std::optional<GxRect> GetClipBBox() const override { return std::nullopt; }
  std::optional<AlphaState> GetAlpha() const override { return std::nullopt; }
  DvSoftMask* GetSoftMask() const override { return nullptr; }
  // False keeps a caller from leaving out content on the word of a class that tracks no clip.
  bool CanSkip(const GxRect&) const override { return false; }
};

}  // namespace veltrip
