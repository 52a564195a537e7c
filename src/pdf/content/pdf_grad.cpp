/*
 * Paints the pieces of a shading as filled paths on the drawing interface. Begin saves the
 * graphics state and sets the colour space that the later fills rely on, and End undoes this, so
 * each fill belongs between the two. The fills set a colour, build a path and choose a fill rule
 * that leaves the right area painted. Circles and arcs are built from Bézier curves of at most a
 * quarter turn.
 */
#include "pdf/content/pdf_grad.h"

#include <cmath>
#include <numbers>

#include "pdf/content/pdf_shade.h"
#include "runtime/scope.h"

namespace veltrip {
namespace {

constexpr double kPointsPerInch = 72;
constexpr double kFullTurn = 2 * std::numbers::pi;
constexpr double kQuarterTurn = kFullTurn / 4;

// How far a control point lies from its end toward the point where the two tangents meet.
constexpr double kControlShare = 0.55f;

GxPoint Direction(double angle) { return {std::cos(angle), std::sin(angle)}; }

double AngleOf(GxPoint vector) { return std::atan2(vector.y, vector.x); }

}  // namespace

PDi& PdfGrad::Target() const { return *spec_.GetPDi(); }

void PdfGrad::Begin(const GxRect& area) {
  ShaderEx::Begin(area);
  PDi& pdi = Target();
  // The flag is true only if a group was really begun, so that End closes no group that was
  // refused.
  in_group_ = pdi.PaintsTransparently() && pdi.BeginGroup(area, nullptr, kGroupIsolated);
  pdi.Save();
  // Covers an error in the calls below: the saved state and the group are then undone at once. On
  // success the guard is cancelled, and both stay open until End.
  ScopeExit after_error([&] { End(); });
  if (in_group_) {
    pdi.SetOverprint({.mode = 0});
    pdi.ResetTransparency();
    pdi.ClearSoftMask();
  }
  pdi.SetColorSpace({}, spec_.GetColorSpace().Clone(), PaintTarget::kFill);
  after_error.Cancel();
}

void PdfGrad::End() {
  // Reverses the order of Begin, where the group was opened before the state was saved.
  Target().Restore();
  if (in_group_) Target().EndGroup();
}

// With no progress object, work is never limited.
bool PdfGrad::Count(uint64_t steps) {
  DvProgress* progress = spec_.GetProgress();
  if (!progress) return true;
  return progress->StepWork(steps);
}

int PdfGrad::StepsFor(ShadingType type, GxPoint from, GxPoint to) {
  const double pixels = PsDvTk_TransformedLength(Target().GetMatrix(), to - from);
  const double pixels_per_point = PsDvTk_TransformedLength(Target().GetBaseMatrix(), {1, 0});
  // Dividing by the scale of the base matrix turns pixels into points, then inches: 288 pixels at
  // 2 pixels per point are 144 points, or 2 inches.
  return Steps(type, pixels / pixels_per_point / kPointsPerInch);
}

double PdfGrad::PixelsFor(GxPoint from, GxPoint to) {
  return PsDvTk_TransformedLength(Target().GetMatrix(), to - from);
}

void PdfGrad::ClipRect(const GxRect& rect) { Target().ClipToRect(rect, FillRule::kEvenOdd); }

void PdfGrad::FillPolygon(std::span<const GxPoint> points, std::span<const double> color,
                          bool curved) {
  if (points.empty()) return;
  PDi& pdi = Target();
  pdi.SetColor(color, PaintTarget::kFill);
  pdi.MoveTo(points.front());
  points = points.subspan(1);
  // Each curve takes three points and starts where the last one ended; leftover points become
  // lines. Five curved points give a start, one curve and one line.
  for (; curved && points.size() >= 3; points = points.subspan(3)) {
    pdi.CurveTo(points.first(3), CurveKind::kFull);
  }
  for (const GxPoint point : points) pdi.LineTo(point);
  pdi.ClosePath();
  pdi.Fill(FillRule::kNonZero);
}

void PdfGrad::FillRing(const ShadeCircle* anticlockwise, const ShadeCircle* clockwise,
                       std::span<const double> color) {
  Target().SetColor(color, PaintTarget::kFill);
  if (anticlockwise) AddCircle(*anticlockwise, false);
  if (clockwise) AddCircle(*clockwise, true);
  // Under the nonzero rule the opposite directions cancel where both circles overlap (1 - 1 = 0),
  // so only the area between nested circles is painted. A single circle is filled whole.
  Target().Fill(FillRule::kNonZero);
}

void PdfGrad::FillArcPolygon(const ShadeCircle& circle, std::span<const GxPoint> points,
                             bool clockwise, std::span<const double> color) {
  if (points.empty()) return;
  // The arc runs from the last point to the first, and the lines then lead back through the points
  // to close the shape.
  const double start = AngleOf(points.back() - circle.center);
  double sweep = AngleOf(points.front() - circle.center) - start;
  // Angles from atan2 jump at half a turn, so the difference may have the wrong sign. From 135 to
  // -135 degrees it is -270; anticlockwise, adding 360 gives the sweep of 90.
  if (clockwise && sweep > 0) sweep -= kFullTurn;
  if (!clockwise && sweep < 0) sweep += kFullTurn;
  Target().SetColor(color, PaintTarget::kFill);
  AddArc(circle, start, sweep);
  for (const GxPoint point : points) Target().LineTo(point);
  Target().Fill(FillRule::kNonZero);
}

void PdfGrad::FillCirclePolygon(const ShadeCircle& circle, std::span<const GxPoint> polygon,
                                std::span<const double> color) {
  Target().SetColor(color, PaintTarget::kFill);
  AddCircle(circle, false);
  Target().MoveTo(polygon.front());
  for (const GxPoint point : polygon.subspan(1)) Target().LineTo(point);
  Target().ClosePath();
  // The even-odd rule leaves a polygon inside the circle unpainted, whichever way its points run.
  Target().Fill(FillRule::kEvenOdd);
}

void PdfGrad::AddCircle(const ShadeCircle& circle, bool clockwise) {
  if (circle.radius != 0) return AddArc(circle, 0, clockwise ? -kFullTurn : kFullTurn);
  Target().MoveTo(circle.center);
  Target().LineTo(circle.center);
}

// Whole quarters first, then the rest. Angles are in radians; a negative sweep runs clockwise.
void PdfGrad::AddArc(const ShadeCircle& circle, double start, double sweep) {
  const auto point_at = [&](double angle, double distance) {
    return circle.center + Direction(angle) * distance;
  };
  GxPoint from = point_at(start, circle.radius);
  Target().MoveTo(from);
  do {
    // Clamping keeps the sign, so 225 degrees become 90, 90 and 45. A half turn in one step would
    // fail, as its end tangents are parallel and never meet.
    const double step = std::clamp(sweep, -kQuarterTurn, kQuarterTurn);
    // The point where the tangents at both ends meet. For radius 1 and a quarter from angle 0 it
    // is (1, 1), which puts the first control point at (1, 0.55).
    const GxPoint corner = point_at(start + step / 2, circle.radius / std::cos(step / 2));
    const GxPoint to = point_at(start + step, circle.radius);
    const GxPoint curve[] = {Lerp(from, corner, kControlShare), Lerp(to, corner, kControlShare),
                             to};
    Target().CurveTo(curve, CurveKind::kFull);
    from = to;
    start += step;
    sweep -= step;
  } while (std::fabs(sweep) > kGxEpsilon);
}

}  // namespace veltrip
