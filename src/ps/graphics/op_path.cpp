// The operators that build, read and clip to the current path.
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/arc.h"
#include "ps/core/number_syntax.h"
#include "ps/graphics/operators.h"
#include "ps/graphics/paint.h"
#include "ps/graphics/ps_matrix.h"
#include "ps/graphics/rectangles.h"

namespace veltrip {
namespace {

constexpr double kFullTurn = 360;
constexpr double kRadiansPerDegree = 2 * std::numbers::pi / kFullTurn;

// The points on top of the stack, beneath `skip` other operands.
template <size_t kCount>
std::array<GxPoint, kCount> GetPoints(PsiContext& ctx, size_t skip = 0) {
  const PsObject* number = ctx.operands.Top(2 * kCount + skip).data();
  std::array<GxPoint, kCount> points;
  for (GxPoint& point : points) {
    point = {number[0].AsNumber(), number[1].AsNumber()};
    number += 2;
  }
  return points;
}

void PushPoint(PsiContext& ctx, GxPoint point) {
  ctx.operands.PushAll(std::array{PSMATRIX_Real(point.x), PSMATRIX_Real(point.y)});
}

// The current path, ready for a line or a curve. After a close, that starts a new subpath.
Pth& PathToExtend(PsiContext& ctx, GxBlock& block) {
  const GxPoint current = block.path.CurrentPoint();
  Pth& path = block.path.Edit();
  if (path.Count() >= kMaxDrawnPathPoints) ERR_Raise(PSE::limitcheck);
  ctx.vm.RequireRoom(0);  // the current path counts against the job's memory
  if (path.Kinds().back() == PthKind::kClose) path.MoveTo(current);
  return path;
}

enum class Placement { kAbsolute, kRelative };

// Takes operands to device space.
template <Placement kPlacement>
GxMatrix OperandMatrix(const GxBlock& block) {
  if (kPlacement == Placement::kAbsolute) return block.ctm;
  return block.ctm.WithOrigin(block.path.CurrentPoint());
}

template <Placement kPlacement>
void MoveTo(PsiContext& ctx) {
  GxBlock& block = PSGX_Block(ctx);
  const GxPoint operand = GetPoints<1>(ctx)[0];
  const GxPoint point = OperandMatrix<kPlacement>(block).Transform(operand);
  block.path.Edit().MoveTo(point);
  ctx.operands.Pop(2);
}

template <Placement kPlacement>
void LineTo(PsiContext& ctx) {
  GxBlock& block = PSGX_Block(ctx);
  const GxPoint operand = GetPoints<1>(ctx)[0];
  const GxPoint point = OperandMatrix<kPlacement>(block).Transform(operand);
  PathToExtend(ctx, block).LineTo(point);
  ctx.operands.Pop(2);
}

template <Placement kPlacement>
void CurveTo(PsiContext& ctx) {
  GxBlock& block = PSGX_Block(ctx);
  std::array<GxPoint, 3> points = GetPoints<3>(ctx);
  OperandMatrix<kPlacement>(block).TransformPoints(points);
  PathToExtend(ctx, block).CurveTo(points[0], points[1], points[2]);
  ctx.operands.Pop(2 * points.size());
}

// Goes to the start of a circular arc in user space, with a line if there is a current point, and
// along it. The angles are in radians.
void AppendArc(PsiContext& ctx, GxBlock& block, GxPoint centre, double radius, double start,
               double sweep) {
  const GxMatrix circle = GxMatrix::Scaling(radius, radius).WithOrigin(centre);
  const BezierArc arc = GxMatrix_ArcToBeziers(circle, start, sweep);
  if (block.path->IsEmpty()) {
    block.path.Edit().MoveTo(block.ctm.Transform(arc.start));
  } else {
    PathToExtend(ctx, block).LineTo(block.ctm.Transform(arc.start));
  }
  for (Bezier segment : arc.segments) {
    block.ctm.TransformPoints(segment);
    block.path.Edit().CurveTo(segment[1], segment[2], segment[3]);
  }
}

// How far an arc turns in its own direction, given the difference of its angles that way.
double SweepOf(double difference) {
  const double part_turn = std::fmod(difference, kFullTurn);
  if (difference < 0) return part_turn < 0 ? part_turn + kFullTurn : 0;
  return difference > 2 * kFullTurn ? part_turn + kFullTurn : difference;
}

// `kDirection` is 1 for anticlockwise and -1 for clockwise.
template <int kDirection>
void Arc(PsiContext& ctx) {
  std::array<float, 5> operands{};
  ctx.operands.GetNumbers(operands);
  const auto [x, y, radius, from, to] = operands;
  const double sweep = kDirection * SweepOf(kDirection * (double{to} - from));
  AppendArc(ctx, PSGX_Block(ctx), {x, y}, std::fabs(radius),
            std::fmod(from, kFullTurn) * kRadiansPerDegree, sweep * kRadiansPerDegree);
  ctx.operands.Pop(operands.size());
}

// Rounds the corner of the operands "x1 y1 x2 y2 r", pops them and answers the tangent points.
std::array<GxPoint, 2> AppendTangentArc(PsiContext& ctx) {
  GxBlock& block = PSGX_Block(ctx);
  const double radius = ctx.operands[0].AsNumber();
  const auto [corner, end] = GetPoints<2>(ctx, 1);
  const GxPoint current = block.path.CurrentPoint();
  if (radius < 0) ERR_Raise(PSE::undefinedresult);
  const GxPoint in = corner - PSMATRIX_Invert(block.ctm).Transform(current);
  const GxPoint out = end - corner;
  const double cross = in.x * out.y - in.y * out.x;

  std::array<GxPoint, 2> tangents = {corner, corner};
  if (std::fabs(cross) <= kGxEpsilon * in.Length() * out.Length() || in.IsNear({})) {
    PathToExtend(ctx, block).LineTo(block.ctm.Transform(corner));
  } else {
    const double turn = std::atan2(cross, in.x * out.x + in.y * out.y);
    const double reach = radius * std::fabs(std::tan(turn / 2));
    tangents = {corner - in * (reach / in.Length()), corner + out * (reach / out.Length())};
    const GxPoint inward = GxPoint{-in.y, in.x} * (std::copysign(1, turn) / in.Length());
    AppendArc(ctx, block, tangents[0] + inward * radius, radius, std::atan2(-inward.y, -inward.x),
              turn);
  }
  ctx.operands.Pop(5);
  return tangents;
}

void ArcT(PsiContext& ctx) { AppendTangentArc(ctx); }

void ArcTo(PsiContext& ctx) {
  for (const GxPoint tangent : AppendTangentArc(ctx)) PushPoint(ctx, tangent);
}

void NewPath(PsiContext& ctx) { PSGX_Block(ctx).path.Clear(); }
void ClosePath(PsiContext& ctx) { PSGX_Block(ctx).path.Edit().ClosePath(); }
void FlattenPath(PsiContext& ctx) { PATH_Flatten(ctx, PSGX_Block(ctx).path.Edit()); }
void ReversePath(PsiContext& ctx) { PSGX_Block(ctx).path.Edit().ReverseSubpaths(); }

void CurrentPoint(PsiContext& ctx) {
  const GxBlock& block = PSGX_Block(ctx);
  const GxPoint point = block.path.CurrentPoint();
  PushPoint(ctx, PSMATRIX_Invert(block.ctm).Transform(point));
}

void PathBBox(PsiContext& ctx) {
  const GxBlock& block = PSGX_Block(ctx);
  const GxRect box = PATH_UserBBox(*block.path, block.ctm);
  PushPoint(ctx, {box.x0, box.y0});
  PushPoint(ctx, {box.x1, box.y1});
}

void SetBBox(PsiContext& ctx) {
  // A point on the box's edge must not fall outside it by rounding.
  constexpr double kSlack = 1e-9;
  GxBlock& block = PSGX_Block(ctx);
  const auto [lower, upper] = GetPoints<2>(ctx);
  if (lower.x > upper.x || lower.y > upper.y) ERR_Raise(PSE::rangecheck);
  const GxRect box = block.ctm.TransformBBox({lower.x, lower.y, upper.x, upper.y});
  block.path.Edit().ExtendBBox(box.Inflated(kSlack));
  ctx.operands.Pop(4);
}

// The frame of `pathforall` holds a procedure for each PthKind, the next index, and the path.
constexpr size_t kIndexEntry = 4;

void ResumePathForAll(PsiContext& ctx) {
  const std::span<PsObject> frame = ctx.exec.Frame();
  const Pth& path = static_cast<const Pth&>(ctx.exec.FrameNativeState());
  const auto index = static_cast<size_t>(frame[kIndexEntry].AsInt());
  if (index >= path.Count()) return ctx.exec.PopFrame();

  const PthKind kind = path.Kinds()[index];
  const size_t count = kind == PthKind::kCurve ? 3 : 1;
  frame[kIndexEntry] = PsObject::Integer(static_cast<int32_t>(index + count));
  if (kind != PthKind::kClose) {
    const GxMatrix to_user = PSMATRIX_Invert(PSGX_Block(ctx).ctm);
    for (const GxPoint point : path.Points().subspan(index, count)) {
      PushPoint(ctx, to_user.Transform(point));
    }
  }
  ctx.exec.Push(frame[static_cast<size_t>(kind)]);
}

constexpr PsContinuation kPathForAll("IN_pathforall", ResumePathForAll, kIndexEntry + 2);

void PathForAll(PsiContext& ctx) {
  const std::span<PsObject> bodies = ctx.operands.Top(kIndexEntry);
  for (const PsObject& body : bodies) body.AsProcedure();
  ctx.exec.PushFrame(kPathForAll,
                     {bodies[0], bodies[1], bodies[2], bodies[3], PsObject::Integer(0)},
                     PSGX_Block(ctx).path.Share());
  ctx.operands.Pop(bodies.size());
}

struct UserPathStep {
  PsOpProc run;  // null for `ucache`
  size_t operand_count;
};

// By opcode.
constexpr UserPathStep kUserPathSteps[] = {
    {SetBBox, 4},
    {MoveTo<Placement::kAbsolute>, 2},
    {MoveTo<Placement::kRelative>, 2},
    {LineTo<Placement::kAbsolute>, 2},
    {LineTo<Placement::kRelative>, 2},
    {CurveTo<Placement::kAbsolute>, 6},
    {CurveTo<Placement::kRelative>, 6},
    {Arc<1>, 5},
    {Arc<-1>, 5},
    {ArcT, 5},
    {ClosePath, 0},
    {nullptr, 0},
};

void UAppendEncoded(PsiContext& ctx) {
  // An opcode above this repeats the next one as many times as it is above.
  constexpr int kRepeatBase = 32;
  const std::span<const PsObject> parts = ctx.operands[0].AsArray();
  if (parts.size() != 2) ERR_Raise(PSE::typecheck);
  const std::vector<float> numbers = PSCAN_NumberList(parts[0]);
  std::span<const float> unread = numbers;
  int repeats = 1;
  for (const uint8_t opcode : parts[1].AsString()) {
    if (opcode > kRepeatBase) {
      repeats = opcode - kRepeatBase;
      continue;
    }
    if (opcode >= std::size(kUserPathSteps)) ERR_Raise(PSE::typecheck);
    const UserPathStep& step = kUserPathSteps[opcode];
    for (int left = std::exchange(repeats, 1); left > 0 && step.run; --left) {
      if (unread.size() < step.operand_count) ERR_Raise(PSE::typecheck);
      for (const float number : unread.first(step.operand_count)) ctx.operands.PushReal(number);
      unread = unread.subspan(step.operand_count);
      step.run(ctx);
    }
  }
  ctx.operands.Pop();
}

// Whether the current path overlaps that of the state beneath.
void IntersectingPaths(PsiContext& ctx) {
  const GxBlock* beneath = PSGX(ctx).Beneath();
  if (!beneath) ERR_Raise(PSE::unregistered);
  const auto inside = [](const GxBlock& block) {
    return Rgn::FromPolygon(block.path->ExportIntPoints(), FillRule::kNonZero);
  };
  const Rgn common = inside(*beneath).Intersect(inside(PSGX_Block(ctx)));
  ctx.operands.PushBool(common.GetKind() != RgnKind::kEmpty);
}

// The open subpaths of the current path are closed where it stands, so that a later stroke of the
// same path draws the side that the clip gained.
template <FillRule kRule>
void Clip(PsiContext& ctx) {
  GxBlock& block = PSGX_Block(ctx);
  if (PATH_HasOpenSubpath(*block.path)) block.path.Edit().CloseSubpathsWithLines();
  PSCLIP_Clip(ctx, block.path.Share(), kRule);
}

void RectClip(PsiContext& ctx) {
  const PsRectangles rectangles = OPPATH_Rectangles(ctx);
  PSCLIP_Clip(ctx, rectangles.path, FillRule::kNonZero);
  NewPath(ctx);
  ctx.operands.Pop(rectangles.operand_count);
}

void ClipPathOperator(PsiContext& ctx) {
  GxBlock& block = PSGX_Block(ctx);
  const Ref<Pth> outline = block.clip.Outline(ctx.device.page_rect);
  block.path.Clear();
  if (outline) block.path.Edit().AppendPath(*outline);
}

constexpr PsOperator kOperators[] = {
    {"arc", Arc<1>},
    {"arcn", Arc<-1>},
    {"arct", ArcT},
    {"arcto", ArcTo},
    {"clip", Clip<FillRule::kNonZero>},
    {"clippath", ClipPathOperator},
    {"closepath", ClosePath},
    {"currentpoint", CurrentPoint},
    {"curveto", CurveTo<Placement::kAbsolute>},
    {"eoclip", Clip<FillRule::kEvenOdd>},
    {"flattenpath", FlattenPath},
    {"initclip", PSCLIP_InitClip},
    {"intersectingpaths", IntersectingPaths},
    {"lineto", LineTo<Placement::kAbsolute>},
    {"moveto", MoveTo<Placement::kAbsolute>},
    {"newpath", NewPath},
    {"pathbbox", PathBBox},
    {"pathforall", PathForAll},
    kPathForAll.op,
    {"rcurveto", CurveTo<Placement::kRelative>},
    {"rectclip", RectClip},
    {"reversepath", ReversePath},
    {"rlineto", LineTo<Placement::kRelative>},
    {"rmoveto", MoveTo<Placement::kRelative>},
    {"setbbox", SetBBox},
    {"strokepath", PSSTROKE_StrokePath},
    {"uappendencoded", UAppendEncoded},
};

}  // namespace

PsOperatorTable OPPATH_Operators() { return kOperators; }

}  // namespace veltrip
