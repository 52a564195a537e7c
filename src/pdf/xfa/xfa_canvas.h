// The lines, borders, text and images of an XFA page, drawn on a PDi in layout coordinates.
// A host can take over the setting, measuring and drawing of text.
#pragma once

#include <string_view>

#include "pdf/content/pdi.h"
#include "pdf/xfa/xfa_element.h"

namespace veltrip {

class PdfXfaHost {
 public:
  virtual PDi& GetPDi(int page_index, double page_height) = 0;
  // Null when the host has no font of that name.
  virtual Ref<Fnt> FindFont(std::string_view name) = 0;
  virtual void SetFont(Ref<Fnt> font, double size) = 0;
  // The point is in layout coordinates; the width is in points, in the font last set.
  virtual void DrawText(GxPoint at, std::string_view text) = 0;
  virtual double MeasureText(std::string_view text) = 0;

 protected:
  ~PdfXfaHost() = default;
};

class XfaCanvas {
 public:
  // The host may be null.
  XfaCanvas(PDi& pdi, double page_height, PdfXfaHost* host)
      : pdi_(pdi), page_height_(page_height), host_(host) {}

  void MoveTo(GxPoint point) { pdi_.MoveTo(ToPdf(point)); }
  void LineTo(GxPoint point) { pdi_.LineTo(ToPdf(point)); }
  void ClosePath() { pdi_.ClosePath(); }

  void DrawBorder(const XfaBorder& border, const XfaRect& outer);
  // The two diagonals, in black.
  void DrawCross(const XfaRect& rect);
  void DrawImage(const XfaRect& rect, Image& image);

  // Text is black. A typeface that is not known becomes Helvetica, or with a host Arial.
  void SetFont(const XfaTextStyle& style);
  double MeasureText(std::string_view text) const;
  void DrawText(GxPoint at, std::string_view text);

 private:
  GxPoint ToPdf(GxPoint point) const { return {point.x, page_height_ - point.y}; }
  void AddRect(const XfaRect& rect);
  void SetPen(double width, LineCap cap, std::span<const double> dashes);
  void StrokeRect(const XfaRect& rect, const XfaColor& color);
  void StrokeBevel(const XfaRect& rect, const XfaColor& top_left, const XfaColor& bottom_right);
  void DrawEdge(const XfaEdge& edge, const XfaRect& rect);
  Ref<Fnt> FindFont(std::string_view name) const;

  PDi& pdi_;
  double page_height_ = 0;
  PdfXfaHost* host_ = nullptr;
  Ref<Fnt> font_;
  double font_size_ = 0;
};

}  // namespace veltrip
