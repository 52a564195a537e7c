#include "pdf/content/operand_stack.h"

#include "pdf/object/pdf_objects.h"

namespace veltrip {
namespace {

using Type = PdfOperand::Type;

// False when the data ends inside the string.
bool AppendString(PdfToken opener, FFs& content, std::string& bytes) {
  if (opener == PdfToken::kString) return PDF_ReadLiteralString(content, bytes);
  PDF_ReadHexString(content, bytes);
  return true;
}

// While an array is read its buffer can still move, so a string element holds only its length, in
// place of the adjustment.
void AttachStrings(PdfOperand& array) {
  std::string_view rest = array.text;
  for (TextArrayItem& element : array.elements) {
    if (!element.text) continue;
    element.text = rest.substr(0, static_cast<size_t>(std::exchange(element.adjustment, 0)));
    rest.remove_prefix(element.text->size());
  }
}

}  // namespace

std::optional<std::string_view> OperandStack::ReadUntilKeyword(FFs& content, PdfStore* doc) {
  for (;; ++top_) {
    if (top_ == kCapacity) ERR_Raise(PDE::RangeCheck);
    const PdfToken token = PDF_NextToken(content, token_);
    if (token == PdfToken::kKeyword) return token_.Text();
    if (!ReadOperand(token, content, doc, entries_[top_])) return std::nullopt;
  }
}

void OperandStack::Clear() {
  for (; top_ > base_; --top_) {
    PdfOperand& operand = entries_[top_ - 1];
    if (operand.type == Type::kDictionary) operand.dictionary.reset();
  }
}

// False at the end of the data.
bool OperandStack::ReadOperand(PdfToken token, FFs& content, PdfStore* doc, PdfOperand& operand) {
  switch (token) {
    case PdfToken::kEnd:
      return false;
    case PdfToken::kInteger:
    case PdfToken::kReal:
      operand.type = token == PdfToken::kInteger ? Type::kInteger : Type::kReal;
      operand.number = token_.real;
      return true;
    case PdfToken::kName:
      operand.type = Type::kName;
      operand.text = token_.Text();
      return true;
    case PdfToken::kString:
    case PdfToken::kHexString:
      operand.type = Type::kString;
      operand.text.clear();
      return AppendString(token, content, operand.text);
    case PdfToken::kBeginArray:
      ReadArray(content, doc, operand);
      return true;
    case PdfToken::kBeginDictionary:
      operand.dictionary = PdfDictionary::Parse(doc, nullptr, content);
      operand.type = Type::kDictionary;
      return true;
    case PdfToken::kNull:
    case PdfToken::kTrue:
    case PdfToken::kFalse:
      operand.type = Type::kOther;
      return true;
    default:
      ERR_Raise(PdfException::SyntaxError);
  }
}

void OperandStack::ReadArray(FFs& content, PdfStore* doc, PdfOperand& array) {
  array.type = Type::kArray;
  array.text.clear();
  array.elements.clear();
  while (ReadElement(content, doc, array)) continue;
  AttachStrings(array);
}

// False at the end of the array.
bool OperandStack::ReadElement(FFs& content, PdfStore* doc, PdfOperand& array) {
  switch (const PdfToken token = PDF_NextToken(content, token_)) {
    case PdfToken::kEndArray:
    case PdfToken::kEndDictionary:
      return false;
    case PdfToken::kInteger:
    case PdfToken::kReal:
      array.elements.push_back({.adjustment = token_.real});
      return true;
    case PdfToken::kString:
    case PdfToken::kHexString: {
      const size_t start = array.text.size();
      if (!AppendString(token, content, array.text)) return false;
      array.elements.push_back({"", static_cast<double>(array.text.size() - start)});
      return true;
    }
    case PdfToken::kKeyword:
      // One producer writes "n Tc" into its arrays; the pair is dropped.
      if (token_.Text() != "Tc") ERR_Raise(PdfException::SyntaxError);
      if (!array.elements.empty() && !array.elements.back().text) array.elements.pop_back();
      return true;
    case PdfToken::kBeginArray:
      PdfArray::Parse(doc, nullptr, content);
      return true;
    case PdfToken::kBeginDictionary:
      PdfDictionary::Parse(doc, nullptr, content);
      return true;
    case PdfToken::kName:
    case PdfToken::kNull:
    case PdfToken::kTrue:
    case PdfToken::kFalse:
      return true;
    case PdfToken::kEnd:
      ERR_Raise(PdfException::EOFError);
    default:
      ERR_Raise(PdfException::SyntaxError);
  }
}

}  // namespace veltrip
