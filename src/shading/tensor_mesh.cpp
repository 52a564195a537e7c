#include "shading/tensor_mesh.h"

#include <utility>

#include "shading/mesh_layout.h"

namespace veltrip {
namespace {

using Grid = TensorMesh::Grid;

constexpr size_t kLast = 3;  // row or column

struct GridIndex {
  size_t row;
  size_t column;
};

// The order of the data: round the boundary, then the inner points.
constexpr GridIndex kPointOrder[kTensorPoints] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                                  {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0},
                                                  {1, 1}, {1, 2}, {2, 2}, {2, 1}};

// The count may run past the start.
GxPoint BoundaryPoint(const Grid& grid, size_t count) {
  const GridIndex at = kPointOrder[count % kCoonsPoints];
  return grid[at.row][at.column];
}

void MakeInnerPoints(Grid& grid) {
  for (const bool flip_rows : {false, true}) {
    for (const bool flip_columns : {false, true}) {
      // The grid as seen from the corner next to the inner point.
      const auto p = [&](size_t row, size_t column) -> GxPoint& {
        return grid[flip_rows ? kLast - row : row][flip_columns ? kLast - column : column];
      };
      p(1, 1) = (p(0, 0) * -4 + (p(0, 1) + p(1, 0)) * 6 - (p(0, 3) + p(3, 0)) * 2 +
                 (p(3, 1) + p(1, 3)) * 3 - p(3, 3)) *
                (1.0 / 9);
    }
  }
}

std::pair<Bezier, Bezier> Halve(const Bezier& curve) {
  const auto mid = [](GxPoint a, GxPoint b) { return (a + b) * 0.5; };
  const GxPoint near = mid(curve[0], curve[1]);
  const GxPoint inner = mid(curve[1], curve[2]);
  const GxPoint far = mid(curve[2], curve[3]);
  const GxPoint middle = mid(mid(near, inner), mid(inner, far));
  return {{curve[0], near, mid(near, inner), middle}, {middle, mid(inner, far), far, curve[3]}};
}

// Halves every row. The halves come transposed, so that the next split runs the other way.
std::pair<Grid, Grid> SplitAndTranspose(const Grid& grid) {
  std::pair<Grid, Grid> halves;
  for (size_t row = 0; row <= kLast; ++row) {
    const auto [first, second] = Halve(grid[row]);
    for (size_t column = 0; column <= kLast; ++column) {
      halves.first[column][row] = first[column];
      halves.second[column][row] = second[column];
    }
  }
  return halves;
}

Grid Transposed(const Grid& grid) {
  Grid transposed;
  for (size_t row = 0; row <= kLast; ++row) {
    for (size_t column = 0; column <= kLast; ++column) transposed[column][row] = grid[row][column];
  }
  return transposed;
}

GxRect ControlBox(const Grid& grid) {
  GxRect box = GxRect::BBox(grid[0]);
  for (size_t row = 1; row <= kLast; ++row) box = box.Union(GxRect::BBox(grid[row]));
  return box;
}

}  // namespace

bool TensorMesh::ReadElement() {
  if (Remaining() == 0) return false;
  const ShadingType type = Spec().GetType();
  const int flag = ReadFlag();
  const MeshLayout layout = MeshLayout::Of(type, flag);
  if (Remaining() < layout.Size(1, ValuesPerColor())) return false;

  if (flag != 0) ShareEdge(flag);
  for (const GridIndex at :
       std::span(kPointOrder).subspan(flag == 0 ? 0 : kSharedPoints, layout.n_points)) {
    grid_[at.row][at.column] = ReadPoint();
  }
  for (Corner& corner : std::span(corners_).last(layout.n_colors)) ReadCorner(corner);
  if (type == ShadingType::kCoons) MakeInnerPoints(grid_);
  return true;
}

void TensorMesh::ShareEdge(size_t edge) {
  Bezier shared;
  for (size_t i = 0; i < shared.size(); ++i) shared[i] = BoundaryPoint(grid_, kLast * edge + i);
  grid_[0] = shared;
  corners_ = {corners_[edge], corners_[(edge + 1) % kPatchCorners]};
}

void TensorMesh::DrawElement() {
  deepest_ = DepthFor(std::span(grid_[0].data(), kTensorPoints));
  Subdivide(grid_, {&corners_[0], &corners_[1], &corners_[2], &corners_[3]}, 0);
}

void TensorMesh::Subdivide(const Grid& grid, const CornerRefs& corners, int depth) {
  if (!CountWork(kSplitCost) || !MeetsExtent(ControlBox(grid))) return;
  const auto [c00, c03, c33, c30] = corners;
  const GxPoint origin = grid[0][0];
  const bool is_small = IsNear(origin, grid[0][kLast]) && IsNear(origin, grid[kLast][kLast]) &&
                        IsNear(origin, grid[kLast][0]);
  if (depth >= deepest_ || is_small || AreClose({c00, c03, c33, c30})) {
    return FillPiece(grid, Used(Average({c00, c03, c33, c30}).color));
  }
  // The patch is halved across the way that needs it more: the one in which its colour changes
  // by more steps of the tolerance, or its sides are longer in steps of the pieces, whichever is
  // fewer. A patch whose colour changes one way only is then cut into strips.
  const auto need = [&](const Corner& a, const Corner& b, GxPoint from, GxPoint to) {
    return std::min(Spread(a, b), Steps(from, to));
  };
  const double along_rows = std::max(need(*c00, *c03, origin, grid[0][kLast]),
                                     need(*c30, *c33, grid[kLast][0], grid[kLast][kLast]));
  const double along_columns = std::max(need(*c00, *c30, origin, grid[kLast][0]),
                                        need(*c03, *c33, grid[0][kLast], grid[kLast][kLast]));
  if (along_columns > along_rows) return Halve(Transposed(grid), {c00, c30, c33, c03}, depth);
  Halve(grid, corners, depth);
}

// Across its rows.
void TensorMesh::Halve(const Grid& grid, const CornerRefs& corners, int depth) {
  const auto [c00, c03, c33, c30] = corners;
  const Corner on_first_row = Average({c00, c03});
  const Corner on_last_row = Average({c30, c33});
  const auto [first, second] = SplitAndTranspose(grid);
  Subdivide(first, {c00, c30, &on_last_row, &on_first_row}, depth + 1);
  Subdivide(second, {&on_first_row, &on_last_row, c33, c03}, depth + 1);
}

// A piece whose sides the device would draw as lines is filled as the polygon of its corners,
// which costs less.
void TensorMesh::FillPiece(const Grid& grid, std::span<const double> color) {
  std::array<GxPoint, kCoonsPoints + 1> boundary;
  for (size_t i = 0; i < boundary.size(); ++i) boundary[i] = BoundaryPoint(grid, i);
  constexpr size_t kSides = 4;
  bool straight = true;
  for (size_t side = 0; side < kSides && straight; ++side) {
    const size_t first = side * kLast;
    straight = LooksStraight(
        {boundary[first], boundary[first + 1], boundary[first + 2], boundary[first + kLast]});
  }
  if (!straight) return Output().FillPolygon(boundary, color, true);
  const std::array corners = {boundary[0], boundary[kLast], boundary[2 * kLast],
                              boundary[3 * kLast]};
  Output().FillPolygon(corners, color, false);
}

}  // namespace veltrip
