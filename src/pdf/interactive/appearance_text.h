// The pieces of content text that generated appearances are made of.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geometry/rect.h"
#include "pdf/object/pdf_stream.h"

namespace veltrip {

// Each number followed by a space.
std::string AppearanceNumbers(std::span<const double> numbers);
// The path operator for a rectangle, followed by a space.
std::string AppearanceRectangle(double x, double y, double width, double height);
// An empty form with this box.
Ref<PdfStream> NewAppearanceStream(PdfStore* doc, const GxRect& box);

// A gray, RGB or CMYK colour of an annotation.
class AppearanceColor {
 public:
  // Nothing unless the entry is an array of one, three or four numbers.
  static std::optional<AppearanceColor> Read(PdfDictionary& owner, std::string_view key);

  // The numbers and the operator, followed by a space.
  std::string Fill() const;
  std::string Stroke() const;

 private:
  std::vector<double> components_;
};

}  // namespace veltrip
