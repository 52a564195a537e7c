// Reads the tokens of content streams: collects operands, and stops at each keyword. Streams that
// run inside one another share the stack. Its entries keep their buffers from one use to the next.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pdf/content/pdi.h"
#include "pdf/object/pdf_dictionary.h"
#include "pdf/object/pdf_lexer.h"

namespace veltrip {

struct PdfOperand {
  // The letters are those of the operators' signatures.
  enum class Type : char {
    kOther = '?',  // null or a boolean
    kInteger = 'i',
    kReal = 'n',
    kName = '/',
    kString = 's',
    kArray = 'a',
    kDictionary = 'd',
  };

  bool IsNumber() const { return type == Type::kInteger || type == Type::kReal; }

  Type type = Type::kOther;
  double number = 0;
  std::string text;  // a name with its slash, a string, or all the strings of an array
  // Of an array: its strings and numbers.
  std::vector<TextArrayItem> elements;
  Ref<PdfDictionary> dictionary;
};

class OperandStack {
 public:
  // The total for all the streams that are running.
  static constexpr size_t kCapacity = 64;

  // Gives a stream the entries above those in use, for as long as this lives.
  class Frame {
   public:
    explicit Frame(OperandStack& stack)
        : stack_(stack), outer_base_(std::exchange(stack.base_, stack.top_)) {}
    Frame(const Frame&) = delete;
    ~Frame() {
      stack_.Clear();
      stack_.base_ = outer_base_;
    }

   private:
    OperandStack& stack_;
    size_t outer_base_;
  };

  // Pushes operands up to the next keyword and answers that, valid until the next call; nothing at
  // the end of the data. A malformed token, or one that has no place in a content stream, is
  // dropped with a warning, together with the operands gathered before it, and so is an operand
  // for which there is no room. A keyword inside an array ends the array.
  std::optional<std::string_view> ReadUntilKeyword(FFs& content, PdfStore* doc);

  // Those of the innermost stream.
  std::span<PdfOperand> Operands() { return std::span(entries_).subspan(base_, top_ - base_); }
  void Clear() {
    if (dictionaries_ != 0) ReleaseDictionaries();
    top_ = base_;
  }

  // Where the warnings go; by default to the runtime's handler.
  void SetWarner(std::function<void(std::string_view)> warn) { warn_ = std::move(warn); }

 private:
  enum class Read : uint8_t {
    kOperand,
    kOperandBeforeKeyword,  // an array that a keyword ended
    kEnd,
    kFault,
  };

  Read ReadOperand(PdfToken token, FFs& content, PdfStore* doc, PdfOperand& operand);
  Read ReadArray(FFs& content, PdfStore* doc, PdfOperand& array);
  std::optional<Read> ReadElement(FFs& content, PdfStore* doc, PdfOperand& array,
                                  std::optional<size_t>& string_start);
  // Drops the operands of the innermost stream, after a warning.
  void Drop(std::string_view why);
  // Lets go of the dictionaries that the innermost stream's operands hold.
  void ReleaseDictionaries();

  std::array<PdfOperand, kCapacity> entries_;
  size_t base_ = 0;
  size_t top_ = 0;
  size_t dictionaries_ = 0;  // held by entries in use, those of the outer streams as well
  PdfTokenValue token_;
  std::function<void(std::string_view)> warn_ = [](std::string_view why) {
    rt_Warning_Message(why);
  };
};

}  // namespace veltrip
