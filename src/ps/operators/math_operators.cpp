#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "ps/core/arithmetic.h"
#include "ps/core/context.h"
#include "ps/operators/operators.h"

namespace veltrip {
namespace {

constexpr double kDegreesPerRadian = 57.29577951;

// The minimal standard generator of Park and Miller.
constexpr int32_t kRandomModulus = 2147483647;
constexpr int64_t kRandomMultiplier = 16807;

PsObject RealResult(float value) {
  const std::optional<PsObject> result = PS_FiniteReal(value);
  if (!result) ERR_Raise(PSE::undefinedresult);
  return *result;
}

PsObject RealResult(double value) { return RealResult(static_cast<float>(value)); }

// What a shared kernel answers, or the error of operands that it refused: typecheck unless both
// are numbers, and undefinedresult for a result that is not finite.
PsObject NumericResult(const std::optional<PsObject>& result, const PsObject& a,
                       const PsObject& b) {
  if (result) return *result;
  if (!a.IsNumber() || !b.IsNumber()) ERR_Raise(PSE::typecheck);
  ERR_Raise(PSE::undefinedresult);
}

// The two shapes of nearly all these operators.
template <PsObject (*kFunction)(const PsObject&)>
void Unary(PsiContext& ctx) {
  ctx.operands[0] = kFunction(ctx.operands[0]);
}

template <PsObject (*kFunction)(const PsObject&, const PsObject&)>
void Binary(PsiContext& ctx) {
  const std::span<PsObject> operands = ctx.operands.Top(2);
  ctx.operands.Replace(2, kFunction(operands[0], operands[1]));
}

template <typename Operation>
PsObject Arithmetic(const PsObject& a, const PsObject& b) {
  return NumericResult(PS_Arithmetic<Operation>(a, b), a, b);
}

PsObject Div(const PsObject& a, const PsObject& b) {
  return NumericResult(PS_Quotient(a, b), a, b);
}

template <typename Operation>
PsObject IntegerDivision(const PsObject& a, const PsObject& b) {
  const int64_t dividend = a.AsInt();
  if (b.AsInt() == 0) ERR_Raise(PSE::undefinedresult);
  const PsObject result = PS_ExactResult(Operation()(dividend, b.AsInt()));
  if (!result.IsInteger()) ERR_Raise(PSE::undefinedresult);
  return result;
}

PsObject Neg(const PsObject& a) {
  return a.IsInteger() ? PS_ExactResult(-int64_t{a.AsInt()}) : PsObject::Real(-a.AsNumber());
}

PsObject Abs(const PsObject& a) { return a.AsNumber() < 0 ? Neg(a) : a; }

double Floor(double x) { return std::floor(x); }
double Ceiling(double x) { return std::ceil(x); }
double Truncate(double x) { return std::trunc(x); }
double Round(double x) { return std::floor(x + 0.5); }

template <double (*kRounding)(double)>
PsObject Rounded(const PsObject& a) {
  return a.IsInteger() ? a : PsObject::Real(kRounding(a.AsNumber()) + 0.0);  // never minus zero
}

PsObject Sqrt(const PsObject& a) {
  if (a.AsNumber() < 0) ERR_Raise(PSE::rangecheck);
  return RealResult(std::sqrt(a.AsNumber()));
}

double Positive(const PsObject& a) {
  if (a.AsNumber() <= 0) ERR_Raise(PSE::rangecheck);
  return a.AsNumber();
}

PsObject Ln(const PsObject& a) { return RealResult(std::log(Positive(a))); }

PsObject Log(const PsObject& a) { return RealResult(std::log10(Positive(a))); }

PsObject Exp(const PsObject& a, const PsObject& b) {
  const double base = a.AsNumber();
  const double exponent = b.AsNumber();
  if (base == 0 && exponent == 0) ERR_Raise(PSE::undefinedresult);
  return RealResult(std::pow(base, exponent));
}

PsObject Sin(const PsObject& a) { return RealResult(std::sin(a.AsNumber() / kDegreesPerRadian)); }

PsObject Cos(const PsObject& a) { return RealResult(std::cos(a.AsNumber() / kDegreesPerRadian)); }

PsObject Atan(const PsObject& a, const PsObject& b) {
  const double numerator = a.AsNumber();
  const double denominator = b.AsNumber();
  if (numerator == 0 && denominator == 0) ERR_Raise(PSE::undefinedresult);
  const double angle = std::atan2(numerator, denominator) * kDegreesPerRadian;
  return RealResult(angle < 0 ? angle + 360 : angle);
}

PsObject Eq(const PsObject& a, const PsObject& b) { return PsObject::Boolean(a.Equals(b)); }

PsObject Ne(const PsObject& a, const PsObject& b) { return PsObject::Boolean(!a.Equals(b)); }

template <typename Relation>
PsObject Compare(const PsObject& a, const PsObject& b) {
  if (const std::optional<PsObject> result = PS_Compare<Relation>(a, b)) return *result;
  if (!a.IsString() || !b.IsString()) ERR_Raise(PSE::typecheck);
  return PsObject::Boolean(Relation()(a.AsText(), b.AsText()));
}

template <typename Operation>
PsObject Bitwise(const PsObject& a, const PsObject& b) {
  if (const std::optional<PsObject> result = PS_Bitwise<Operation>(a, b)) return *result;
  ERR_Raise(PSE::typecheck);
}

PsObject Not(const PsObject& a) {
  return a.IsBoolean() ? PsObject::Boolean(!a.AsBool()) : PsObject::Integer(~a.AsInt());
}

PsObject BitShift(const PsObject& a, const PsObject& b) {
  constexpr int32_t kBits = std::numeric_limits<uint32_t>::digits;
  const auto bits = static_cast<uint32_t>(a.AsInt());
  const int32_t shift = b.AsInt();
  if (shift <= -kBits || shift >= kBits) return PsObject::Integer(0);
  return PsObject::Integer(static_cast<int32_t>(shift >= 0 ? bits << shift : bits >> -shift));
}

template <bool kValue>
void Constant(PsiContext& ctx) {
  ctx.operands.PushBool(kValue);
}

void RRand(PsiContext& ctx) { ctx.operands.PushInt(ctx.job.random_seed); }

void Rand(PsiContext& ctx) {
  ctx.job.random_seed =
      static_cast<int32_t>(ctx.job.random_seed * kRandomMultiplier % kRandomModulus);
  RRand(ctx);
}

void SRand(PsiContext& ctx) {
  constexpr int32_t kLargestSeed = kRandomModulus - 1;
  const int32_t seed = ctx.operands.PopInt();
  ctx.job.random_seed = seed < 1 ? 1 - seed % kLargestSeed : std::min(seed, kLargestSeed);
}

constexpr PsOperator kOperators[] = {
    {"add", Binary<Arithmetic<std::plus<>>>, PsInlineOp::kAdd},
    {"sub", Binary<Arithmetic<std::minus<>>>, PsInlineOp::kSub},
    {"mul", Binary<Arithmetic<std::multiplies<>>>, PsInlineOp::kMul},
    {"div", Binary<Div>, PsInlineOp::kDiv},
    {"idiv", Binary<IntegerDivision<std::divides<>>>},
    {"mod", Binary<IntegerDivision<std::modulus<>>>},
    {"neg", Unary<Neg>},
    {"abs", Unary<Abs>},
    {"floor", Unary<Rounded<Floor>>},
    {"ceiling", Unary<Rounded<Ceiling>>},
    {"truncate", Unary<Rounded<Truncate>>},
    {"round", Unary<Rounded<Round>>},
    {"sqrt", Unary<Sqrt>},
    {"ln", Unary<Ln>},
    {"log", Unary<Log>},
    {"exp", Binary<Exp>},
    {"sin", Unary<Sin>},
    {"cos", Unary<Cos>},
    {"atan", Binary<Atan>},
    {"eq", Binary<Eq>, PsInlineOp::kEq},
    {"ne", Binary<Ne>, PsInlineOp::kNe},
    {"lt", Binary<Compare<std::less<>>>, PsInlineOp::kLt},
    {"le", Binary<Compare<std::less_equal<>>>, PsInlineOp::kLe},
    {"gt", Binary<Compare<std::greater<>>>, PsInlineOp::kGt},
    {"ge", Binary<Compare<std::greater_equal<>>>, PsInlineOp::kGe},
    {"and", Binary<Bitwise<std::bit_and<>>>, PsInlineOp::kAnd},
    {"or", Binary<Bitwise<std::bit_or<>>>, PsInlineOp::kOr},
    {"xor", Binary<Bitwise<std::bit_xor<>>>, PsInlineOp::kXor},
    {"not", Unary<Not>},
    {"bitshift", Binary<BitShift>},
    {"true", Constant<true>},
    {"false", Constant<false>},
    {"rand", Rand},
    {"srand", SRand},
    {"rrand", RRand},
};

}  // namespace

PsOperatorTable OPMATH_Operators() { return kOperators; }

}  // namespace veltrip
