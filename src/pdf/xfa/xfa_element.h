// What the elements of an XFA template say about their place and looks, read into plain values.
// Lengths are in points, with the origin at the top left and y growing downwards.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "geometry/point.h"
#include "veltrip/script.h"
#include "xml/xml_node.h"

namespace veltrip {

struct XfaMargin {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  XfaRect Inside(const XfaRect& r) const {
    return {r.x + left, r.y + top, r.w - left - right, r.h - top - bottom};
  }
};

using XfaColor = std::array<double, 3>;  // red, green and blue in 0..1

// The enumerators of each of these stand in the order of the attribute's values.
enum class XfaLayout { kPosition, kLeftToRight, kRightToLeft, kRow, kTable, kTopToBottom };
enum class XfaPlacement { kLeft, kBottom, kInline, kRight, kTop };
enum class XfaHAlign { kLeft, kCenter, kJustify, kJustifyAll, kRadix, kRight };
enum class XfaVAlign { kTop, kBottom, kMiddle };
enum class XfaStroke {
  kSolid,
  kDashDot,
  kDashDotDot,
  kDashed,
  kDotted,
  kEmbossed,
  kEtched,
  kLowered,
  kRaised,
};

struct XfaEdge {
  XfaStroke stroke = XfaStroke::kSolid;
  double thickness = 0.5;
  XfaColor color = {};
};

// What is missing or not visible is absent.
struct XfaBorder {
  std::optional<XfaEdge> edge;
  std::optional<XfaColor> fill;
  XfaMargin margin;
};

struct XfaTextStyle {
  std::string_view typeface = "Courier";
  bool bold = false;
  bool italic = false;
  double size = 10;
  XfaHAlign h_align = XfaHAlign::kLeft;
  XfaVAlign v_align = XfaVAlign::kTop;
};

struct XfaCaption {
  XfaPlacement placement = XfaPlacement::kLeft;
  double reserve = -1;
  XfaMargin margin;
  XfaTextStyle style;
  std::optional<std::string_view> text;
};

struct XfaUi {
  std::string_view kind;  // "textEdit", "checkButton", ...
  XfaBorder border;
  XfaMargin margin;
  int comb_cells = 0;  // none when 0 or less
};

// Texts and nodes are borrowed from the template.
struct XfaElement {
  static XfaElement Read(XmlNode& node);

  bool visible = true;
  XfaRect rect = {};
  XfaMargin margin;
  XfaTextStyle style;
  XfaBorder border;
  std::optional<XfaCaption> caption;
  std::optional<XfaUi> ui;
  std::optional<std::string_view> picture;
  XmlNode* value = nullptr;  // the child of "value" that says its kind: "text", "image", ...
};

// Each of these takes a null node as one that has nothing.
std::string_view XFA_Attribute(const XmlNode* node, std::string_view name);
XmlNode* XFA_Child(XmlNode* node, std::string_view name);
std::optional<std::string_view> XFA_FirstText(const XmlNode* node);
double XFA_Measurement(const XmlNode* node, std::string_view attribute, double fallback = 0);
XfaMargin XFA_ReadMargin(XmlNode* parent);

bool XFA_IsNamed(const XmlNode& node, std::string_view name);
XfaLayout XFA_ReadLayout(const XmlNode& node);

// A number and its unit, in points; without a known unit it is inches.
std::optional<double> XFA_ParseMeasurement(std::string_view text);
// Writes the length back as inches, to two decimals.
void XFA_SetMeasurement(XmlNode& node, std::string_view attribute, double points);

}  // namespace veltrip
