// Draws the containers, fields and fixed elements of a laid-out XFA template, with the values that
// the form's data gives them.
#pragma once

#include <string>

#include "pdf/xfa/xfa_canvas.h"

namespace veltrip {

class XfaPainter {
 public:
  // With `fields_only`, draw elements, borders and captions are left out.
  XfaPainter(XfaCanvas& canvas, XmlNode& data, bool fields_only)
      : canvas_(canvas), data_(data), fields_only_(fields_only) {}

  // A subform or area with its content, and a field or draw element.
  void DrawContainer(XmlNode& node, GxPoint offset);
  void DrawField(XmlNode& node, GxPoint offset);

 private:
  // Where rich text goes on.
  struct Cursor {
    double left = 0;
    GxPoint at;
  };

  void DrawBorder(const XfaBorder& border, const XfaRect& rect);
  void DrawValue(XmlNode& node, const XfaElement& element, const XfaRect& rect);
  void DrawInWidget(XmlNode& node, const XfaElement& element, const XfaRect& rect,
                    std::string_view text);
  void DrawText(const XfaRect& box, const XfaTextStyle& style, std::string_view text);
  void DrawComb(const XfaRect& box, const XfaTextStyle& style, std::string_view text, int cells);
  void DrawRichText(const XmlNode& node, XfaTextStyle style, Cursor& cursor);

  XfaCanvas& canvas_;
  XmlNode& data_;
  bool fields_only_ = false;
};

// Fills the runs of Y, M and D in a picture such as "date{DD.MM.YYYY}" from "2024-03-09".
std::string XFA_FormatDate(std::string_view date, std::string_view picture);

}  // namespace veltrip
