// The painters of triangle meshes. FreeForm and Lattice differ in how triangles share vertices.
// A driver that shades triangles itself calls ReadElement and CopyTriangle in turn, or goes
// through the triangles that MeshRows finds for the rows it draws.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "shading/mesh.h"

namespace veltrip {

struct ShadeTriangle {
  std::array<GxPoint, 3> points;
  std::array<ShadeColor, 3> colors = {};
};

class TriMesh : public Mesh {
  GCO_CLASS(TriMesh, Mesh);

 public:
  // The reader for a free-form or lattice description.
  static Ref<TriMesh> New(ShaderSpec& spec);

  // Where the current triangle's vertices lie in the data.
  using Mark = std::array<uint32_t, 3>;

  // The current triangle in device space, with colours as ShaderSpec::ConvertColor leaves them.
  ShadeTriangle CopyTriangle(ColorModel model) const;
  // Its points alone.
  std::array<GxPoint, 3> DevicePoints() const;
  Mark GetMark() const;
  // Makes the triangle of the mark the current one.
  void ReadAt(const Mark& mark);

 protected:
  struct Vertex {
    GxPoint point;
    Corner corner;
    uint32_t at = 0;  // where its data starts
  };

  using Mesh::Mesh;

  // The values of a vertex in the data, without its flag.
  size_t VertexSize() const { return 2 + ValuesPerColor(); }
  void ReadVertex(Vertex& vertex);
  std::array<Vertex, 3>& Triangle() { return triangle_; }

 private:
  void DrawElement() override;
  void Subdivide(const Vertex& a, const Vertex& b, const Vertex& c, int depth);
  void PaintBands(const Vertex& a, const Vertex& b, const Vertex& c);
  // Halves the edge from `from` to `to`.
  void Split(const Vertex& apex, const Vertex& from, const Vertex& to, int depth);

  std::array<Vertex, 3> triangle_;
  int deepest_ = 0;  // that the current triangle is halved to
};

class FreeForm final : public TriMesh {
  GCO_CLASS(FreeForm, TriMesh);

 public:
  explicit FreeForm(ShaderSpec& spec) : TriMesh(spec) {}

  bool ReadElement() override;
};

class Lattice final : public TriMesh {
  GCO_CLASS(Lattice, TriMesh);

 public:
  explicit Lattice(ShaderSpec& spec);

  bool ReadElement() override;

 private:
  void Rewind() override;

  size_t vertices_per_row_ = 0;
  size_t n_triangles_ = 0;
  size_t next_triangle_ = 0;
};

// The triangles of a mesh by the device rows that they meet. It reads the mesh once, so that
// each band of a page then looks only at where its triangles lie.
class MeshRows {
 public:
  // `mesh` stands before its first triangle.
  explicit MeshRows(TriMesh& mesh);

  // The number of each triangle that may meet the rows from `top` to `bottom`, in the order of the
  // mesh, up to `count` triangles.
  template <typename Visit>
  void ForEachMeeting(double top, double bottom, uint64_t count, Visit visit) const {
    const size_t end = count < spans_.size() ? static_cast<size_t>(count) : spans_.size();
    for (size_t i = 0; i < end; ++i) {
      if (!(spans_[i].bottom < top || spans_[i].top > bottom)) visit(marks_[i]);
    }
  }
  size_t Size() const { return spans_.size(); }

 private:
  // Widened outward from the points; a NaN meets every row.
  struct Span {
    float top;
    float bottom;
  };

  std::vector<Span> spans_;
  std::vector<TriMesh::Mark> marks_;
};

}  // namespace veltrip
