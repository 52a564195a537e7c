// The operators that paint paths and images, and that ask whether painting would cover a point.
#include <array>

#include "ps/graphics/operators.h"
#include "ps/graphics/paint.h"
#include "ps/graphics/ps_image.h"
#include "ps/graphics/ps_matrix.h"
#include "ps/graphics/rectangles.h"

namespace veltrip {
namespace {

// Paints paths, rectangles and images, and tests points against the current path. The rectangle
// operators build a separate path from their operands: RectFill fills it directly, while
// RectStroke makes it the current path inside a saved graphics state. The tests take a point to
// device space and put one boolean in place of its two coordinates, without painting.
template <FillRule kRule>
void Fill(PsiContext& ctx) {
  PSFILL_FillCurrentPath(ctx, kRule);
}

void RectFill(PsiContext& ctx) {
  const PsRectangles rectangles = OPPATH_Rectangles(ctx);
  ctx.operands.Pop(rectangles.operand_count);
  PSFILL_Fill(ctx, *rectangles.path, FillRule::kNonZero);
}

// The matrix operand shapes the line, but does not move the rectangles.
void RectStroke(PsiContext& ctx) {
  // Copied, because the matrix is read again after the operands have been popped.
  const PsObject top = ctx.operands[0];
  const bool has_matrix = PSMATRIX_IsMatrix(top);
  const PsRectangles rectangles = OPPATH_Rectangles(ctx, has_matrix ? 1 : 0);
  // Brings back the job's own path and matrix at the end of the scope, undoing the changes below.
  const GsaveScope saved(ctx);
  ctx.operands.Pop(rectangles.operand_count);
  GxBlock& block = PSGX_Block(ctx);
  block.path.Assign(rectangles.path);
  // The rectangles went through the old matrix when their path was built, so this one affects only
  // the pen.
  if (has_matrix) block.ctm = PSMATRIX_Get(top) * block.ctm;
  PSSTROKE_Stroke(ctx);
}

GxPoint DevicePointOperand(PsiContext& ctx) {
  std::array<float, 2> point{};
  ctx.operands.GetNumbers(point);
  // The current path is kept in device space, so the point must go there too. The operands stay on
  // the stack for the caller to replace.
  return PSGX_Block(ctx).ctm.Transform({point[0], point[1]});
}

template <FillRule kRule>
void InFill(PsiContext& ctx) {
  const bool inside = PSGX_Block(ctx).path->ContainsPoint(DevicePointOperand(ctx), kRule);
  ctx.operands.Replace(2, PsObject::Boolean(inside));
}

void InStroke(PsiContext& ctx) {
  const GxBlock& block = PSGX_Block(ctx);
  // The line width is kept in user units and has to be converted to match the path and the point.
  const double width = PSSTROKE_DeviceLength(block.ctm, block.stroke.width);
  // The test works on a copy, which leaves the current path as it was.
  const bool inside = block.path->Copy()->IsPointOnPath(DevicePointOperand(ctx), width);
  ctx.operands.Replace(2, PsObject::Boolean(inside));
}

constexpr PsOperator kOperators[] = {
    {"colorimage", PSIMAGE_ColorImage},
    {"eofill", Fill<FillRule::kEvenOdd>},
    {"fill", Fill<FillRule::kNonZero>},
    {"image", PSIMAGE_Image},
    {"imagemask", PSIMAGE_ImageMask},
    {"rectfill", RectFill},
    {"rectstroke", RectStroke},
    {"stroke", PSSTROKE_Stroke},
    {"xyineofill", InFill<FillRule::kEvenOdd>},
    {"xyinfill", InFill<FillRule::kNonZero>},
    {"xyinstroke", InStroke},
};

}  // namespace

PsOperatorTable OPPAINT_Operators() { return kOperators; }

}  // namespace veltrip
