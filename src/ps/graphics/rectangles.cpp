#include "ps/graphics/rectangles.h"

#include <array>
#include <vector>

#include "ps/core/number_syntax.h"
#include "ps/graphics/graphics.h"

namespace veltrip {
namespace {

constexpr size_t kNumbersPerRectangle = 4;

Ref<Pth> RectanglePath(const GxMatrix& ctm, std::span<const float> numbers) {
  if (numbers.size() % kNumbersPerRectangle != 0) ERR_Raise(PSE::rangecheck);
  Ref<Pth> path = Pth::New();
  for (; !numbers.empty(); numbers = numbers.subspan(kNumbersPerRectangle)) {
    const double x = numbers[0];
    const double y = numbers[1];
    PATH_Rectangle(*path, ctm, {x, y, x + numbers[2], y + numbers[3]});
  }
  return path;
}

}  // namespace

PsRectangles OPPATH_Rectangles(PsiContext& ctx, size_t skip) {
  const GxMatrix& ctm = PSGX_Block(ctx).ctm;
  const PsObject& operand = ctx.operands[skip];
  if (!operand.IsNumber()) return {RectanglePath(ctm, PSCAN_NumberList(operand)), skip + 1};
  std::array<float, kNumbersPerRectangle> numbers{};
  ctx.operands.GetNumbers(numbers, skip);
  return {RectanglePath(ctm, numbers), skip + numbers.size()};
}

}  // namespace veltrip
