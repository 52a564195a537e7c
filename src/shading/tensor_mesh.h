// The painter of patch meshes. A Coons patch is a tensor-product patch whose four inner control
// points follow from its boundary.
#pragma once

#include <array>

#include "geometry/arc.h"
#include "shading/mesh.h"

namespace veltrip {

class TensorMesh final : public Mesh {
  GCO_CLASS(TensorMesh, Mesh);

 public:
  // The control points, by row and column.
  using Grid = std::array<Bezier, 4>;

  explicit TensorMesh(ShaderSpec& spec) : Mesh(spec) {}

  bool ReadElement() override;

 private:
  // At the points [0][0], [0][3], [3][3] and [3][0].
  using CornerRefs = std::array<const Corner*, 4>;

  // Makes an edge of the previous patch, numbered round its boundary, the first of the next.
  void ShareEdge(size_t edge);
  void DrawElement() override;
  void Subdivide(const Grid& grid, const CornerRefs& corners, int depth);
  void Halve(const Grid& grid, const CornerRefs& corners, int depth);
  void FillPiece(const Grid& grid, std::span<const double> color);

  Grid grid_;
  std::array<Corner, 4> corners_;
  int deepest_ = 0;  // that the current patch is halved to
};

}  // namespace veltrip
