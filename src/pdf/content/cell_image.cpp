/*
 * Reads the operators of a pattern cell without drawing them, to find the one image that it
 * paints. The scanner gathers the image and its matrix in a CellImage and gives up with an empty
 * one at the first operator that it does not accept. Open then makes a source from whichever form
 * of image was found, or answers null.
 */
#include "pdf/content/cell_image.h"

#include <algorithm>
#include <memory>

#include "pdf/content/operand_stack.h"
#include "pdf/content/pdf_image.h"

namespace veltrip {
namespace {

constexpr std::string_view kHarmlessOperators[] = {"BDC", "BMC", "DP", "EMC", "Q",
                                                   "W",   "n",   "q",  "re",  "ri"};

bool IsNameOrNumber(const PdfOperand& operand) {
  return operand.IsNumber() || operand.type == PdfOperand::Type::kName;
}

}  // namespace

class CellImage::Scanner {
 public:
  explicit Scanner(PdfStream& cell)
      : doc_(cell.GetStore()),
        content_(cell.OpenRead()),
        resources_(cell.GetDictionary("/Resources")) {
    stack_.SetWarner([](std::string_view) {});  // the faults are told when the cell is drawn
  }

  CellImage Scan() {
    while (const auto keyword = stack_.ReadUntilKeyword(*content_, doc_)) {
      if (!Accept(*keyword, stack_.Operands())) return {};
      stack_.Clear();
    }
    return found_.matrix_.IsInvertible() ? found_ : CellImage();
  }

 private:
  // False when the operator makes the cell something else.
  bool Accept(std::string_view keyword, std::span<const PdfOperand> operands) {
    // An operand of another kind, such as an inline property dictionary for BDC, already ends the
    // scan.
    if (!std::ranges::all_of(operands, IsNameOrNumber)) return false;
    const std::string_view name = operands.empty() ? std::string_view() : operands.back().text;
    const bool has_image = found_.object_ || found_.pixels_;
    // A second image, of either form, makes the cell unfit.
    if (keyword == "Do") return !has_image && AcceptObject(name);
    if (keyword == "BI") return !has_image && AcceptInlineImage();
    // A matrix set after the image no longer moves it, so it is passed over.
    if (keyword == "cm") return has_image || AcceptMatrix(operands);
    if (keyword == "gs") {
      PdfDictionary* state = resources_.LookupDict("/ExtGState", name);
      // An unknown state is accepted; the mere presence of a soft mask entry is enough to refuse.
      return !state || !state->Find("/SMask");
    }
    return std::ranges::find(kHarmlessOperators, keyword) != std::end(kHarmlessOperators);
  }

  bool AcceptObject(std::string_view name) {
    const auto object = resources_.GetXObject(name);
    found_.object_ = object ? object->AsImage() : nullptr;
    return found_.object_ != nullptr;
  }

  bool AcceptInlineImage() {
    if (const Ref<PdfImage> image = PdfImage::NewInline(doc_, &resources_, *content_)) {
      found_.pixels_ = ImageBuffer::FromSource(*image);
    }
    // Moves the content past the image, so that its data is not read as operators.
    PdfImage::SkipPastInlineEnd(*content_);
    return found_.pixels_ != nullptr;
  }

  bool AcceptMatrix(std::span<const PdfOperand> operands) {
    std::array<double, 6> values = {};
    // An operator with the wrong number of operands is ignored and leaves the matrix as it was.
    if (operands.size() != values.size()) return true;
    std::ranges::transform(operands, values.begin(), &PdfOperand::number);
    // The newest matrix goes on the left and acts first: after a scaling by 10, a shift by 1 moves
    // the image by 10 in pattern space.
    found_.matrix_ = GxMatrix::FromDoubles(values) * found_.matrix_;
    return true;
  }

  PdfStore* doc_;
  Ref<FFs> content_;
  PdfRes resources_;
  OperandStack stack_;
  CellImage found_;
};

CellImage CellImage::AnalyseCell(PdfStream& cell) {
  return std::make_unique<Scanner>(cell)->Scan();
}

Ref<ImageSource> CellImage::Open(GxMatrix& to_pattern) const {
  Ref<ImageSource> image;
  if (object_) image = PdfImage::New(nullptr, *object_);
  if (pixels_) image = pixels_->OpenSource();
  // The scaling takes pixels to the unit square first: in an image 200 wide, pixel 100 lands at
  // 0.5. Without an image `to_pattern` is left alone.
  if (image) to_pattern = GxMatrix::Scaling(1.0 / image->Width(), 1.0 / image->Height()) * matrix_;
  return image;
}

}  // namespace veltrip
