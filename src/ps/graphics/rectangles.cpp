#include "ps/graphics/rectangles.h"

#include <array>
#include <vector>

#include "ps/core/number_syntax.h"
#include "ps/graphics/graphics.h"

namespace veltrip {
namespace {

constexpr size_t kNumbersPerRectangle = 4;
constexpr size_t kElementsPerRectangle = 5;  // a move, three lines and a close
// A spare path that held more is let go, so that one long list of rectangles keeps no storage.
constexpr size_t kMaxSpareElements = 16 * kElementsPerRectangle;

// An empty path: the spare one when it is free, so that a run of `rectfill` allocates nothing.
Ref<Pth> EmptyPath(PsGraphics& graphics) {
  Ref<Pth>& spare = graphics.spare_rectangles;
  if (spare && spare->RefCount() == 1 && spare->Count() <= kMaxSpareElements) {
    spare->Clear();
    return spare;
  }
  spare = Pth::New();
  return spare;
}

Ref<Pth> RectanglePath(PsGraphics& graphics, std::span<const float> numbers) {
  if (numbers.size() % kNumbersPerRectangle != 0) ERR_Raise(PSE::rangecheck);
  const GxMatrix& ctm = graphics.Block().ctm;
  Ref<Pth> path = EmptyPath(graphics);
  path->Reserve(numbers.size() / kNumbersPerRectangle * kElementsPerRectangle);
  for (; !numbers.empty(); numbers = numbers.subspan(kNumbersPerRectangle)) {
    const double x = numbers[0];
    const double y = numbers[1];
    PATH_Rectangle(*path, ctm, {x, y, x + numbers[2], y + numbers[3]});
  }
  return path;
}

}  // namespace

PsRectangles OPPATH_Rectangles(PsiContext& ctx, size_t skip) {
  PsGraphics& graphics = PSGX(ctx);
  const PsObject& operand = ctx.operands[skip];
  if (!operand.IsNumber()) return {RectanglePath(graphics, PSCAN_NumberList(operand)), skip + 1};
  std::array<float, kNumbersPerRectangle> numbers{};
  ctx.operands.GetNumbers(numbers, skip);
  return {RectanglePath(graphics, numbers), skip + numbers.size()};
}

}  // namespace veltrip
