// The operators on matrices and on the coordinate system.
#include <array>
#include <cmath>

#include "ps/graphics/graphics.h"
#include "ps/graphics/operators.h"
#include "ps/graphics/ps_matrix.h"

namespace veltrip {
namespace {

// Builds, combines and applies matrices for operators that work on an operand stack whose index 0
// is the top. An operator that changes the coordinate system ends in SetCtm, which stores into the
// current graphics block. One that was given an array to fill ends in Answer, which leaves that
// array as the result. The point and distance transforms push two numbers instead. Operands are
// popped or replaced only at the end, so an error raised earlier finds them still on the stack.
GxMatrix& Ctm(PsiContext& ctx) { return PSGX_Block(ctx).ctm; }

// The check comes before the store, so a product that overflowed raises undefinedresult while the
// old matrix and the operands are still in place.
void SetCtm(PsiContext& ctx, const GxMatrix& matrix, size_t operand_count) {
  if (!matrix.IsFinite()) ERR_Raise(PSE::undefinedresult);
  Ctm(ctx) = matrix;
  ctx.operands.Pop(operand_count);
}

// Stores into the array on top, which then replaces all the operands.
void Answer(PsiContext& ctx, const GxMatrix& matrix, size_t operand_count) {
  // Held by value, because Replace below takes away the stack slot it was read from.
  const PsObject array = ctx.operands[0];
  // The result is dropped: the call is here to insist on an array before anything is written.
  array.AsArray();
  PSMATRIX_Put(ctx, matrix, array);
  ctx.operands.Replace(operand_count, array);
}

// The operands "x y" or "x y matrix".
struct PairOperands {
  // The type of the top operand picks the form. With a matrix on top, x is at index 2 and y at
  // index 1; without one they are at 1 and 0.
  explicit PairOperands(PsiContext& ctx) : has_matrix(ctx.operands[0].IsArray()) {
    const size_t depth = has_matrix ? 1 : 0;
    pair = {ctx.operands[depth + 1].AsNumber(), ctx.operands[depth].AsNumber()};
  }
  size_t Count() const { return has_matrix ? 3 : 2; }

  bool has_matrix;
  GxPoint pair;
};

// A factor within a hundredth of a whole number other than 0 becomes that number.
double SnapScale(double factor) {
  constexpr double kSnapDistance = 0.01;
  const double whole = std::round(factor);
  // 2.995 becomes 3, while 1.5 stays as it is. 0.004 rounds to 0 and is also kept, since a factor
  // of 0 would leave a matrix with no inverse.
  return whole != 0 && NearlyEqual(factor, whole, kSnapDistance) ? whole : factor;
}

void Scale(PsiContext& ctx) {
  const PairOperands operands(ctx);
  const auto scaling = GxMatrix::Scaling(SnapScale(operands.pair.x), SnapScale(operands.pair.y));
  if (operands.has_matrix) return Answer(ctx, scaling, operands.Count());
  // The new factor stands on the left, so it acts on a point before the old matrix does.
  SetCtm(ctx, scaling * Ctm(ctx), operands.Count());
}

void Translate(PsiContext& ctx) {
  const PairOperands operands(ctx);
  const auto translation = GxMatrix::Translation(operands.pair.x, operands.pair.y);
  if (operands.has_matrix) return Answer(ctx, translation, operands.Count());
  // If the current matrix doubles lengths, a translation by 10 moves the origin by 20 device
  // units, because the old matrix is applied after it.
  SetCtm(ctx, translation * Ctm(ctx), operands.Count());
}

void Rotate(PsiContext& ctx) {
  if (ctx.operands[0].IsArray()) {
    return Answer(ctx, GxMatrix::Rotation(ctx.operands[1].AsNumber()), 2);
  }
  SetCtm(ctx, PSMATRIX_Rotate(ctx.operands[0].AsNumber(), Ctm(ctx)), 1);
}

enum class Direction { kForward, kInverse };
enum class Quantity { kPoint, kDistance };

// One body serves four operators. With a matrix that doubles and then moves by 10, the point (1,
// 1) goes to (12, 12), but the distance (1, 1) goes to (2, 2), as Linear drops the move.
template <Direction kDirection, Quantity kQuantity>
void Transform(PsiContext& ctx) {
  const PairOperands operands(ctx);
  GxMatrix matrix = operands.has_matrix ? PSMATRIX_Get(ctx.operands[0]) : Ctm(ctx);
  if (kDirection == Direction::kInverse) matrix = PSMATRIX_Invert(matrix);
  if (kQuantity == Quantity::kDistance) matrix = matrix.Linear();
  const GxPoint point = matrix.Transform(operands.pair);
  // Both results exist before the operands go, so a matrix that can't be inverted raises with the
  // stack untouched.
  const std::array<PsObject, 2> results = {PSMATRIX_Real(point.x), PSMATRIX_Real(point.y)};
  ctx.operands.Pop(operands.Count());
  ctx.operands.PushAll(results);
}

void Concat(PsiContext& ctx) { SetCtm(ctx, PSMATRIX_Get(ctx.operands[0]) * Ctm(ctx), 1); }
void SetMatrix(PsiContext& ctx) { SetCtm(ctx, PSMATRIX_Get(ctx.operands[0]), 1); }
// Takes no operands, hence the count of 0.
void InitMatrix(PsiContext& ctx) { SetCtm(ctx, PSMATRIX_Default(ctx), 0); }

void ConcatMatrix(PsiContext& ctx) {
  // The first operand's matrix acts first. The product is complete before Answer writes, so the
  // third array may be the same one as either of the others.
  Answer(ctx, PSMATRIX_Get(ctx.operands[2]) * PSMATRIX_Get(ctx.operands[1]), 3);
}
void InvertMatrix(PsiContext& ctx) {
  Answer(ctx, PSMATRIX_Invert(PSMATRIX_Get(ctx.operands[1])), 2);
}
void CurrentMatrix(PsiContext& ctx) { Answer(ctx, Ctm(ctx), 1); }
void DefaultMatrix(PsiContext& ctx) { Answer(ctx, PSMATRIX_Default(ctx), 1); }
void IdentMatrix(PsiContext& ctx) { Answer(ctx, GxMatrix::Identity(), 1); }
void Matrix(PsiContext& ctx) { ctx.operands.Push(PSMATRIX_New(ctx, GxMatrix::Identity())); }

constexpr PsOperator kOperators[] = {
    {"concat", Concat},
    {"concatmatrix", ConcatMatrix},
    {"currentmatrix", CurrentMatrix},
    {"defaultmatrix", DefaultMatrix},
    {"dtransform", Transform<Direction::kForward, Quantity::kDistance>},
    {"identmatrix", IdentMatrix},
    {"idtransform", Transform<Direction::kInverse, Quantity::kDistance>},
    {"initmatrix", InitMatrix},
    {"invertmatrix", InvertMatrix},
    {"itransform", Transform<Direction::kInverse, Quantity::kPoint>},
    {"matrix", Matrix},
    {"rotate", Rotate},
    {"scale", Scale},
    {"setmatrix", SetMatrix},
    {"transform", Transform<Direction::kForward, Quantity::kPoint>},
    {"translate", Translate},
};

}  // namespace

PsOperatorTable OPMATRIX_Operators() { return kOperators; }

}  // namespace veltrip
