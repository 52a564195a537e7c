#include "pdf/content/operand_stack.h"

#include "pdf/object/pdf_objects.h"

namespace veltrip {
namespace {

using Type = PdfOperand::Type;

constexpr std::string_view kMalformedToken = "Syntax error: malformed token";

// False when the data ends inside the string.
bool AppendString(PdfToken opener, FFs& content, std::string& bytes) {
  if (opener == PdfToken::kString) return PDF_ReadLiteralString(content, bytes);
  PDF_ReadHexString(content, bytes);
  return true;
}

// After a bad digit, the rest of a hexadecimal string is passed over with it.
void SkipPastHexEnd(FFs& content) {
  for (int byte = content.GetC(); byte != '>' && byte != kEndOfData;) byte = content.GetC();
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

// False after a syntax error, which always comes after the token that it met. Other errors pass.
bool ParsesCleanly(FunctionRef<void()> parse) {
  const std::optional<ErrorRecord> error = rt_seh_filter(parse);
  if (error && error->code != PdfException::SyntaxError) rt_RethrowException(*error);
  return !error;
}

}  // namespace

std::optional<std::string_view> OperandStack::ReadUntilKeyword(FFs& content, PdfStore* doc) {
  for (;;) {
    const PdfToken token = PDF_NextToken(content, token_);
    if (token == PdfToken::kKeyword) return token_.Text();
    if (top_ == kCapacity) {
      // The streams underneath may hold every entry; the operator that runs this one fails.
      if (base_ == kCapacity) ERR_Raise(PDE::RangeCheck);
      Drop("Syntax error: too many operands");
    }
    switch (ReadOperand(token, content, doc, entries_[top_])) {
      case Read::kOperand:
        ++top_;
        break;
      case Read::kOperandBeforeKeyword:
        warn_("Syntax error: array without its end");
        ++top_;
        return token_.Text();
      case Read::kEnd:
        return std::nullopt;
      case Read::kFault:
        Drop(kMalformedToken);
        break;
    }
  }
}

void OperandStack::ReleaseDictionaries() {
  for (PdfOperand& operand : Operands()) {
    if (operand.type == Type::kDictionary && operand.dictionary) {
      operand.dictionary.reset();
      --dictionaries_;
    }
  }
}

void OperandStack::Drop(std::string_view why) {
  warn_(why);
  Clear();
}

// Inlined into its one caller, which it serves for each operand.
[[gnu::always_inline]] inline OperandStack::Read OperandStack::ReadOperand(PdfToken token,
                                                                           FFs& content,
                                                                           PdfStore* doc,
                                                                           PdfOperand& operand) {
  switch (token) {
    case PdfToken::kEnd:
      return Read::kEnd;
    case PdfToken::kInteger:
    case PdfToken::kReal:
      operand.type = token == PdfToken::kInteger ? Type::kInteger : Type::kReal;
      operand.number = token_.real;
      return Read::kOperand;
    case PdfToken::kName:
      operand.type = Type::kName;
      operand.text = token_.Text();
      return Read::kOperand;
    case PdfToken::kString:
    case PdfToken::kHexString: {
      operand.type = Type::kString;
      operand.text.clear();
      bool closed = false;
      if (!ParsesCleanly([&] { closed = AppendString(token, content, operand.text); })) {
        SkipPastHexEnd(content);
        return Read::kFault;
      }
      return closed ? Read::kOperand : Read::kEnd;
    }
    case PdfToken::kBeginArray:
      return ReadArray(content, doc, operand);
    case PdfToken::kBeginDictionary:
      operand.type = Type::kDictionary;
      if (!ParsesCleanly([&] { operand.dictionary = PdfDictionary::Parse(doc, nullptr, content); }))
        return Read::kFault;
      if (operand.dictionary) ++dictionaries_;
      return Read::kOperand;
    case PdfToken::kNull:
    case PdfToken::kTrue:
    case PdfToken::kFalse:
      operand.type = Type::kOther;
      return Read::kOperand;
    default:
      return Read::kFault;
  }
}

OperandStack::Read OperandStack::ReadArray(FFs& content, PdfStore* doc, PdfOperand& array) {
  array.type = Type::kArray;
  array.text.clear();
  array.elements.clear();
  std::optional<Read> end;
  // One guard serves all the strings of the array, and is set up again after a malformed one.
  while (!end) {
    std::optional<size_t> string_start;  // while a string is read, where its bytes begin
    const std::optional<ErrorRecord> error = rt_seh_filter([&] {
      while (!(end = ReadElement(content, doc, array, string_start))) continue;
    });
    if (!error) break;
    if (error->code != PdfException::SyntaxError || !string_start) rt_RethrowException(*error);
    SkipPastHexEnd(content);
    array.text.resize(*string_start);
    warn_(kMalformedToken);
  }
  AttachStrings(array);
  return *end;
}

// Nothing until the array ends. A malformed element is dropped on its own.
std::optional<OperandStack::Read> OperandStack::ReadElement(FFs& content, PdfStore* doc,
                                                            PdfOperand& array,
                                                            std::optional<size_t>& string_start) {
  switch (const PdfToken token = PDF_NextToken(content, token_)) {
    case PdfToken::kEndArray:
    case PdfToken::kEndDictionary:
      return Read::kOperand;
    case PdfToken::kInteger:
    case PdfToken::kReal:
      array.elements.push_back({.adjustment = token_.real});
      return std::nullopt;
    case PdfToken::kString:
    case PdfToken::kHexString: {
      string_start = array.text.size();
      const bool closed = AppendString(token, content, array.text);
      const size_t start = *std::exchange(string_start, std::nullopt);
      if (!closed) return Read::kEnd;
      array.elements.push_back({"", static_cast<double>(array.text.size() - start)});
      return std::nullopt;
    }
    case PdfToken::kKeyword:
      if (token_.Text() != "Tc") return Read::kOperandBeforeKeyword;
      // One producer writes "n Tc" into its arrays; the pair is dropped.
      if (!array.elements.empty() && !array.elements.back().text) array.elements.pop_back();
      return std::nullopt;
    case PdfToken::kBeginArray:
      if (!ParsesCleanly([&] { PdfArray::Parse(doc, nullptr, content); })) warn_(kMalformedToken);
      return std::nullopt;
    case PdfToken::kBeginDictionary:
      if (!ParsesCleanly([&] { PdfDictionary::Parse(doc, nullptr, content); }))
        warn_(kMalformedToken);
      return std::nullopt;
    case PdfToken::kName:
    case PdfToken::kNull:
    case PdfToken::kTrue:
    case PdfToken::kFalse:
      return std::nullopt;
    case PdfToken::kEnd:
      return Read::kEnd;
    default:
      warn_(kMalformedToken);
      return std::nullopt;
  }
}

}  // namespace veltrip
