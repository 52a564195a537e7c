/*
 * Compiles program text into two lists: the operators, and the operands that go with pushes and
 * procedures, in the same order. T4Compiler reads token by token, turning numbers into pushes,
 * names into operator codes and inner braces into procedures, whose end is filled in when they
 * close. It stops at the first failure with a message, which T4Code::Compile hands out. Dump
 * writes both lists as text through the same table of names.
 */
#include "function/t4_code.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <utility>

namespace veltrip {
namespace {

// A name's index is its operator code, and the binary search needs the names in byte order, so a
// new operator must go into its sorted place both here and in T4Op.
constexpr std::array<std::string_view, 51> kOperatorNames = {
    "=",        "PROC",    "PUSH",   "RETURN", "STOP",     "abs",   "add", "and",  "atan",
    "bitshift", "ceiling", "copy",   "cos",    "cvi",      "cvr",   "div", "dup",  "eq",
    "exch",     "exec",    "exit",   "exp",    "false",    "floor", "ge",  "get",  "gt",
    "idiv",     "if",      "ifelse", "index",  "le",       "ln",    "log", "loop", "lt",
    "mod",      "mul",     "ne",     "neg",    "not",      "or",    "pop", "roll", "round",
    "sin",      "sqrt",    "sub",    "true",   "truncate", "xor"};
static_assert(kOperatorNames.size() == static_cast<size_t>(T4Op::kXor) + 1);
static_assert(std::ranges::is_sorted(kOperatorNames));

constexpr size_t kMaxNesting = 1024;
constexpr size_t kMaxNumberLength = 31;
constexpr size_t kMaxQuotedLength = 127;

// Without the cast, bytes from 0x80 up would be negative where char is signed, and would count as
// separators.
bool IsSeparator(char c) { return static_cast<uint8_t>(c) < '!'; }
bool IsBrace(char c) { return c == '{' || c == '}'; }
bool StartsNumber(char c) { return c >= '-' && c <= '9' && c != '/'; }

// The codes from kProc to kReturn only make sense where the compiler puts them.
std::optional<T4Op> FindOperator(std::string_view name) {
  const auto found = std::ranges::lower_bound(kOperatorNames, name);
  if (found == kOperatorNames.end() || *found != name) return std::nullopt;
  const auto op = static_cast<T4Op>(found - kOperatorNames.begin());
  if (op >= T4Op::kProc && op <= T4Op::kReturn) return std::nullopt;
  return op;
}

template <typename Number>
bool ParseWhole(std::string_view token, Number& value) {
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  // The whole token must be used up, so 12x is no number.
  return error == std::errc() && end == token.data() + token.size();
}

std::optional<T4Operand> ParseNumber(std::string_view token) {
  if (token.size() > kMaxNumberLength) return std::nullopt;
  // An integer too large for 32 bits falls through and becomes a real, as 3000000000 does.
  if (int32_t integer = 0; ParseWhole(token, integer)) {
    return T4Operand{T4Operand::Kind::kInteger, static_cast<double>(integer), {}};
  }
  if (double real = 0; ParseWhole(token, real)) return T4Operand{T4Operand::Kind::kReal, real, {}};
  return std::nullopt;
}

class T4Compiler {
 public:
  explicit T4Compiler(std::string_view text) : text_(text) {}

  std::optional<T4Code> Compile() {
    while (NextToken()) {
      // This brace closes the program, and the text after it is not read.
      if (token_ == "}" && open_procedures_.empty()) break;
      if (!CompileToken()) return std::nullopt;
      started_ = true;
    }
    if (!started_ || !open_procedures_.empty()) {
      Fail("Unexpected End");
      return std::nullopt;
    }
    code_.ops.push_back(T4Op::kReturn);
    return std::move(code_);
  }

  const std::string& GetError() const { return error_; }

 private:
  // A word that the end of the text cuts off does not count.
  bool NextToken() {
    size_t end = offset_ + token_.size();
    while (end < text_.size() && IsSeparator(text_[end])) ++end;
    offset_ = end;
    while (end < text_.size() && !IsSeparator(text_[end]) && !IsBrace(text_[end])) ++end;
    // A brace ends the loop above at once with a length of 0, and is made a token of one character
    // here.
    token_ = text_.substr(offset_, std::max<size_t>(end - offset_, 1));
    return end < text_.size();
  }

  bool CompileToken() {
    if (token_ == "{") return !started_ || OpenProcedure();
    if (token_ == "}") return CloseProcedure();
    return StartsNumber(token_[0]) ? CompileNumber() : CompileName();
  }

  bool OpenProcedure() {
    if (open_procedures_.size() == kMaxNesting) return Fail("Nested Too Deeply");
    code_.ops.push_back(T4Op::kProc);
    // An index is kept, not a pointer, as the operands may move when the vector grows.
    open_procedures_.push_back(code_.operands.size());
    code_.operands.emplace_back();
    return true;
  }

  bool CloseProcedure() {
    code_.ops.push_back(T4Op::kReturn);
    // The return is added first, so that the position lies just past the procedure. In "{ { 1 } if
    // }" it is operator 3, the `if`, and operand 2.
    code_.operands[open_procedures_.back()].position = {
        static_cast<uint32_t>(code_.ops.size()), static_cast<uint32_t>(code_.operands.size())};
    open_procedures_.pop_back();
    return true;
  }

  bool CompileNumber() {
    const std::optional<T4Operand> number = ParseNumber(token_);
    if (!number) return Fail("Not Number");
    code_.operands.push_back(*number);
    code_.ops.push_back(T4Op::kPush);
    return true;
  }

  bool CompileName() {
    const std::optional<T4Op> op = FindOperator(token_);
    if (!op) return Fail("Unknown Name");
    code_.ops.push_back(*op);
    return true;
  }

  bool Fail(std::string_view reason) {
    // For "{ foo }" this reads "Error -1: Unknown Name @ offset 2, token foo". The false below
    // lets callers return the failure directly.
    error_ = "Error -1: " + std::string(reason) + " @ offset " + std::to_string(offset_) +
             ", token " + std::string(token_.substr(0, kMaxQuotedLength));
    return false;
  }

  std::string_view text_;
  size_t offset_ = 0;  // of the token
  std::string_view token_;
  bool started_ = false;  // a brace before anything else opens the program, not a procedure
  std::vector<size_t> open_procedures_;  // their markers among the operands
  T4Code code_;
  std::string error_;
};

}  // namespace

std::string T4Operand::ToText() const {
  constexpr int kDecimals = 6;
  switch (kind) {
    case Kind::kMarker:
      return "@";
    case Kind::kProcedure:
      return "@proc";
    case Kind::kBoolean:
      return value != 0 ? "true" : "false";
    default:
      // This just holds the longest finite value: a sign, 309 digits, the point and six decimals
      // make 317 characters. No terminating zero is written, so the string is built from both
      // ends.
      std::array<char, std::numeric_limits<double>::max_exponent10 + kDecimals + 3> text;
      return {text.data(),
              std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed,
                            kind == Kind::kReal ? kDecimals : 0)
                  .ptr};
  }
}

std::optional<T4Code> T4Code::Compile(std::string_view text, std::string* error) {
  T4Compiler compiler(text);
  std::optional<T4Code> code = compiler.Compile();
  // After a success the message is empty, which clears any older text in `error`.
  if (error) *error = compiler.GetError();
  return code;
}

// The program "{ 1 2 add }" is listed as 4 operators, PUSH PUSH add RETURN, and 2 operands, 1 and
// 2.
std::string T4Code::Dump() const {
  std::string text = std::to_string(ops.size()) + " operators\n";
  for (const T4Op op : ops) text.append(kOperatorNames[static_cast<size_t>(op)]).append(" ");
  text += "\n" + std::to_string(operands.size()) + " operands\n";
  for (const T4Operand& operand : operands) text += operand.ToText() + " ";
  return text + "\n";
}

}  // namespace veltrip
