// The drawing interface that writes every operation as content-stream text. What has no operator
// of its own, such as alpha or a soft mask, writes nothing.
#pragma once

#include <initializer_list>

#include "pdf/content/pdi_impl.h"
#include "stream/ffs.h"

namespace veltrip {

// Each call becomes text at once; no path, colour or text state is tracked, so what the calls mean
// is left to whoever reads the stream. Queries other than GetBaseMatrix keep the base class's
// defaults, and so do the calls that begin shadings, groups and soft masks, which answer false.
class PDiOut final : public PDiImpl {
  GCO_CLASS(PDiOut, PDiImpl);

 public:
  static Ref<PDiOut> New(Ref<FFs> stream) { return Make<PDiOut>(std::move(stream)); }
  // Shares ownership of the stream. Every operator writes to it without a test, so it must not be
  // null.
  explicit PDiOut(Ref<FFs> stream) : stream_(std::move(stream)) {}

  void Save() override { Operator("q"); }
  void Restore() override { Operator("Q"); }
  void SaveForObject() override { Save(); }
  // These two have no text, and must not be called.
  void RestoreForObject() override;
  void ClipWithPath(FillRule rule, const Pth* path) override;

  // The matrix last given to SetMatrix.
  GxMatrix GetBaseMatrix() const override { return matrix_; }
  void SetMatrix(const GxMatrix& matrix) override;
  void Concat(const GxMatrix& matrix) override { Write(matrix.ToDoubles(), "cm"); }

  void SetFlatness(double flatness) override { Write(flatness, "i"); }
  // The enum's value is written as the operand, so its numbering must be PDF's: 0 for butt, 1 for
  // round and 2 for square caps. Line joins and text render modes depend on their enums in the
  // same way.
  void SetLineCap(LineCap cap) override { Write(static_cast<int>(cap), "J"); }
  void SetDash(std::span<const double> lengths, double phase) override;
  void SetLineJoin(LineJoin join) override { Write(static_cast<int>(join), "j"); }
  void SetLineWidth(double width) override { Write(width, "w"); }
  void SetMiterLimit(double limit) override { Write(limit, "M"); }
  // Writes the name alone, because the dictionary is reached through the resources under that
  // name.
  bool SetExtGState(std::string_view name, PdfDictionary&) override { return Invoke(name, "gs"); }

  void SetGray(double gray, PaintTarget target) override;
  void SetRGB(std::span<const double, 3> rgb, PaintTarget target) override;
  void SetCMYK(std::span<const double, 4> cmyk, PaintTarget target) override;
  void SetColorSpace(std::string_view name, Ref<Clr> space, PaintTarget target) override;
  void SetColor(std::span<const double> values, PaintTarget target) override;
  void SetColorN(std::span<const double> values, std::string_view pattern_name,
                 Ref<PdfPattern> pattern, PaintTarget target) override;
  void SetRenderingIntent(RenderingIntent intent) override;

  void MoveTo(GxPoint point) override { WriteCoordinates({point.x, point.y}, "m"); }
  void LineTo(GxPoint point) override { WriteCoordinates({point.x, point.y}, "l"); }
  void CurveTo(std::span<const GxPoint> points, CurveKind kind) override;
  void Rectangle(double x, double y, double width, double height) override;
  void ClosePath() override { Operator("h"); }
  void EndPath() override { Operator("n"); }
  void Stroke() override { Operator("S"); }
  void CloseStroke() override { Operator("s"); }
  void Fill(FillRule rule) override { Operator("f", rule); }
  // One operator does both. The base class's f followed by S would not give the same result, since
  // f ends the path and leaves nothing to stroke.
  void FillStroke(FillRule rule) override { Operator("B", rule); }
  void CloseFillStroke(FillRule rule) override { Operator("b", rule); }
  // Written at once, unlike the deferred clip of PDiGfx: the reader applies it after the painting
  // operator that follows.
  void Clip(FillRule rule) override { Operator("W", rule); }

  void SetCharSpacing(double spacing) override { Write(spacing, "Tc"); }
  void SetWordSpacing(double spacing) override { Write(spacing, "Tw"); }
  void SetHorizScaling(double percent) override { Write(percent, "Tz"); }
  // The value keeps PDF's sign, while PDiGfx turns it round for its Gfx.
  void SetLeading(double leading) override { Write(leading, "TL"); }
  void SetFont(std::string_view name, Ref<Fnt> font, double size) override;
  void SetTextRender(TextRender mode) override { Write(static_cast<int>(mode), "Tr"); }
  void SetTextRise(double rise) override { Write(rise, "Ts"); }
  void SetTextMatrix(const GxMatrix& matrix) override { Write(matrix.ToDoubles(), "Tm"); }
  bool SetCharWidth(GxPoint width) override;
  bool SetCacheDevice(GxPoint width, const GxRect& box) override;
  void BeginEndText(Bracket bracket) override;
  void MoveText(GxPoint offset) override { WriteCoordinates({offset.x, offset.y}, "Td"); }
  // TD sets the leading itself, so there is no separate TL as in the base class.
  void MoveTextSetLeading(GxPoint offset) override { WriteCoordinates({offset.x, offset.y}, "TD"); }
  void NextLine() override { Operator("T*"); }
  void ShowText(std::string_view text) override;
  // The operator moves to the next line by itself, so writing T* as well would skip a line.
  void NextLineShow(std::string_view text) override;
  void SpacingNextLineShow(std::string_view text, double word_spacing,
                           double char_spacing) override;
  void ShowTextArray(std::span<const TextArrayItem> items) override;

  void Compatibility(Bracket bracket) override;
  void BeginMarkedContent(std::string_view tag, PdfItem* properties,
                          std::string_view resource) override;
  void EndMarkedContent() override { Operator("EMC"); }
  void MarkPoint(std::string_view tag, PdfItem* properties, std::string_view resource) override;

  void DrawImage(Image&) override { Operator("% /Image"); }
  // The resource's name stands for the image, whose stream is not read here. The answer true tells
  // the caller that the object has been dealt with; forms and shadings work alike.
  bool DoImageXObject(std::string_view name, PdfStream&) override { return Invoke(name, "Do"); }
  bool DoFormXObject(std::string_view name, PdfStream&) override { return Invoke(name, "Do"); }
  bool DoShading(std::string_view name, PdfShade&) override { return Invoke(name, "sh"); }

 private:
  // Writes the properties operand, if there is one, and tells whether it did.
  bool Properties(PdfItem* properties, std::string_view resource);
  void Operator(std::string_view name);
  // Adds a star for the even-odd rule; the nonzero rule has the plain name.
  void Operator(std::string_view name, FillRule rule);
  // Four decimals at least, for matrices, colours and other settings; Coordinates starts from
  // three.
  void Numbers(std::span<const double> values);
  void Coordinates(std::initializer_list<double> values);
  void String(std::string_view text);
  void Write(double value, std::string_view name);
  void Write(std::span<const double> values, std::string_view name);
  void WriteCoordinates(std::initializer_list<double> values, std::string_view name);
  // Writes an operator that takes a resource's name; always answers "handled".
  bool Invoke(std::string_view resource, std::string_view name);

  // Written to in call order, with no buffering in this class.
  Ref<FFs> stream_;
  // Changed by SetMatrix alone; Concat writes its matrix without recording it.
  GxMatrix matrix_;
};

}  // namespace veltrip
