// The byte code of calculator functions, and its compiler. A program is a string of operator bytes
// beside a table of the literal operands, in the order in which the code meets them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrip {

// In the byte order of their names.
enum class T4Op : uint8_t {
  // clang-format off
  kPrint, kProc, kPush, kReturn, kStop, kAbs, kAdd, kAnd, kAtan, kBitshift, kCeiling,
  kCopy, kCos, kCvi, kCvr, kDiv, kDup, kEq, kExch, kExec, kExit, kExp, kFalse, kFloor, kGe, kGet,
  kGt, kIdiv, kIf, kIfelse, kIndex, kLe, kLn, kLog, kLoop, kLt, kMod, kMul, kNe, kNeg, kNot, kOr,
  kPop, kRoll, kRound, kSin, kSqrt, kSub, kTrue, kTruncate, kXor,
  // clang-format on
};

// A place in a program.
struct T4Position {
  uint32_t op = 0;
  uint32_t operand = 0;
};

struct T4Operand {
  // A marker heads each procedure's operands in the table.
  enum class Kind : uint8_t { kMarker, kBoolean, kInteger, kReal, kProcedure };

  Kind kind = Kind::kMarker;
  double value = 0;  // of a boolean or a number
  // Where a procedure's body starts; for a marker, where the program goes on after the body.
  T4Position position;

  bool IsNumber() const { return kind == Kind::kInteger || kind == Kind::kReal; }
  std::string ToText() const;
};

struct T4Code {
  std::vector<T4Op> ops;  // ends with kReturn
  std::vector<T4Operand> operands;

  // None for a text that is no program; `error`, when given, then says why and where.
  static std::optional<T4Code> Compile(std::string_view text, std::string* error = nullptr);

  // The operators and operands as text.
  std::string Dump() const;
};

}  // namespace veltrip
