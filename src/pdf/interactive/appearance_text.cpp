/*
 * Formats numbers, rectangles and colours as PDF operators. Each piece ends in a space, so callers
 * can join pieces without separators.
 */
#include "pdf/interactive/appearance_text.h"

#include "pdf/object/pdf_array.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr int kDecimals = 3;
// By the number of components.
constexpr std::array<std::string_view, 5> kFillOperators = {"", "g ", "", "rg ", "k "};

}  // namespace

std::string AppearanceNumbers(std::span<const double> numbers) {
  std::string text;
  for (const double number : numbers) text.append(FormatDouble(number, kDecimals)).append(1, ' ');
  return text;
}

std::string AppearanceRectangle(double x, double y, double width, double height) {
  return AppearanceNumbers(std::array{x, y, width, height}) + "re ";
}

Ref<PdfStream> NewAppearanceStream(PdfStore* doc, const GxRect& box) {
  Ref<PdfStream> stream = PdfFakeStream::New(doc);
  stream->PutBBox(box);
  return stream;
}

std::optional<AppearanceColor> AppearanceColor::Read(PdfDictionary& owner, std::string_view key) {
  const PdfArray* array = owner.GetArray(key);
  const size_t count = array ? array->Count() : 0;
  // The size test must come first, as the count is then used as an index. Counts of 0 and 2 have
  // an empty operator and are refused too.
  if (count >= kFillOperators.size() || kFillOperators[count].empty()) return std::nullopt;
  AppearanceColor color;
  // Sized beforehand, because the numbers are read into the existing elements.
  color.components_.resize(count);
  return owner.TryGetNumberArray(key, color.components_) ? std::optional(color) : std::nullopt;
}

std::string AppearanceColor::Fill() const {
  return AppearanceNumbers(components_).append(kFillOperators[components_.size()]);
}

// PDF's stroking operators are the filling ones in capitals: "rg" becomes "RG". The numbers before
// them do not change.
std::string AppearanceColor::Stroke() const { return ToUpper(Fill()); }

}  // namespace veltrip
