// A path of moves, lines, cubic curves and closes in real coordinates.
// Paths are counted so that clips and saved states can share them; a shared path is not changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geometry/arc.h"
#include "geometry/gxe.h"
#include "geometry/int_path.h"
#include "geometry/matrix.h"
#include "geometry/paint_style.h"
#include "runtime/object.h"

namespace veltrip {

// The most points that a path to be drawn may have. The renderer draws at most 2^21 edges in one
// shape, which the outline of a stroke of half as many points already has, so the interpreters
// refuse points beyond this as a path is built, before it takes memory that nothing can draw.
inline constexpr size_t kMaxDrawnPathPoints = size_t{1} << 20;

struct PthElement {
  PthKind kind = PthKind::kMove;
  GxPoint point;
};

enum class PthShape : uint8_t { kEmpty = 0, kRectangle = 1, kGeneral = 2 };

// A path that is not empty starts with a move, and its curve points come in threes.
class Pth : public Generic {
  GCO_CLASS(Pth, Generic);

 public:
  static Ref<Pth> New();
  static Ref<Pth> FromOutline(const IntPath& outline);
  static Ref<Pth> FromRect(const GxRect& rect);
  // A plain path with the same elements, declared box and tag.
  Ref<Pth> Copy() const;

  size_t Count() const { return points_.size(); }
  // The memory that the path holds: its elements and the room kept for more.
  size_t HeldBytes() const {
    return sizeof(Pth) + points_.capacity() * sizeof(GxPoint) +
           kinds_.capacity() * sizeof(PthKind) + smooth_.capacity() * sizeof(uint8_t);
  }
  bool IsEmpty() const { return points_.empty(); }
  // Parallel arrays, valid until the path changes.
  std::span<const GxPoint> Points() const { return points_; }
  std::span<const PthKind> Kinds() const { return kinds_; }
  // Raises RangeCheck beyond the last element.
  PthElement GetElement(size_t index) const;
  bool SamePoint(size_t i, size_t j, double tolerance) const;
  // Whether the line that ends at the element lies within a curve that was flattened for a stroke,
  // and the next line goes on along it: the pen turns smoothly there.
  bool IsSmooth(size_t index) const { return index < smooth_.size() && smooth_[index] != 0; }
  bool HasCurves() const;
  // Calls visit(index of the move, number of elements) for each subpath.
  template <typename Visit>
  void ForEachSubpath(Visit visit) const {
    for (size_t first = 0, end = 0; first < Count(); first = end) {
      for (end = first + 1; end < Count() && kinds_[end] != PthKind::kMove;) ++end;
      visit(first, end - first);
    }
  }

  // Building. A point outside the declared box raises RangeCheck; a line or curve on an empty path
  // raises nocurrentpoint. A move replaces a move just before it.
  void MoveTo(GxPoint point);
  void LineTo(GxPoint point) {
    if (IsEmpty() || declared_box_) CheckSegmentEnd(point);
    Append(PthKind::kLine, point);
  }
  // A line whose end is a smooth point of a curve's flattened lines.
  void SmoothLineTo(GxPoint point);
  void CurveTo(GxPoint control1, GxPoint control2, GxPoint end);
  // Does nothing on an empty path or after a close.
  void ClosePath();
  void Rectangle(const GxRect& rect);
  void AppendPath(const Pth& other);
  // Makes room for so many more elements, so that building a path of known size allocates once.
  void Reserve(size_t count) {
    points_.reserve(Count() + count);
    kinds_.reserve(Count() + count);
  }
  // Also drops the declared box and the tag. The storage is kept for the next path.
  void Clear();
  // Clears the path and gives it the elements of one that Kinds and Points described.
  void Assign(std::span<const PthKind> kinds, std::span<const GxPoint> points);
  void Swap(Pth& other);

  // Declares a box that further points must lie in, or widens the one declared.
  void ExtendBBox(const GxRect& rect);
  // The declared box, else that of all points but a trailing move; nocurrentpoint without either.
  GxRect GetBBox() const;
  // A number kept with the path for its user.
  void SetTag(int32_t tag) { tag_ = tag; }
  int32_t GetTag() const { return tag_; }

  // Leaves the declared box alone.
  void Transform(const GxMatrix& matrix);
  // Replaces each curve by at most 499 lines. `flatness` is in pixels at `resolution`, for
  // coordinates in points.
  void Flatten(double flatness, double resolution);
  void FlattenDefault();
  // Replaces each curve as Flatten does, with lines for a stroke: the points between a curve's
  // ends are smooth, and the lines leave and reach each curve along its tangents at its ends, over
  // a lead far shorter than `pixel`, the length of a device pixel in the path's space. With
  // `split_cusps`, a curve that turns back on itself is split there, at a smooth point.
  void FlattenForStroke(double flatness, double resolution, double pixel, bool split_cusps);
  // A copy after FlattenDefault.
  Ref<Pth> Flattened() const;
  // A copy after FlattenForStroke at the same flatness, for a path in device pixels.
  Ref<Pth> FlattenedForStroke(bool split_cusps) const;
  // Adds a line back to the start of each subpath that ends elsewhere.
  void CloseSubpathsWithLines();
  // A closed subpath stays closed.
  void ReverseSubpaths();
  // Drops each line that ends within the tolerance of the line before it.
  void DropDuplicatePoints(double tolerance);
  // Moves the end of each line that lies nearer than `distance` to the point before it onto that
  // point. A line that a close follows so near the start has its end moved onto the start instead.
  // No element is removed, so a subpath that loses its length still strokes as a dot. A line to
  // or from a smooth point is left alone: a curve's lines lie where its tangents put them.
  void MergeNearPoints(double distance);

  // The rectangle, when the path is exactly one closed rectangle along the axes.
  std::optional<GxRect> GetRect() const;
  PthShape Classify() const;
  uint16_t Checksum() const;
  // Coordinates are truncated toward zero, after a nudge that undoes rounding errors.
  IntPath GetIntPoints(size_t first, size_t count) const;
  IntPath ExportIntPoints() const { return GetIntPoints(0, Count()); }

  // Judged in whole pixels.
  bool ContainsPoint(GxPoint point, FillRule rule) const;
  // Whether any piece of the other path's outline lies outside this path, in whole pixels.
  bool IsPathOutside(const Pth& other, FillRule rule) const;
  // Whether the point lies within half the width of a segment. Flattens the path.
  bool IsPointOnPath(GxPoint point, double width);

 private:
  void Append(PthKind kind, GxPoint point) {
    points_.push_back(point);
    kinds_.push_back(kind);
  }
  void MarkSmooth();  // the last element
  // With a `lead` of 0 the lines of a plain Flatten, else those of FlattenForStroke.
  void ReplaceCurves(double flatness, double resolution, double lead, bool split_cusps);
  void AppendStrokeCurve(const Bezier& curve, double fineness, double lead, bool split_cusps);
  void CheckInBox(GxPoint point) const;
  void CheckSegmentEnd(GxPoint point) const;

  std::vector<GxPoint> points_;
  std::vector<PthKind> kinds_;
  // For the elements from the first, whether each is a smooth point; those beyond it are not.
  std::vector<uint8_t> smooth_;
  std::optional<GxRect> declared_box_;
  int32_t tag_ = 0;
};

// One of the paths whose intersection is the clip. The path is in device space and never changes,
// so two entries that compare equal clip alike.
struct ClipPath {
  Ref<Pth> path;
  FillRule rule = FillRule::kNonZero;

  friend bool operator==(const ClipPath&, const ClipPath&) = default;
};

}  // namespace veltrip
