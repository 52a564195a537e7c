/*
 * Turns the attributes and children of template nodes into plain values, and gives the flow code
 * its helpers for reading and writing lengths. XfaElement::Read gathers a whole node through small
 * readers, which rest on XFA_Attribute, XFA_Child and XFA_Measurement. Those accept a null node,
 * so a reader can chain through missing elements and end at a default instead of testing at each
 * step. Texts are views into the tree and `value` is a pointer into it, so the nodes must outlive
 * the result.
 */
#include "pdf/xfa/xfa_element.h"

#include <charconv>
#include <cmath>

#include "runtime/text.h"
#include "xml/xml_name.h"

namespace veltrip {
namespace {

constexpr double kPointsPerInch = 72;
constexpr double kLongestLength = 1e9;  // keeps every sum of lengths finite
constexpr int kMaxColorValue = 255;
constexpr XfaColor kBlack = {0, 0, 0};
constexpr XfaColor kWhite = {1, 1, 1};

struct Unit {
  std::string_view name;
  double points;
};
constexpr Unit kUnits[] = {{"pt", 1}, {"mm", 2.834645669291339}, {"cm", 28.346456692913385}};

using Names = std::span<const std::string_view>;
constexpr std::string_view kPresences[] = {"visible", "invisible", "hidden", "inactive"};
constexpr std::string_view kLayouts[] = {"position", "lr-tb", "rl-tb", "row", "table", "tb"};
constexpr std::string_view kPlacements[] = {"left", "bottom", "inline", "right", "top"};
constexpr std::string_view kHAligns[] = {"left",       "center", "justify",
                                         "justifyAll", "radix",  "right"};
constexpr std::string_view kVAligns[] = {"top", "bottom", "middle"};
// Listed column by column, three to a column, so that the index divided by kAnchorsPerColumn is 0
// for left, 1 for centre and 2 for right.
constexpr std::string_view kAnchors[] = {"topLeft",   "middleLeft",   "bottomLeft",
                                         "topCenter", "middleCenter", "bottomCenter",
                                         "topRight",  "middleRight",  "bottomRight"};
constexpr int kAnchorsPerColumn = 3;
constexpr std::string_view kStrokes[] = {"solid",    "dashDot", "dashDotDot", "dashed", "dotted",
                                         "embossed", "etched",  "lowered",    "raised"};
constexpr std::string_view kUiKinds[] = {"barcode",      "button",    "checkButton", "choiceList",
                                         "dateTimeEdit", "defaultUi", "imageEdit",   "numericEdit",
                                         "passwordEdit", "signature", "textEdit"};
constexpr std::string_view kValueKinds[] = {"arc",       "boolean", "date",  "dateTime", "decimal",
                                            "exData",    "float",   "image", "integer",  "line",
                                            "rectangle", "text",    "time"};

// The place of an attribute's value among `values`; the first is the default.
template <typename Enum = int>
Enum ReadChoice(const XmlNode* node, std::string_view attribute, Names values) {
  // The index becomes the enumerator, so a name added to a list needs its enumerator in the same
  // place. A missing, empty or misspelt attribute is not found and gives 0; "radix" in kHAligns
  // gives 4, which is kRadix.
  const auto found = std::ranges::find(values, XFA_Attribute(node, attribute));
  return static_cast<Enum>(found == values.end() ? 0 : found - values.begin());
}

bool IsVisible(const XmlNode* node) {
  // An absent node is not visible, but a node without the attribute is, because "visible" stands
  // first in kPresences.
  return node && ReadChoice(node, "presence", kPresences) == 0;
}

XmlNode* FirstChildOfKind(const XmlNode* parent, Names kinds) {
  XmlNode* child = parent ? parent->GetFirstChild() : nullptr;
  while (child && std::ranges::find(kinds, ViewOrEmpty(child->GetName())) == kinds.end()) {
    child = child->GetNext();
  }
  return child;
}

// Decimal, or hexadecimal after a '#'; 0 when it is neither.
int ParseInteger(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  const bool is_hex = text.starts_with('#');
  int value = 0;
  // from_chars leaves `value` at 0 when it reads no number or one too large; "#1F" gives 31.
  std::from_chars(text.data() + is_hex, text.data() + text.size(), value, is_hex ? 16 : 10);
  return value;
}

XfaColor ReadColor(XmlNode* parent, XfaColor color) {
  std::string_view values = XFA_Attribute(XFA_Child(parent, "color"), "value");
  if (values.empty()) return color;
  // `color` comes in as the default and is overwritten part by part: "255,128,0" gives 1, about
  // 0.502 and 0. The clamp keeps 300 at 1.
  for (double& component : color) {
    component = std::clamp(ParseInteger(TakeUntil(values, ',')), 0, kMaxColorValue);
    component /= kMaxColorValue;
  }
  return color;
}

XfaBorder ReadBorder(XmlNode* parent) {
  XmlNode* node = XFA_Child(parent, "border");
  // Returning here drops the margin of an invisible border along with its edge and fill.
  if (!IsVisible(node)) return {};
  XfaBorder border;
  border.margin = XFA_ReadMargin(node);
  if (XmlNode* fill = XFA_Child(node, "fill"); IsVisible(fill))
    border.fill = ReadColor(fill, kWhite);
  if (XmlNode* edge = XFA_Child(node, "edge"); IsVisible(edge)) {
    border.edge = {ReadChoice<XfaStroke>(edge, "stroke", kStrokes),
                   XFA_Measurement(edge, "thickness", XfaEdge().thickness),
                   ReadColor(edge, kBlack)};
  }
  return border;
}

XfaTextStyle ReadTextStyle(XmlNode* parent) {
  const XmlNode* font = XFA_Child(parent, "font");
  const XmlNode* para = XFA_Child(parent, "para");
  XfaTextStyle style;
  if (const auto typeface = XFA_Attribute(font, "typeface"); !typeface.empty()) {
    style.typeface = typeface;
  }
  style.bold = XFA_Attribute(font, "weight") == "bold";
  style.size = XFA_Measurement(font, "size", style.size);
  style.h_align = ReadChoice<XfaHAlign>(para, "hAlign", kHAligns);
  style.v_align = ReadChoice<XfaVAlign>(para, "vAlign", kVAligns);
  return style;
}

XmlNode* ReadValue(XmlNode* parent) {
  return FirstChildOfKind(XFA_Child(parent, "value"), kValueKinds);
}

std::optional<XfaCaption> ReadCaption(XmlNode* parent) {
  XmlNode* node = XFA_Child(parent, "caption");
  if (!IsVisible(node)) return std::nullopt;
  // A missing reserve stays at -1, which tells it from a reserve of 0.
  return XfaCaption{ReadChoice<XfaPlacement>(node, "placement", kPlacements),
                    XFA_Measurement(node, "reserve", XfaCaption().reserve), XFA_ReadMargin(node),
                    ReadTextStyle(node), XFA_FirstText(ReadValue(node))};
}

std::optional<XfaUi> ReadUi(XmlNode* parent) {
  // The border, margin and comb are read from the kind node, such as "textEdit", not from the "ui"
  // around it.
  XmlNode* node = FirstChildOfKind(XFA_Child(parent, "ui"), kUiKinds);
  if (!node) return std::nullopt;
  return XfaUi{node->GetName(), ReadBorder(node), XFA_ReadMargin(node),
               ParseInteger(XFA_Attribute(XFA_Child(node, "comb"), "numberOfCells"))};
}

XfaRect ReadRect(const XmlNode* node) {
  XfaRect rect = {XFA_Measurement(node, "x"), XFA_Measurement(node, "y"),
                  XFA_Measurement(node, "w"), XFA_Measurement(node, "h")};
  // "topCenter" has index 3, so one half width comes off x; "bottomRight" has index 8, so two
  // halves do, the whole width.
  const int half_widths = ReadChoice(node, "anchorType", kAnchors) / kAnchorsPerColumn;
  rect.x -= half_widths * rect.w / 2;
  return rect;
}

}  // namespace

XfaElement XfaElement::Read(XmlNode& node) {
  // A hidden node is still read in full; `visible` merely records it for the caller.
  return {.visible = IsVisible(&node),
          .rect = ReadRect(&node),
          .margin = XFA_ReadMargin(&node),
          .style = ReadTextStyle(&node),
          .border = ReadBorder(&node),
          .caption = ReadCaption(&node),
          .ui = ReadUi(&node),
          .picture = XFA_FirstText(node.FindPath("format/picture")),
          .value = ReadValue(&node)};
}

std::string_view XFA_Attribute(const XmlNode* node, std::string_view name) {
  const XAttrEntry* entry = node ? node->FindAttribute(name) : nullptr;
  return entry ? entry->value.view() : std::string_view();
}

XmlNode* XFA_Child(XmlNode* node, std::string_view name) {
  return node ? node->FindChildNamed(nullptr, name) : nullptr;
}

std::optional<std::string_view> XFA_FirstText(const XmlNode* node) {
  const XmlNode* child = node ? node->GetFirstChild() : nullptr;
  while (child && child->GetType() != XNT_TEXT) child = child->GetNext();
  // No text child gives nothing, while a text child without text gives an empty view, so callers
  // can tell the two apart.
  if (!child) return std::nullopt;
  return ViewOrEmpty(child->GetText());
}

double XFA_Measurement(const XmlNode* node, std::string_view attribute, double fallback) {
  return XFA_ParseMeasurement(XFA_Attribute(node, attribute)).value_or(fallback);
}

XfaMargin XFA_ReadMargin(XmlNode* parent) {
  const XmlNode* node = XFA_Child(parent, "margin");
  return {XFA_Measurement(node, "leftInset"), XFA_Measurement(node, "topInset"),
          XFA_Measurement(node, "rightInset"), XFA_Measurement(node, "bottomInset")};
}

bool XFA_IsNamed(const XmlNode& node, std::string_view name) {
  return node.GetType() == XNT_ELEMENT && node.GetName() == name;
}

XfaLayout XFA_ReadLayout(const XmlNode& node) {
  return ReadChoice<XfaLayout>(&node, "layout", kLayouts);
}

std::optional<double> XFA_ParseMeasurement(std::string_view text) {
  const char* end = text.data() + text.size();
  double number = 0;
  const auto parsed = std::from_chars(text.data(), end, number);
  // The comparison is negated so that "nan" is refused as well as "inf" and numbers beyond the
  // limit.
  if (parsed.ec != std::errc() || !(std::fabs(number) < kLongestLength)) return std::nullopt;
  // What follows the number must be exactly a listed name: "10mm" gives about 28.35, while "2in"
  // and "2" both fall through to inches and give 144.
  const Unit* unit = std::ranges::find(kUnits, std::string_view(parsed.ptr, end), &Unit::name);
  return number * (unit == std::end(kUnits) ? kPointsPerInch : unit->points);
}

void XFA_SetMeasurement(XmlNode& node, std::string_view attribute, double points) {
  char text[32];
  // XFA_ParseMeasurement reads the bare number back as inches. Two decimals round by up to 0.36
  // points: 10 points become "0.14", which reads as 10.08. The clamp bounds the number of digits,
  // so that the text fits the buffer.
  const double inches = std::clamp(points / kPointsPerInch, -kLongestLength, kLongestLength);
  const auto written = std::to_chars(text, std::end(text), inches, std::chars_format::fixed, 2);
  node.SetAttribute(attribute, std::string_view(text, written.ptr));
}

}  // namespace veltrip
