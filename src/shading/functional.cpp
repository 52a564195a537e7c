#include "shading/functional.h"

#include <algorithm>
#include <array>
#include <cmath>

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
    const double y0 = y.Line(row), y1 = y.Line(row + 1);
    const int first = x.CellAt(visible_.x0);
    const auto [from, to] =
        ColumnsToPaint({x.Line(first), y0, x.Line(first + 1), y1}, x.CellAt(visible_.x1) - first);
    for (int column = first + from; column <= first + to && !IsStopped(); ++column)
      PaintCell({x.Line(column), y0, x.Line(column + 1), y1});
  }
}

// Under a matrix that all but folds the domain, what can be seen is a long thin band of it, which
// crosses each row in a few cells, while the extent's box may hold them all. Along a row, the box
// of a cell moves by the same step from one cell to the next, so those whose boxes meet the extent,
// and the area seen on the device, are a run that a few divisions find. A cell more at either end
// allows for rounding, and PaintCell still tests each.
std::pair<int, int> Functional::ColumnsToPaint(const GxRect& cell, int count) const {
  const ShadeExtent& extent = Spec().GetExtent();
  if (!extent.IsBounded()) return {0, count};
  double low = 0, high = count;
  // Narrows the run to the cells whose boxes, moving by `step` from `box`, meet `area`.
  const auto narrow_to = [&](const GxRect& box, GxPoint step, const GxRect& area) {
    // Where start + cells * speed lies on the side of `bound` that `above` says.
    const auto narrow = [&](double start, double speed, double bound, bool above) {
      if (speed == 0) {
        if (above ? start < bound : start > bound) high = -1;
        return;
      }
      const double cells = (bound - start) / speed;
      if ((speed > 0) == above) {
        low = std::max(low, cells);
      } else {
        high = std::min(high, cells);
      }
    };
    narrow(box.x1, step.x, area.x0, true);
    narrow(box.x0, step.x, area.x1, false);
    narrow(box.y1, step.y, area.y0, true);
    narrow(box.y0, step.y, area.y1, false);
  };
  std::array<GxPoint, 4> corners = cell.Corners();
  matrix_.TransformPoints(corners);
  const GxPoint step = matrix_.DTransform({cell.Width(), 0});
  narrow_to(GxRect::BBox(corners), step, extent.rect);
  if (extent.device) {
    const GxMatrix to_device = Spec().GetMatrix();
    to_device.TransformPoints(corners);
    narrow_to(GxRect::BBox(corners), to_device.DTransform(step), *extent.device);
  }
  if (!(low <= high)) return {0, -1};
  return {static_cast<int>(std::max(std::floor(low) - 1, 0.0)),
          static_cast<int>(std::min(std::ceil(high) + 1, static_cast<double>(count)))};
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
