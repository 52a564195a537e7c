/*
 * Paints a mesh one triangle at a time, cutting each into pieces small or even enough in colour to
 * be filled flat. ReadElement or ReadAt puts a triangle into triangle_, and drawing, copying and
 * marking work on that one, so a read has to succeed first. Free-form triangles build on the one
 * before and must be read in order, while lattice triangles are found by index. Without a function
 * Subdivide and Split recurse on each other; with one, PaintBands finishes the triangle. MeshRows
 * reads a mesh through once and keeps marks, from which ReadAt fetches a triangle again.
 */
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

// Corner offsets of the two triangles of a lattice cell, which share the diagonal from (0, 1) to
// (1, 0). With three vertices per row, cell 0 gives vertices 0, 3, 1 and then 1, 4, 3.
constexpr GridOffset kCellTriangles[2][3] = {{{0, 0}, {1, 0}, {0, 1}}, {{0, 1}, {1, 1}, {1, 0}}};

}  // namespace

Ref<TriMesh> TriMesh::New(ShaderSpec& spec) {
  if (spec.GetType() == ShadingType::kLattice) return Make<Lattice>(spec);
  return Make<FreeForm>(spec);
}

// Works on a copy, so triangle_ keeps its untransformed points and unconverted colours for
// drawing.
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

// Seeks for each vertex separately, since a free-form triangle may join vertices that lie far
// apart in the data.
void TriMesh::ReadAt(const Mark& mark) {
  for (size_t i = 0; i < mark.size(); ++i) {
    Seek(mark[i]);
    ReadVertex(triangle_[i]);
  }
}

void TriMesh::ReadVertex(Vertex& vertex) {
  // Noted before the reads move the position. For a free-form vertex this is past its flag, so
  // ReadAt has no flag to skip.
  vertex.at = static_cast<uint32_t>(Position());
  vertex.point = ReadPoint();
  ReadCorner(vertex.corner);
}

void TriMesh::DrawElement() {
  const std::array points = {triangle_[0].point, triangle_[1].point, triangle_[2].point};
  // The whole triangle counts as depth 1, hence the added 1: if DepthFor gives 3, depths 1 to 3
  // may split and depth 4 paints, which makes at most 8 pieces.
  deepest_ = DepthFor(points) + 1;
  Subdivide(triangle_[0], triangle_[1], triangle_[2], 1);
}

void TriMesh::Subdivide(const Vertex& a, const Vertex& b, const Vertex& c, int depth) {
  const std::array points = {a.point, b.point, c.point};
  // Work is counted even for pieces outside the extent, so the recursion stays bounded wherever
  // the triangle lies.
  if (!CountWork(kSplitCost) || !MeetsExtent(GxRect::BBox(points))) return;
  const bool is_small = IsNear(a.point, b.point) && IsNear(a.point, c.point);
  if (depth >= deepest_ || is_small || AreClose({&a.corner, &b.corner, &c.corner})) {
    Output().FillPolygon(points, Used(Average({&a.corner, &b.corner, &c.corner}).color), false);
    return;
  }
  // Reached after the tests above, so a small or nearly even triangle is one fill even with a
  // function. PaintBands covers the whole triangle and does not come back here.
  if (HasFunction()) return PaintBands(a, b, c);
  // The edge along which the colour changes most is halved.
  const double ab = Difference(a.corner, b.corner);
  const double bc = Difference(b.corner, c.corner);
  const double ca = Difference(c.corner, a.corner);
  // On a tie ca is halved if it shares the maximum, otherwise bc. A NaN difference fails these
  // comparisons and also ends at ca.
  if (ab > bc && ab > ca) {
    Split(c, a, b, depth);
  } else if (ab <= bc && bc > ca) {
    Split(a, b, c, depth);
  } else {
    Split(b, c, a, depth);
  }
}

// With a function, the colour follows one parameter that changes linearly across the triangle, so
// the triangle is cut along lines of equal parameter into bands: as many as its change of
// parameter needs, unless they would be narrower than a step of the pieces.
void TriMesh::PaintBands(const Vertex& a, const Vertex& b, const Vertex& c) {
  const auto paint_whole = [&] {
    const std::array points = {a.point, b.point, c.point};
    Output().FillPolygon(points, Used(Average({&a.corner, &b.corner, &c.corner}).color), false);
  };
  // The sum is NaN or infinite if any parameter is, so one test covers all three. A NaN would
  // break the ordering that the sort relies on.
  if (!std::isfinite(a.corner.parameter + b.corner.parameter + c.corner.parameter))
    return paint_whole();
  std::array<const Vertex*, 3> order = {&a, &b, &c};
  std::ranges::sort(order, {}, [](const Vertex* vertex) { return vertex->corner.parameter; });
  const Vertex& low = *order[0];
  const Vertex& middle = *order[1];
  const Vertex& high = *order[2];
  const double t0 = low.corner.parameter;
  const double t1 = middle.corner.parameter;
  const double t2 = high.corner.parameter;
  const double range = t2 - t0;
  // Equal parameters would make the divisions by range below divide by zero, and a difference that
  // overflows is infinite. Both are painted in one colour.
  if (!(range > 0 && range < HUGE_VAL)) return paint_whole();
  // Across the lines of equal parameter: twice the area over the line through the middle vertex.
  const GxPoint cut = Lerp(low.point, high.point, (t1 - t0) / range);
  const GxPoint across = middle.point - cut;
  const GxPoint side = high.point - low.point;
  const double line = across.Length();
  // For low (0, 0), high (4, 0), middle (2, 3) and parameters 0, 0.5 and 1, the cut is (2, 0), the
  // line is 3 long and the width is 12 / 3 = 4. If the middle vertex lies on the long side there
  // is no line, and the side's length serves.
  const double width =
      line > 0 ? std::fabs(across.x * side.y - across.y * side.x) / line : side.Length();
  const double most = std::ldexp(1.0, deepest_);
  // Taking at least range / most as the step keeps the quotient near `most` and avoids dividing by
  // a zero tolerance.
  const double by_color = std::ceil(range / std::max(ColorTolerance(), range / most));
  const double by_size =
      std::isfinite(width) ? std::ceil(2 * width / std::max(Flatness(), width / most)) : most;
  // With range 1, tolerance 0.125, width 4, flatness 2 and most 16, colour asks for 8 bands and
  // size for 4, so 4 are painted.
  const int n_bands = static_cast<int>(std::clamp(std::min(by_color, by_size), 1.0, most));

  const auto on_long_side = [&](double t) { return Lerp(low.point, high.point, (t - t0) / range); };
  const auto on_short_side = [&](double t) {
    // Below t1 the short side runs from low to middle, above it from middle to high. Where one of
    // these has no change of parameter, the middle vertex stands in for a division by zero.
    if (t <= t1)
      return t1 > t0 ? Lerp(low.point, middle.point, (t - t0) / (t1 - t0)) : middle.point;
    return t2 > t1 ? Lerp(middle.point, high.point, (t - t1) / (t2 - t1)) : middle.point;
  };
  // A band whose colours at its two lines differ, as where the function bends, is halved.
  const auto paint = [&](const auto& self, double from, double to, int depth) -> void {
    if (!CountWork(kSplitCost)) return;
    // The band's width is width * (to - from) / range, compared here with half the flatness
    // without dividing.
    const bool is_narrow = width * (to - from) <= range * Flatness() / 2;
    if (depth < deepest_ && !is_narrow &&
        !SHADE_ColorsClose(Used(ColorAt(from)), Used(ColorAt(to)), ColorTolerance())) {
      const double half = (from + to) / 2;
      self(self, from, half, depth + 1);
      return self(self, half, to, depth + 1);
    }
    std::array<GxPoint, 5> band;
    size_t n_points = 0;
    band[n_points++] = on_long_side(from);
    band[n_points++] = on_long_side(to);
    band[n_points++] = on_short_side(to);
    // Goes between the two short-side points to keep the outline in order. The strict comparisons
    // leave it out when a band ends exactly at t1, where on_short_side already gives that vertex.
    if (from < t1 && t1 < to) band[n_points++] = middle.point;
    band[n_points++] = on_short_side(from);
    Output().FillPolygon(std::span(band).first(n_points), Used(ColorAt((from + to) / 2)), false);
  };
  double from = t0;
  for (int i = 1; i <= n_bands && !IsStopped(); ++i) {
    // The last band ends at t2 itself, not at a rounded sum, and each band starts at the very
    // value where the previous one ended, so no gap opens between them.
    const double to = i == n_bands ? t2 : t0 + range * i / n_bands;
    paint(paint, from, to, 0);
    from = to;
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
  // Must be asked before ReadFlag moves the position off the start.
  const bool is_first = IsAtStart();
  const int flag = ReadFlag();
  if (flag == kEndOfMesh) return false;

  std::array<Vertex, 3>& triangle = Triangle();
  // The first triangle has no predecessor to join, so its flag counts as new unless it ends the
  // mesh.
  if (flag == kNewTriangle || is_first) {
    // One flag is already read. With 5 values per vertex, 5 + 2 * 6 = 17 more are needed, and a
    // shorter rest ends the mesh instead of giving a partial triangle.
    if (Remaining() < VertexSize() + 2 * flagged_size) return false;
    for (Vertex* vertex : {&triangle[0], &triangle[1]}) {
      ReadVertex(*vertex);
      ReadFlag();
    }
  } else {
    // Must precede the next assignment, which overwrites triangle[1]. After A, B, C a new vertex D
    // gives B, C, D with this flag and A, C, D with the others.
    if (flag == kJoinSecondAndThird) triangle[0] = triangle[1];
    triangle[1] = triangle[2];
  }
  ReadVertex(triangle[2]);
  return true;
}

Lattice::Lattice(ShaderSpec& spec)
    : TriMesh(spec), vertices_per_row_(std::max(spec.GetInt("VerticesPerRow"), 1)) {
  // Vertices of an incomplete last row are dropped: 7 vertices at 3 per row make 2 rows and 1 * 2
  // * 2 = 4 triangles. A single vertex per row gives none, so ReadElement does not reach its
  // division by vertices_per_row_ - 1.
  const size_t n_rows = Remaining() / VertexSize() / vertices_per_row_;
  if (n_rows > 1) n_triangles_ = (n_rows - 1) * (vertices_per_row_ - 1) * std::size(kCellTriangles);
}

void Lattice::Rewind() { next_triangle_ = 0; }

bool Lattice::ReadElement() {
  if (next_triangle_ == n_triangles_) return false;
  // At 3 vertices per row, triangle 3 is the second of cell 1 and reads vertices 2, 5 and 4.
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
    // As a float 0.1 becomes slightly larger than the double, so it is moved one step down.
    if (top > low) top = std::nextafter(top, -kFar);
    if (bottom < high) bottom = std::nextafter(bottom, kFar);
    // Comparisons with NaN make the minimum and maximum unreliable. A NaN span fails both tests in
    // ForEachMeeting and is therefore visited.
    if (std::isnan(points[0].y + points[1].y + points[2].y)) top = bottom = NAN;
    // Both vectors grow together, as ForEachMeeting uses one index for the span and its mark.
    spans_.push_back({top, bottom});
    marks_.push_back(mesh.GetMark());
  }
}

}  // namespace veltrip
