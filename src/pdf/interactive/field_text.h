// The value of a form field in the field's font, broken into lines and written as a text block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "font/fnt.h"
#include "stream/ffs.h"

namespace veltrip {

class FieldText {
 public:
  enum class Alignment { kLeft, kCenter, kRight };

  struct Layout {
    double width = 0;
    double height = 0;
    double font_size = 0;
    Alignment alignment = Alignment::kLeft;
    bool center_vertically = false;
  };

  // `value` is a PDF text string. When `concealed`, each character shows as an asterisk.
  FieldText(std::string_view value, Fnt& font, bool concealed);

  // On one line, at font size 1.
  double Width() const { return offsets_.back(); }
  void Write(const Layout& layout, FFs& out) const;

 private:
  // A range of characters.
  struct Line {
    size_t begin = 0;
    size_t end = 0;
  };

  std::string Encode(Line line) const;
  double Width(Line line) const { return offsets_[line.end] - offsets_[line.begin]; }
  size_t FindBreak(Line paragraph, double room) const;
  std::vector<Line> BreakLines(double room) const;

  std::u16string characters_;
  Ref<CharMap> encoder_;  // to the font's codes; without one the characters are the codes
  std::vector<double> offsets_ = {0};  // where each character starts, and the last ends
};

}  // namespace veltrip
