// The painters of triangle meshes. FreeForm and Lattice differ in how triangles share vertices.
// A driver that shades triangles itself calls ReadElement and CopyTriangle in turn.
#pragma once

#include <array>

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

  // The current triangle in device space, with colours as ShaderSpec::ConvertColor leaves them.
  ShadeTriangle CopyTriangle(ColorModel model) const;

 protected:
  struct Vertex {
    GxPoint point;
    Corner corner;
  };

  using Mesh::Mesh;

  // The values of a vertex in the data, without its flag.
  size_t VertexSize() const { return 2 + ValuesPerColor(); }
  void ReadVertex(Vertex& vertex);
  std::array<Vertex, 3>& Triangle() { return triangle_; }

 private:
  void DrawElement() override;
  void Subdivide(const Vertex& a, const Vertex& b, const Vertex& c, int depth);
  // Halves the edge from `from` to `to`.
  void Split(const Vertex& apex, const Vertex& from, const Vertex& to, int depth);

  std::array<Vertex, 3> triangle_;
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

}  // namespace veltrip
