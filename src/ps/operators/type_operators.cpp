#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ps/core/context.h"
#include "ps/core/number_syntax.h"
#include "ps/core/object_text.h"
#include "ps/operators/operators.h"

namespace veltrip {
namespace {

constexpr std::string_view kRadixDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

void Type(PsiContext& ctx) {
  ctx.operands[0] = ctx.vm.Name(ctx.operands[0].TypeName()).Executable();
}

void CvLit(PsiContext& ctx) { ctx.operands[0] = ctx.operands[0].Literal(); }

void CvX(PsiContext& ctx) { ctx.operands[0] = ctx.operands[0].Executable(); }

void XCheck(PsiContext& ctx) {
  ctx.operands[0] = PsObject::Boolean(ctx.operands[0].IsExecutable());
}

// A dictionary's access is its own, and shared by every object that refers to it.
PsAccess AccessOf(const PsObject& object) {
  if (object.IsDict()) return object.AsDict().Access();
  if (!object.IsArray() && !object.IsString() && !object.IsFile()) ERR_Raise(PSE::typecheck);
  return object.Access();
}

template <PsAccess kStrictestAllowed>
void CheckAccess(PsiContext& ctx) {
  ctx.operands[0] = PsObject::Boolean(AccessOf(ctx.operands[0]) <= kStrictestAllowed);
}

// Access never becomes less strict.
template <PsAccess kAccess>
void Restrict(PsiContext& ctx) {
  PsObject& object = ctx.operands[0];
  const PsAccess access = std::max(AccessOf(object), kAccess);
  if (object.IsDict() && kAccess != PsAccess::kExecuteOnly) object.AsDict().SetAccess(access);
  object = object.WithAccess(std::max(object.Access(), kAccess));
}

// The operand itself, or the number that the first word of a string spells.
PsObject NumberOf(const PsObject& operand) {
  if (operand.IsNumber()) return operand;
  const std::string_view text = AsText(operand.AsString());
  const auto is_space = [](char c) { return static_cast<uint8_t>(c) <= ' '; };
  const auto start = std::ranges::find_if_not(text, is_space);
  const auto number = PSCAN_ParseNumber({start, std::find_if(start, text.end(), is_space)});
  if (!number) ERR_Raise(PSE::syntaxerror);
  return *number;
}

int32_t Truncated(const PsObject& number) {
  if (number.IsInteger()) return number.AsInt();
  const double whole = std::trunc(number.AsNumber());
  const auto integer = SaturateCast<int32_t>(whole);
  if (integer != whole) ERR_Raise(PSE::rangecheck);
  return integer;
}

void CvI(PsiContext& ctx) {
  ctx.operands[0] = PsObject::Integer(Truncated(NumberOf(ctx.operands[0])));
}

void CvR(PsiContext& ctx) {
  ctx.operands[0] = PsObject::Real(NumberOf(ctx.operands[0]).AsNumber());
}

void CvN(PsiContext& ctx) {
  PsObject& operand = ctx.operands[0];
  if (operand.AsString().size() >= kPsMaxNameLength) ERR_Raise(PSE::limitcheck);
  const PsObject name = ctx.vm.Name(operand.AsText());
  operand = operand.IsExecutable() ? name.Executable() : name;
}

// Copies `text` into the string on top, and replaces the operands by the part used.
void ReturnText(OStack& operands, size_t operand_count, std::string_view text) {
  const PsObject part = operands[0].GetInterval(0, std::ssize(text));
  std::ranges::copy(text, part.AsString().begin());
  operands.Replace(operand_count, part);
}

void CvS(PsiContext& ctx) { ReturnText(ctx.operands, 2, PSUTIL_ObjectText(ctx.operands[1])); }

std::string RadixText(const PsObject& number, uint32_t radix) {
  if (radix == 10) {
    return number.IsInteger() ? PSUTIL_ObjectText(number) : PSUTIL_RealText(number.AsNumber());
  }
  std::string text;
  auto value = static_cast<uint32_t>(Truncated(number));
  do {
    text.insert(text.begin(), kRadixDigits[value % radix]);
    value /= radix;
  } while (value != 0);
  return text;
}

void CvRS(PsiContext& ctx) {
  const PsObject& number = ctx.operands[2];
  const int32_t radix = ctx.operands[1].AsInt();
  if (radix < 2 || radix > std::ssize(kRadixDigits)) ERR_Raise(PSE::rangecheck);
  ReturnText(ctx.operands, 3, RadixText(number, radix));
}

constexpr PsOperator kOperators[] = {
    {"type", Type},
    {"cvlit", CvLit},
    {"cvx", CvX},
    {"xcheck", XCheck},
    {"rcheck", CheckAccess<PsAccess::kReadOnly>},
    {"wcheck", CheckAccess<PsAccess::kUnlimited>},
    {"readonly", Restrict<PsAccess::kReadOnly>},
    {"executeonly", Restrict<PsAccess::kExecuteOnly>},
    {"noaccess", Restrict<PsAccess::kNone>},
    {"cvi", CvI},
    {"cvr", CvR},
    {"cvn", CvN},
    {"cvs", CvS},
    {"cvrs", CvRS},
};

}  // namespace

PsOperatorTable OPTYPE_Operators() { return kOperators; }

}  // namespace veltrip
