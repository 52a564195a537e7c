// The renderer's path. Points are given in user space and kept in device space: each goes through
// the path's matrix once, as it is added. Angles are degrees, anticlockwise in user space.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geometry/int_path.h"
#include "geometry/paint_style.h"
#include "raster/canvas/tk_geometry.h"
#include "runtime/object.h"

namespace veltrip {

class Pth;

struct tk_PathError {
  static constexpr ErrorCode nocurrentpoint{"nocurrentpoint: path requires move before draw"};
};

// A cubic is three kCurve nodes; a kClose node carries the first point of its subpath.
struct tk_PathNode {
  GxPoint point;
  PthKind kind = PthKind::kMove;

  friend bool operator==(const tk_PathNode&, const tk_PathNode&) = default;
};

// The curve whose first control point is `nodes[index]`.
inline Bezier CurveAt(std::span<const tk_PathNode> nodes, size_t index) {
  return {nodes[index - 1].point, nodes[index].point, nodes[index + 1].point,
          nodes[index + 2].point};
}

// A path that is not empty starts with a move. Whatever needs a current point raises
// nocurrentpoint without one, and leaves the path unchanged.
class tk_Path final : public Generic {
  GCO_CLASS(tk_Path, Generic);

 public:
  static Ref<tk_Path> New() { return Make<tk_Path>(); }
  Ref<tk_Path> Clone() const { return Make<tk_Path>(*this); }

  std::span<const tk_PathNode> Nodes() const { return nodes_; }
  size_t NodeCount() const { return nodes_.size(); }
  bool IsEmpty() const { return nodes_.empty(); }
  bool HasCurves() const { return has_curves_; }
  // In device space, control points included.
  const GxRect& GetBBox() const { return bbox_; }
  // The device rectangle, when the path is one closed rectangle along the axes.
  std::optional<GxRect> IsRectangle() const;
  // Node by node, to a hundredth of a pixel.
  bool Equals(const tk_Path& other) const;
  // In user space.
  GxPoint CurrentPoint() const;

  // Nodes already added stay where they are.
  void SetMatrix(const GxMatrix& matrix) { matrix_ = matrix; }
  const GxMatrix& GetMatrix() const { return matrix_; }
  // The rule by which the path clips.
  void SetRule(FillRule rule) { rule_ = rule; }
  FillRule GetRule() const { return rule_; }

  // Keeps the storage, the matrix and the rule.
  void Reset();

  // The forms that start with R take vectors from the current point.
  void MoveTo(GxPoint point) { AddNode(matrix_.Transform(point), PthKind::kMove); }
  void RMoveTo(GxPoint by) { AddNode(Beyond(by), PthKind::kMove); }
  void LineTo(GxPoint point) { AddNode(matrix_.Transform(point), PthKind::kLine); }
  void RLineTo(GxPoint by) { AddNode(Beyond(by), PthKind::kLine); }
  void HLineTo(double x) { LineTo({x, CurrentPoint().y}); }
  void RHLineTo(double dx) { RLineTo({dx, 0}); }
  void VLineTo(double y) { LineTo({CurrentPoint().x, y}); }
  void RVLineTo(double dy) { RLineTo({0, dy}); }
  void ClosePath();

  // The smooth forms mirror the last control point of a curve of their own degree just before.
  void CurveTo(GxPoint control1, GxPoint control2, GxPoint end);
  void RCurveTo(GxPoint control1, GxPoint control2, GxPoint end);
  void SmoothCurveTo(GxPoint control2, GxPoint end);
  void RSmoothCurveTo(GxPoint control2, GxPoint end);
  void QuadTo(GxPoint control, GxPoint end);
  void RQuadTo(GxPoint control, GxPoint end);
  void SmoothQuadTo(GxPoint end);
  void RSmoothQuadTo(GxPoint end);

  // Curves take three points each. A relative point counts from the one before it.
  void AddPolyLine(std::span<const GxPoint> points);
  void RAddPolyLine(std::span<const GxPoint> points);
  void AddPolyCurve(std::span<const GxPoint> points);
  void RAddPolyCurve(std::span<const GxPoint> points);

  // An arc is joined to an open subpath by a line. These three close it after whole turns.
  void Arc(GxPoint center, double radius, double start, double sweep);
  void EllipseArc(GxPoint center, double rx, double ry, double start, double sweep);
  void TransformedArc(const GxMatrix& unit_circle, double start, double sweep);
  // False, and nothing added, for a singular matrix.
  bool ArcBetweenPoints(const GxMatrix& unit_circle, GxPoint from, GxPoint to, bool anticlockwise);
  // Rounds the corner on the way to `to`. Without a corner it adds a line to that point.
  tk_Tangents ArcTo(GxPoint corner, GxPoint to, double radius);
  void EllipticalArc(const tk_SvgEllipse& ellipse, GxPoint end);
  void REllipticalArc(const tk_SvgEllipse& ellipse, GxPoint by);

  void AddRect(const GxRect& rect);
  void AddRoundRect(const GxRect& rect, double rx, double ry);
  void AddCircle(GxPoint center, double radius);
  void AddEllipse(GxPoint center, double rx, double ry);
  // The other path's points count as user points.
  void AppendPath(const tk_Path& other);
  void AppendPath(const Pth& other);

  // Ends every subpath with a close, even one that has one.
  void CloseSubpaths();
  // Replaces each curve by at most 500 lines, or by its control polygon when it is flat enough.
  void Flatten(double flatness);
  // Reverses the order of the subpaths and the direction of each.
  void Reverse();

 private:
  enum class Smooth : uint8_t { kNone, kCubic, kQuadratic };

  const tk_PathNode& Tail() const;
  GxPoint Beyond(GxPoint vector) const { return Tail().point + matrix_.DTransform(vector); }
  GxPoint MirroredControl(Smooth degree) const;

  // These take device points.
  void AddNode(GxPoint point, PthKind kind);
  void BeginWith(GxPoint point, PthKind kind);
  // A node after the first, without the checks that AddNode makes.
  void PushNode(GxPoint point, PthKind kind);
  void AddCubic(GxPoint control1, GxPoint control2, GxPoint end);
  void AddQuadratic(GxPoint control, GxPoint end);

  void AddArc(const BezierArc& arc);
  std::vector<tk_PathNode> TakeNodes();

  std::vector<tk_PathNode> nodes_;
  GxRect bbox_;
  GxMatrix matrix_;
  GxPoint subpath_start_;
  GxPoint last_control_;
  Smooth smooth_ = Smooth::kNone;
  bool has_curves_ = false;
  FillRule rule_ = FillRule::kNonZero;
};

// The path as the graphics layer holds one, mapped back to user space. Raises UndefinedResult when
// its matrix is singular.
Ref<Pth> tk_PathToUser(const tk_Path& path);

// The stroke of a path without curves, to be filled by the nonzero rule. Pen and dashes are in user
// space, so the pen takes the shape that the path's matrix gives it.
Ref<tk_Path> tk_StrokeOutline(const tk_Path& path, const StrokeStyle& style,
                              std::span<const double> dashes, double dash_phase);

}  // namespace veltrip
