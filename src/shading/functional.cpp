#include "shading/functional.h"

#include <algorithm>

#include "runtime/numeric.h"

namespace veltrip {
namespace {

// In steps of the page's work, beside the piece painted and the function evaluated.
constexpr uint64_t kCellCost = 2;

// One side of the domain, cut into equal cells.
struct GridAxis {
  Interval domain;
  int n_cells = 1;

  double Line(int index) const { return domain.At(static_cast<double>(index) / n_cells); }
  int CellAt(double value) const {
    return std::clamp(FloorCast(domain.Fraction(value) * n_cells), 0, n_cells - 1);
  }
};

}  // namespace

bool Functional::Prepare() {
  const std::vector<double> domain = Spec().GetNumbersOr("Domain", 4);
  const std::vector<double> matrix = Spec().GetNumbersOr("Matrix", 6);
  domain_ = {domain[0], domain[2], domain[1], domain[3]};
  matrix_ = GxMatrix::FromDoubles(std::span(matrix).first<6>());

  const std::optional<GxMatrix> inverse = matrix_.TryInverse();
  if (!inverse) return false;
  const ShadeExtent& extent = Spec().GetExtent();
  visible_ = extent.IsBounded() ? domain_.Intersect(inverse->TransformBBox(extent.rect)) : domain_;
  return !visible_.IsEmpty();
}

void Functional::PaintPieces() {
  std::array<GxPoint, 4> corners = domain_.Corners();
  matrix_.TransformPoints(corners);
  const GridAxis x = {{domain_.x0, domain_.x1}, CountSteps(corners[0], corners[1])};
  const GridAxis y = {{domain_.y0, domain_.y1}, CountSteps(corners[0], corners[3])};
  for (int row = y.CellAt(visible_.y0); row <= y.CellAt(visible_.y1) && !IsStopped(); ++row) {
    for (int column = x.CellAt(visible_.x0); column <= x.CellAt(visible_.x1) && !IsStopped();
         ++column) {
      PaintCell({x.Line(column), y.Line(row), x.Line(column + 1), y.Line(row + 1)});
    }
  }
}

void Functional::PaintCell(const GxRect& cell) {
  if (!CountWork(kCellCost)) return;
  std::array<GxPoint, 4> corners = cell.Corners();
  matrix_.TransformPoints(corners);
  if (!MeetsExtent(GxRect::BBox(corners))) return;
  const std::array center = {(cell.x0 + cell.x1) / 2, (cell.y0 + cell.y1) / 2};
  Output().FillPolygon(corners, Used(Spec().EvaluateColor(center)), false);
}

}  // namespace veltrip
