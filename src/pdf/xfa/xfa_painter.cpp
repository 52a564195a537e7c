/*
 * Walks a laid-out template and turns it into calls on the canvas. DrawContainer recurses through
 * nested containers, passing each one's corner down as the origin of its children, and DrawField
 * cuts a field's rectangle into caption and content. DrawValue then picks the value, from the
 * form's data before the template, and sends it on as widget text, an image or rich text. Later
 * calls paint over earlier ones, so borders come before what they surround. The canvas keeps the
 * current font, so text is measured and drawn only after SetFont.
 */
#include "pdf/xfa/xfa_painter.h"

#include "pdf/xfa/xfa_binding.h"
#include "pdf/xfa/xfa_image.h"
#include "runtime/text.h"
#include "xml/style.h"
#include "xml/xml_name.h"

namespace veltrip {
namespace {

// In units of the font size.
constexpr double kDescent = 0.35;
constexpr double kMiddleAscent = 0.8;
constexpr double kSidePadding = 0.175;

// The order is that of the parts of a date such as "2024-03-09"; XFA_FormatDate uses a letter's
// place here as the index of its number.
constexpr std::string_view kDateLetters = "YMD";

XfaRect Moved(const XfaRect& rect, GxPoint by) {
  return {rect.x + by.x, rect.y + by.y, rect.w, rect.h};
}

// Takes the caption's room off `content`, and answers it.
XfaRect ReserveCaption(const XfaCaption& caption, XfaRect& content) {
  const XfaRect all = content;
  // Without a reserve, or with inline placement, the caption shares the whole rectangle and
  // `content` stays as it was. Otherwise the two split it: 100 wide with 40 reserved on the right
  // leaves content of 60, and the caption starts 60 further right.
  const double room = caption.reserve;
  if (room <= 0) return all;
  switch (caption.placement) {
    case XfaPlacement::kLeft:
      content = XfaMargin{.left = room}.Inside(all);
      return {all.x, all.y, room, all.h};
    case XfaPlacement::kRight:
      content.w -= room;
      return {all.x + content.w, all.y, room, all.h};
    case XfaPlacement::kTop:
      content = XfaMargin{.top = room}.Inside(all);
      return {all.x, all.y, all.w, room};
    case XfaPlacement::kBottom:
      content.h -= room;
      return {all.x, all.y + content.h, all.w, room};
    case XfaPlacement::kInline:
      break;
  }
  return all;
}

double BaselineOffset(const XfaTextStyle& style, double height) {
  // Measured from the top of the box down to the baseline. For size 10 in a box 20 high the answer
  // is 10 at the top, 16.5 at the bottom and 14 in the middle.
  if (style.v_align == XfaVAlign::kTop) return style.size;
  if (style.v_align == XfaVAlign::kBottom) return height - kDescent * style.size;
  return (kMiddleAscent * style.size + height) / 2;
}

// `slack` is the width of the box less that of the text.
double StartOffset(const XfaTextStyle& style, double slack) {
  const double padding = kSidePadding * style.size;
  if (style.h_align == XfaHAlign::kLeft) return padding;
  if (style.h_align == XfaHAlign::kCenter) return slack / 2 - padding;
  if (style.h_align == XfaHAlign::kRight) return slack - 2 * padding;
  return 0;
}

std::string_view StyleValue(const Style& style, std::string_view name) {
  const std::string_view value = ViewOrEmpty(style.Get(name));
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  const bool quoted = value.size() >= 2 && value.starts_with('\'') && value.ends_with('\'');
  return quoted ? value.substr(1, value.size() - 2) : value;
}

void ApplyStyleAttribute(const XmlNode& node, XfaTextStyle& text_style) {
  const Ref<Style> style = Style::NewFromText(XFA_Attribute(&node, "style"));
  // What the attribute does not mention keeps the value inherited from the parent; a slant or
  // weight that is given, such as "normal", can also switch the inherited one off.
  text_style.size = XFA_ParseMeasurement(StyleValue(*style, "font-size")).value_or(text_style.size);
  if (const auto slant = StyleValue(*style, "font-style"); !slant.empty()) {
    text_style.italic = slant == "italic";
  }
  if (const auto weight = StyleValue(*style, "font-weight"); !weight.empty()) {
    text_style.bold = weight == "bold";
  }
}

// The bytes of the first UTF-8 character; a malformed byte stands alone.
std::string_view TakeCharacter(std::string_view& text) {
  const std::string_view all = text;
  // At least one byte has to go even when decoding fails, or the loop in DrawComb would not
  // advance. `text` must not be empty.
  if (!TakeUtf8(text)) text.remove_prefix(1);
  return all.substr(0, all.size() - text.size());
}

bool StartsLine(const XmlNode& node) {
  return XFA_IsNamed(node, "a") || XFA_IsNamed(node, "b") || XFA_IsNamed(node, "br");
}

}  // namespace

std::string XFA_FormatDate(std::string_view date, std::string_view picture) {
  std::array<std::string, kDateLetters.size()> numbers;
  // Missing or unreadable parts become 0, so all three numbers are set whatever the date looks
  // like.
  for (std::string& number : numbers)
    number = std::to_string(ParseInt(TakeUntil(date, '-')).value_or(0));
  // Only what stands between the braces is the pattern; a picture without braces is the pattern as
  // a whole.
  if (Contains(picture, "{")) {
    TakeUntil(picture, '{');
    picture = TakeUntil(picture, '}');
  }
  std::string text;
  while (!picture.empty()) {
    // A run is one character repeated; when it reaches the end of the picture the search finds
    // nothing, and the size takes over.
    const size_t run = std::min(picture.find_first_not_of(picture.front()), picture.size());
    if (const size_t field = kDateLetters.find(picture.front()); field != kDateLetters.npos) {
      // The zeros in front make sure there are enough characters to keep the last `run` of them:
      // for "MM", "00" and "3" give "03", and for "YY", "00" and "2024" give "24".
      const std::string padded = std::string(run, '0') + numbers[field];
      text += padded.substr(padded.size() - run);
    } else {
      text += picture.substr(0, run);
    }
    picture.remove_prefix(run);
  }
  return text;
}

void XfaPainter::DrawContainer(XmlNode& node, GxPoint offset) {
  const XfaElement container = XfaElement::Read(node);
  // Leaving here hides everything inside the container as well.
  if (!container.visible) return;
  const XfaRect rect = Moved(container.rect, offset);
  DrawBorder(container.border, rect);
  for (XmlNode* child = node.GetFirstChild(); child; child = child->GetNext()) {
    if (XFA_IsNamed(*child, "subform") || XFA_IsNamed(*child, "area")) {
      DrawContainer(*child, {rect.x, rect.y});
    } else if (XFA_IsNamed(*child, "field") || (XFA_IsNamed(*child, "draw") && !fields_only_)) {
      DrawField(*child, {rect.x, rect.y});
    }
  }
}

void XfaPainter::DrawField(XmlNode& node, GxPoint offset) {
  const XfaElement element = XfaElement::Read(node);
  if (!element.visible) return;
  DrawBorder(element.border, Moved(element.rect, offset));
  // The order matters: the element's margin comes off first, then the caption's room, and the
  // widget's own margin and border apply only to what is left.
  XfaRect content = element.margin.Inside(Moved(element.rect, offset));
  const XfaRect caption_rect =
      element.caption ? ReserveCaption(*element.caption, content) : content;
  if (element.ui) {
    content = element.ui->margin.Inside(content);
    DrawBorder(element.ui->border, content);
  }
  DrawValue(node, element, content);
  if (const auto& caption = element.caption; caption && caption->text && !fields_only_) {
    DrawText(caption->margin.Inside(caption_rect), caption->style, *caption->text);
  }
}

void XfaPainter::DrawBorder(const XfaBorder& border, const XfaRect& rect) {
  if (!fields_only_) canvas_.DrawBorder(border, rect);
}

void XfaPainter::DrawValue(XmlNode& node, const XfaElement& element, const XfaRect& rect) {
  // A value bound in the data wins; the template's own value is the default.
  auto text = XFA_BoundValue(node, data_);
  if (!text) text = XFA_FirstText(element.value);
  // An image field is kept out of the widgets because its text is base64, to be decoded below.
  if (text && element.ui && element.ui->kind != "imageEdit") {
    return DrawInWidget(node, element, rect, *text);
  }
  if (!element.value) return;
  const std::string_view content_type = XFA_Attribute(element.value, "contentType");
  if (text && XFA_IsNamed(*element.value, "image")) {
    if (const auto image = XFA_DecodeImage(content_type, *text)) canvas_.DrawImage(rect, *image);
  } else if (!text && XFA_IsNamed(*element.value, "exData") && content_type == "text/html") {
    // Text is placed by its baseline, so the first line starts one font size below the top of the
    // rectangle.
    Cursor cursor = {rect.x, {rect.x, rect.y + element.style.size}};
    if (XmlNode* body = element.value->FindDescendant("body")) {
      DrawRichText(*body, element.style, cursor);
    }
  }
}

void XfaPainter::DrawInWidget(XmlNode& node, const XfaElement& element, const XfaRect& rect,
                              std::string_view text) {
  if (element.ui->kind == "checkButton") {
    // The first text among the items is the value that stands for checked; with any other value
    // the box stays blank.
    if (XFA_FirstText(node.FindPath("items/text")) == text) canvas_.DrawCross(rect);
    return;
  }
  const bool is_date = element.ui->kind == "dateTimeEdit" && element.picture;
  const std::string shown = is_date ? XFA_FormatDate(text, *element.picture) : std::string(text);
  if (element.ui->comb_cells > 0)
    return DrawComb(rect, element.style, shown, element.ui->comb_cells);
  DrawText(rect, element.style, shown);
}

void XfaPainter::DrawText(const XfaRect& box, const XfaTextStyle& style, std::string_view text) {
  canvas_.SetFont(style);
  // Text wider than the box gives a negative slack, since nothing here wraps or shrinks it.
  const double x = box.x + StartOffset(style, box.w - canvas_.MeasureText(text));
  canvas_.DrawText({x, box.y + BaselineOffset(style, box.h)}, text);
}

void XfaPainter::DrawComb(const XfaRect& box, const XfaTextStyle& style, std::string_view text,
                          int cells) {
  canvas_.SetFont(style);
  const double cell_width = box.w / cells;
  const double baseline = box.y + BaselineOffset(style, box.h);
  // Characters beyond the last cell are not drawn. In a box 100 wide with 5 cells, a character 6
  // wide is inset by 7, so the third one starts 47 from the left edge.
  for (int cell = 0; cell < cells && !text.empty(); ++cell) {
    const std::string_view character = TakeCharacter(text);
    const double inset = (cell_width - canvas_.MeasureText(character)) / 2;
    canvas_.DrawText({box.x + cell * cell_width + inset, baseline}, character);
  }
}

// The style is passed by value and the cursor by reference: a style ends with its element, while
// the position carries on into the next sibling.
void XfaPainter::DrawRichText(const XmlNode& node, XfaTextStyle style, Cursor& cursor) {
  if (node.GetType() == XNT_TEXT) {
    const std::string_view text = ViewOrEmpty(node.GetText());
    canvas_.SetFont(style);
    canvas_.DrawText(cursor.at, text);
    cursor.at.x += canvas_.MeasureText(text);
    return;
  }
  ApplyStyleAttribute(node, style);
  if (StartsLine(node)) cursor.at = {cursor.left, cursor.at.y + style.size};
  for (const XmlNode* child = node.GetFirstChild(); child; child = child->GetNext()) {
    DrawRichText(*child, style, cursor);
  }
}

}  // namespace veltrip
