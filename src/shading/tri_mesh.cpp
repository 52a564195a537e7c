#include "shading/tri_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrip {
namespace {

// The flag of a free-form vertex says which vertices of the previous triangle it joins.
enum FreeFormFlag {
  kNewTriangle = 0,
  kJoinSecondAndThird = 1,
  kJoinFirstAndThird = 2,
  kEndOfMesh = 3
};

struct GridOffset {
  size_t row;
  size_t column;
};

constexpr GridOffset kCellTriangles[2][3] = {{{0, 0}, {1, 0}, {0, 1}}, {{0, 1}, {1, 1}, {1, 0}}};

}  // namespace

Ref<TriMesh> TriMesh::New(ShaderSpec& spec) {
  if (spec.GetType() == ShadingType::kLattice) return Make<Lattice>(spec);
  return Make<FreeForm>(spec);
}

ShadeTriangle TriMesh::CopyTriangle(ColorModel model) const {
  ShadeTriangle copy;
  for (size_t i = 0; i < triangle_.size(); ++i) {
    copy.points[i] = triangle_[i].point;
    copy.colors[i] = triangle_[i].corner.color;
    Spec().ConvertColor(copy.colors[i], model);
  }
  Spec().GetMatrix().TransformPoints(copy.points);
  return copy;
}

std::array<GxPoint, 3> TriMesh::DevicePoints() const {
  std::array<GxPoint, 3> points = {triangle_[0].point, triangle_[1].point, triangle_[2].point};
  Spec().GetMatrix().TransformPoints(points);
  return points;
}

TriMesh::Mark TriMesh::GetMark() const {
  return {triangle_[0].at, triangle_[1].at, triangle_[2].at};
}

void TriMesh::ReadAt(const Mark& mark) {
  for (size_t i = 0; i < mark.size(); ++i) {
    Seek(mark[i]);
    ReadVertex(triangle_[i]);
  }
}

void TriMesh::ReadVertex(Vertex& vertex) {
  vertex.at = static_cast<uint32_t>(Position());
  vertex.point = ReadPoint();
  ReadCorner(vertex.corner);
}

void TriMesh::DrawElement() {
  const std::array points = {triangle_[0].point, triangle_[1].point, triangle_[2].point};
  deepest_ = DepthFor(points) + 1;
  Subdivide(triangle_[0], triangle_[1], triangle_[2], 1);
}

void TriMesh::Subdivide(const Vertex& a, const Vertex& b, const Vertex& c, int depth) {
  const std::array points = {a.point, b.point, c.point};
  if (!CountWork(kSplitCost) || !MeetsExtent(GxRect::BBox(points))) return;
  const bool is_small = IsNear(a.point, b.point) && IsNear(a.point, c.point);
  if (depth >= deepest_ || is_small || AreClose({&a.corner, &b.corner, &c.corner})) {
    Output().FillPolygon(points, Used(Average({&a.corner, &b.corner, &c.corner}).color), false);
    return;
  }
  // The edge along which the colour changes most is halved.
  const double ab = Difference(a.corner, b.corner);
  const double bc = Difference(b.corner, c.corner);
  const double ca = Difference(c.corner, a.corner);
  if (ab > bc && ab > ca) {
    Split(c, a, b, depth);
  } else if (ab <= bc && bc > ca) {
    Split(a, b, c, depth);
  } else {
    Split(b, c, a, depth);
  }
}

void TriMesh::Split(const Vertex& apex, const Vertex& from, const Vertex& to, int depth) {
  const Vertex middle = {Lerp(from.point, to.point, 0.5), Average({&from.corner, &to.corner})};
  Subdivide(apex, to, middle, depth + 1);
  Subdivide(apex, from, middle, depth + 1);
}

bool FreeForm::ReadElement() {
  const size_t flagged_size = 1 + VertexSize();
  if (Remaining() < flagged_size) return false;
  const bool is_first = IsAtStart();
  const int flag = ReadFlag();
  if (flag == kEndOfMesh) return false;

  std::array<Vertex, 3>& triangle = Triangle();
  if (flag == kNewTriangle || is_first) {
    if (Remaining() < VertexSize() + 2 * flagged_size) return false;
    for (Vertex* vertex : {&triangle[0], &triangle[1]}) {
      ReadVertex(*vertex);
      ReadFlag();
    }
  } else {
    if (flag == kJoinSecondAndThird) triangle[0] = triangle[1];
    triangle[1] = triangle[2];
  }
  ReadVertex(triangle[2]);
  return true;
}

Lattice::Lattice(ShaderSpec& spec)
    : TriMesh(spec), vertices_per_row_(std::max(spec.GetInt("VerticesPerRow"), 1)) {
  const size_t n_rows = Remaining() / VertexSize() / vertices_per_row_;
  if (n_rows > 1) n_triangles_ = (n_rows - 1) * (vertices_per_row_ - 1) * std::size(kCellTriangles);
}

void Lattice::Rewind() { next_triangle_ = 0; }

bool Lattice::ReadElement() {
  if (next_triangle_ == n_triangles_) return false;
  const size_t cell = next_triangle_ / std::size(kCellTriangles);
  const auto& offsets = kCellTriangles[next_triangle_++ % std::size(kCellTriangles)];
  for (size_t i = 0; i < std::size(offsets); ++i) {
    const size_t row = cell / (vertices_per_row_ - 1) + offsets[i].row;
    const size_t column = cell % (vertices_per_row_ - 1) + offsets[i].column;
    Seek((row * vertices_per_row_ + column) * VertexSize());
    ReadVertex(Triangle()[i]);
  }
  return true;
}

MeshRows::MeshRows(TriMesh& mesh) {
  while (mesh.ReadElement()) {
    const std::array<GxPoint, 3> points = mesh.DevicePoints();
    const auto [low, high] = std::minmax({points[0].y, points[1].y, points[2].y});
    // Rounded outward, so that a float never narrows the span.
    constexpr float kFar = std::numeric_limits<float>::infinity();
    float top = static_cast<float>(low);
    float bottom = static_cast<float>(high);
    if (top > low) top = std::nextafter(top, -kFar);
    if (bottom < high) bottom = std::nextafter(bottom, kFar);
    if (std::isnan(points[0].y + points[1].y + points[2].y)) top = bottom = NAN;
    spans_.push_back({top, bottom});
    marks_.push_back(mesh.GetMark());
  }
}

}  // namespace veltrip
