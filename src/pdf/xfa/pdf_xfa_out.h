// The object through which the script plug-in draws: it writes PDF content for a page or a field,
// with the images and fonts that needs. Layout coordinates have y growing downwards.
#pragma once

#include <optional>
#include <vector>

#include "pdf/content/pdi.h"
#include "pdf/xfa/xfa_fonts.h"
#include "veltrip/script.h"

namespace veltrip {

class PdfPage;
class PdfXfa2;

// Drawing is ignored while neither a page nor a field is open.
class PdfXfaOut final : public Generic {
  GCO_CLASS(PdfXfaOut, Generic);

 public:
  // The driver is borrowed.
  static Ref<PdfXfaOut> New(PdfXfa2& driver) { return Make<PdfXfaOut>(driver); }
  explicit PdfXfaOut(PdfXfa2& driver);

  // Where the resources and the content of the next field go; both are borrowed until Reset.
  void SetField(PdfDictionary& target, FFs& content);
  // Closes what is open, and forgets the field and the fonts made so far.
  void Reset();

  // Opens the document's next page; RangeCheck when it has no more.
  void BeginPage(double width, double height);
  void EndPage();
  void BeginField();
  void EndField() { Close(); }

  void Save();
  void Restore();
  // The matrix is in PDF space.
  void Concat(const GxMatrix& matrix) { pdi_->Concat(matrix); }
  void Translate(double x, double y);
  void Rotate(double degrees) { Concat(GxMatrix::Rotation(degrees)); }

  void SetLineWidth(double width) { pdi_->SetLineWidth(width); }
  void SetLineCap(int cap);
  void SetLineJoin(int join);
  void SetDash(std::span<const double> lengths) { pdi_->SetDash(lengths, 0); }
  // These take 1, 3 or 4 components.
  void SetFillColor(std::span<const double> color) { SetColor(color, PaintTarget::kFill); }
  void SetStrokeColor(std::span<const double> color) { SetColor(color, PaintTarget::kStroke); }

  void MoveTo(double x, double y) { pdi_->MoveTo(ToPdf(x, y)); }
  void LineTo(double x, double y) { pdi_->LineTo(ToPdf(x, y)); }
  void Rectangle(const XfaRect& rect);
  void RoundedRectangle(const XfaRect& rect, double radius);
  void Ellipse(const XfaRect& rect);
  // Degrees run anticlockwise on the page.
  void Arc(const XfaRect& rect, double start, double sweep);
  void ClosePath() { pdi_->ClosePath(); }
  void EndPath() { pdi_->EndPath(); }
  void Stroke() { pdi_->Stroke(); }
  void Fill() { pdi_->Fill(FillRule::kNonZero); }
  // Only images of 1, 3 or 4 components are drawn.
  void DrawImage(Image& image, const XfaRect& rect);

  // For measuring text in an embedded font; null when there is no such font.
  Ref<Fnt> GetFont(std::string_view name, bool bold, bool italic);
  void SetFont(std::string_view name, double size, bool bold, bool italic);
  void BeginText();
  void EndText() { pdi_->BeginEndText(Bracket::kEnd); }
  void MoveText(double x, double y);
  // The text is UTF-8.
  void ShowText(std::string_view text);

 private:
  static constexpr SlotCounts kSlots{GCO_CLASS_SLOTS + 1, XFA_OUT_INSTANCE_SLOTS};
  static void FillTables(MethodTables& tables);

  // What Save keeps.
  struct State {
    double height = 0;  // the y of the layout's origin in PDF space
    std::optional<XfaFont> font;
    double font_size = 0;
  };

  void Open(Ref<FFs> content, double height);
  void Close();
  GxPoint ToPdf(double x, double y) const { return {x, state_.height - y}; }
  GxRect ToPdf(const XfaRect& rect) const;
  void SetColor(std::span<const double> color, PaintTarget target);
  void AddArc(const GxRect& box, double start, double sweep, bool starts_path);
  std::string AddResource(std::string_view category, PdfItem& object);
  void UseFont(XfaFont font, double size);

  PdfXfa2& driver_;
  XfaFonts fonts_;
  Ref<PDi> pdi_;  // discards everything while nothing is open
  bool is_open_ = false;
  PdfPage* page_ = nullptr;
  int next_page_ = 0;
  PdfDictionary* field_target_ = nullptr;
  FFs* field_content_ = nullptr;
  State state_;
  std::vector<State> saved_;
  GxPoint text_position_;  // in PDF space
};

}  // namespace veltrip
