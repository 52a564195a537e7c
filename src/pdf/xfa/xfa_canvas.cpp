/*
 * Draws borders, crosses, images and text on a PDi whose y axis points up, for callers that count
 * y downwards. MoveTo, LineTo and DrawText flip single points with ToPdf, AddRect flips whole
 * rectangles, and DrawImage passes the page height on to the image's matrix. The text state lives
 * in font_ and font_size_, so SetFont must come before MeasureText and DrawText. With a host,
 * finding, measuring and drawing text go to it instead of to the PDi.
 */
#include "pdf/xfa/xfa_canvas.h"

#include "font/byte_maps.h"
#include "font/fnt_files.h"
#include "font/unit_maps.h"
#include "pdf/xfa/xfa_fonts.h"
#include "pdf/xfa/xfa_image.h"

namespace veltrip {
namespace {

constexpr EncodingNumber kFontEncoding = EncodingNumber::kWinAnsi;
constexpr double kCrossWidth = 2;

constexpr XfaColor kBlack = {0, 0, 0};
constexpr XfaColor kDarkGray = {0.25, 0.25, 0.25};
constexpr XfaColor kGray = {0.5, 0.5, 0.5};
constexpr XfaColor kLightGray = {212 / 255.0, 208 / 255.0, 200 / 255.0};
constexpr XfaColor kWhite = {1, 1, 1};

// Empty for a stroke that is not dashed.
std::span<const double> DashesOf(XfaStroke stroke) {
  // One table serves four patterns: dash-dot takes the front 2, 1, 0.5, 1, dashed the front 2, 1,
  // and dotted the back 0.5, 1. It is static because the returned span points into it.
  static constexpr double kDashDotDot[] = {2, 1, 0.5, 1, 0.5, 1};
  const std::span<const double> lengths = kDashDotDot;
  switch (stroke) {
    case XfaStroke::kDashDotDot:
      return lengths;
    case XfaStroke::kDashDot:
      return lengths.first(4);
    case XfaStroke::kDashed:
      return lengths.first(2);
    case XfaStroke::kDotted:
      return lengths.last(2);
    default:
      return {};
  }
}

// The codes of UTF-8 text in the encoding that the canvas gives its fonts.
std::string ToWinAnsi(std::string_view text) {
  const Ref<CharMap> map = FromUniMap::New(*CharEnc::New(kFontEncoding), UnitOrder::kNative);
  return map->ConvertToBytes(UnitsToBytes(CharMap_Utf8ToUtf16(text).units, UnitOrder::kNative));
}

XfaRect Inset(const XfaRect& rect, double by) { return XfaMargin{by, by, by, by}.Inside(rect); }

}  // namespace

void XfaCanvas::AddRect(const XfaRect& rect) {
  // PDF places a rectangle by its lower left corner, so the height comes off as well: on a page
  // 792 high, y 100 and h 20 give 672.
  pdi_.Rectangle(rect.x, page_height_ - rect.y - rect.h, rect.w, rect.h);
}

void XfaCanvas::SetPen(double width, LineCap cap, std::span<const double> dashes) {
  pdi_.SetLineWidth(width);
  pdi_.SetLineCap(cap);
  pdi_.SetDash(dashes, 0);
}

void XfaCanvas::StrokeRect(const XfaRect& rect, const XfaColor& color) {
  pdi_.SetRGB(color, PaintTarget::kStroke);
  AddRect(rect);
  pdi_.Stroke();
}

// Two L-shaped strokes from the bottom left corner to the top right one.
void XfaCanvas::StrokeBevel(const XfaRect& rect, const XfaColor& top_left,
                            const XfaColor& bottom_right) {
  const auto stroke_through = [&](GxPoint corner, const XfaColor& color) {
    pdi_.SetRGB(color, PaintTarget::kStroke);
    MoveTo({rect.x, rect.y + rect.h});
    LineTo(corner);
    LineTo({rect.x + rect.w, rect.y});
    pdi_.Stroke();
  };
  stroke_through({rect.x, rect.y}, top_left);
  stroke_through({rect.x + rect.w, rect.y + rect.h}, bottom_right);
}

void XfaCanvas::DrawBorder(const XfaBorder& border, const XfaRect& outer) {
  const XfaRect rect = border.margin.Inside(outer);
  // The fill goes first, since the edge is centred on the outline and half its width lies over the
  // filled area.
  if (border.fill) {
    pdi_.SetRGB(*border.fill, PaintTarget::kFill);
    AddRect(rect);
    pdi_.Fill(FillRule::kEvenOdd);
  }
  if (border.edge) DrawEdge(*border.edge, rect);
}

void XfaCanvas::DrawEdge(const XfaEdge& edge, const XfaRect& rect) {
  const double width = edge.thickness;
  const bool is_groove = edge.stroke == XfaStroke::kEmbossed || edge.stroke == XfaStroke::kEtched;
  SetPen(width, is_groove ? LineCap::kSquare : LineCap::kButt, DashesOf(edge.stroke));
  if (is_groove) {
    const XfaColor& shadow = edge.stroke == XfaStroke::kEmbossed ? kDarkGray : kWhite;
    StrokeRect({rect.x + width, rect.y + width, rect.w, rect.h}, shadow);
    StrokeRect(rect, kGray);
  } else if (edge.stroke == XfaStroke::kLowered) {
    // The two bevels lie half a pen width outside and inside the outline, so their bands meet on
    // it: with width 1 and x 10, the pens run at 9.5 and 10.5.
    StrokeBevel(Inset(rect, -width / 2), kGray, kLightGray);
    StrokeBevel(Inset(rect, width / 2), kDarkGray, kWhite);
  } else if (edge.stroke == XfaStroke::kRaised) {
    StrokeBevel(Inset(rect, -width / 2), kLightGray, kDarkGray);
    StrokeBevel(Inset(rect, width / 2), kWhite, kGray);
  } else {
    StrokeRect(rect, edge.color);
  }
}

void XfaCanvas::DrawCross(const XfaRect& rect) {
  SetPen(kCrossWidth, LineCap::kButt, {});
  pdi_.SetRGB(kBlack, PaintTarget::kStroke);
  MoveTo({rect.x, rect.y});
  LineTo({rect.x + rect.w, rect.y + rect.h});
  MoveTo({rect.x + rect.w, rect.y});
  LineTo({rect.x, rect.y + rect.h});
  pdi_.Stroke();
}

void XfaCanvas::DrawImage(const XfaRect& rect, Image& image) {
  if (!(rect.w > 0 && rect.h > 0)) return;
  pdi_.WithSavedState([&] {
    pdi_.Concat(XFA_ImageMatrix(image, rect, page_height_));
    pdi_.DrawImage(image);
  });
}

Ref<Fnt> XfaCanvas::FindFont(std::string_view name) const {
  if (host_) return host_->FindFont(name);
  return FntFiles::OpenFont(name, CharEnc::New(kFontEncoding).get());
}

void XfaCanvas::SetFont(const XfaTextStyle& style) {
  font_ = nullptr;
  font_size_ = style.size;
  // Without a host, a bold "Foo" tries Foo-Bold, Foo, Helvetica-Bold and Helvetica, so a missing
  // style falls back to the plain face before the family changes.
  for (const std::string_view family : {style.typeface, {host_ ? "Arial" : "Helvetica"}}) {
    if (!font_) font_ = FindFont(XfaFonts::StyleName(family, style.bold, style.italic));
    if (!font_) font_ = FindFont(family);
  }
  // Text is painted in the fill colour, which DrawBorder also sets, so text that follows a filled
  // border needs SetFont again to be black.
  pdi_.SetRGB(kBlack, PaintTarget::kFill);
  if (host_) {
    host_->SetFont(font_, font_size_);
  } else if (font_) {
    pdi_.SetFont({}, font_, font_size_);
  }
}

double XfaCanvas::MeasureText(std::string_view text) const {
  if (host_) return host_->MeasureText(text);
  double ems = 0;
  // Codes are taken as uint8_t, since a plain char above 127 could turn negative. Widths are in
  // ems: 0.5 and 0.25 at size 12 measure 9 points.
  for (const uint8_t code : ToWinAnsi(text)) ems += font_ ? font_->GetWidth(code) : 0;
  return ems * font_size_;
}

void XfaCanvas::DrawText(GxPoint at, std::string_view text) {
  if (host_) return host_->DrawText(at, text);
  if (!font_) return;
  pdi_.BeginEndText(Bracket::kBegin);
  pdi_.MoveText(ToPdf(at));
  pdi_.ShowText(ToWinAnsi(text));
  pdi_.BeginEndText(Bracket::kEnd);
}

}  // namespace veltrip
