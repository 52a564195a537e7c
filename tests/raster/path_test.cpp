// The renderer's path and graphics state.

#include <gtest/gtest.h>

#include <sstream>

#include "geometry/pth.h"
#include "raster/canvas/tk_gs.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

// Such as "M0,0 L1,0 Z0,0".
std::string Text(const tk_Path& path) {
  // Rounds to hundredths. Adding 0.0 turns a negative zero into a plain one, which would otherwise
  // print as "-0".
  const auto tidy = [](double value) { return std::round(value * 100) / 100 + 0.0; };
  std::ostringstream text;
  // The letters are indexed by the node's kind, so they must stand in the order of that
  // enumeration.
  for (const tk_PathNode& node : path.Nodes())
    text << ' ' << "MLCZ"[static_cast<int>(node.kind)] << tidy(node.point.x) << ','
         << tidy(node.point.y);
  // Drops the leading space. The path must have at least one node, as substr throws when it starts
  // past the end of an empty string.
  return text.str().substr(1);
}

std::string MessageOf(FunctionRef<void()> work) {
  // Gives an empty string when nothing is raised, so a missing error fails the comparison with its
  // message.
  const auto error = rt_seh_filter(work);
  return error ? error->message : "";
}

TEST(RendererPath, BuildsEachKindOfSegment) {
  const struct {
    void (*build)(tk_Path&);
    const char* added;
  } kCases[] = {
      {[](tk_Path& p) {
         // Points are given in user space and stored transformed, here doubled: the offset (1, 2)
         // is stored as (2, 4).
         p.RLineTo({1, 2}), p.HLineTo(5), p.RVLineTo(-2);
       },
       "L2,4 L10,4 L10,0"},
      {[](tk_Path& p) {
         // Closing a subpath that is already closed adds nothing.
         p.LineTo({1, 0}), p.ClosePath(), p.ClosePath();
       },
       "L2,0 Z0,0"},
      {[](tk_Path& p) {
         // The smooth curve mirrors the last control point (1, 1) in the current point (2, 0),
         // which gives (3, -1), stored as (6, -2).
         p.RCurveTo({0, 1}, {1, 1}, {2, 0}), p.RSmoothCurveTo({2, 0}, {2, 1});
       },
       "C0,2 C2,2 C4,0 C6,-2 C8,0 C8,2"},
      {[](tk_Path& p) {
         // A quadratic becomes a cubic whose controls lie two thirds of the way to the quadratic
         // one: (3, 3) gives (2, 2) and (4, 2), stored doubled.
         p.QuadTo({3, 3}, {6, 0}), p.SmoothQuadTo({12, 0});
       },
       "C4,4 C8,4 C12,0 C16,-4 C20,-4 C24,0"},
      {[](tk_Path& p) {
         // A smooth cubic after a quadratic has no cubic control to mirror, so its first control
         // is the current point.
         p.QuadTo({3, 3}, {6, 0}), p.SmoothCurveTo({7, 0}, {8, 0});
       },
       "C4,4 C8,4 C12,0 C12,0 C14,0 C16,0"},
      {[](tk_Path& p) {
         p.ArcTo({10, 0}, {10, 10}, 5);
       },
       "L10,0 C15.52,0 C20,4.48 C20,10"},
      {[](tk_Path& p) {
         // All three points lie on one line, so there is no corner to round and only the line to
         // the corner remains.
         p.ArcTo({10, 0}, {20, 0}, 5);
       },
       "L20,0"},
      {[](tk_Path& p) {
         p.EllipticalArc({5, 5, 0, false, true}, {5, 5});
       },
       "C5.52,0 C10,4.48 C10,10"},
      {[](tk_Path& p) {
         p.EllipticalArc({5, 5, 0, false, false}, {5, 5});
       },
       "C0,5.52 C4.48,10 C10,10"},
      {[](tk_Path& p) {
         // A radius of zero turns the arc into a straight line.
         p.EllipticalArc({0, 5}, {5, 5});
       },
       "L10,10"},
      {[](tk_Path& p) {
         // With so wide a tolerance the curve is not divided, and lines through its control points
         // take its place.
         p.CurveTo({0, 1}, {1, 1}, {1, 0}), p.Flatten(100);
       },
       "L0,2 L2,2 L2,0"},
      {[](tk_Path& p) {
         // Reversal keeps the starting point and the closing, and turns round the points between.
         p.LineTo({1, 0}), p.LineTo({1, 1}), p.ClosePath(), p.Reverse();
       },
       "L2,2 L2,0 Z0,0"},
      {[](tk_Path& p) {
         p.LineTo({1, 0}), p.MoveTo({2, 2}), p.CloseSubpaths();
       },
       "L2,0 Z0,0 M4,4 Z4,4"},

      {[](tk_Path& p) {
         p.RQuadTo({3, 3}, {6, 0}), p.RSmoothQuadTo({6, 0});
       },
       "C4,4 C8,4 C12,0 C16,-4 C20,-4 C24,0"},
      {[](tk_Path& p) {
         // Each step counts from the point before it, control points included. In RCurveTo, by
         // contrast, all three count from the start of the curve.
         const GxPoint steps[] = {{1, 0}, {0, 1}, {0, 1}, {1, 1}};
         p.RAddPolyLine(std::span(steps).first(2)), p.RAddPolyCurve(std::span(steps).first(3));
       },
       "L2,0 L2,2 C4,2 C4,4 C4,6"},
      {[](tk_Path& p) {
         // The fourth point does not make up a full curve and is left out, and the smooth curve
         // that follows mirrors the control of the last full one.
         const GxPoint points[] = {{0, 1}, {1, 1}, {1, 0}, {9, 9}};
         p.AddPolyCurve(points), p.SmoothCurveTo({2, 1}, {2, 0});
       },
       "C0,2 C2,2 C2,0 C2,-2 C4,2 C4,0"},
      {[](tk_Path& p) {
         p.LineTo({5, 0}), p.REllipticalArc({5, 5, 0, false, true}, {5, 5});
       },
       "L10,0 C15.52,0 C20,4.48 C20,10"},
      {[](tk_Path& p) {
         EXPECT_TRUE(p.ArcBetweenPoints(GxMatrix::Scaling(5, 5), {1, 0}, {0, 1}, true));
         // A matrix that cannot be inverted has no ellipse to follow, so the call reports false
         // and adds no nodes.
         EXPECT_FALSE(p.ArcBetweenPoints(GxMatrix::Scaling(0, 5), {1, 0}, {0, 1}, true));
       },
       "L10,0 C10,5.52 C5.52,10 C0,10"},
      {[](tk_Path& p) {
         const Ref<tk_Path> other = tk_Path::New();
         other->MoveTo({1, 1}), other->LineTo({2, 1});
         // The path's matrix applies to the appended points too, and the arc is joined to the last
         // of them by a line.
         p.AppendPath(*other), p.Arc({0, 0}, 1, 0, 90);
       },
       "M2,2 L4,2 L2,0 C2,1.1 C1.1,2 C0,2"},
      {[](tk_Path& p) {
         const Ref<Pth> other = Pth::New();
         other->MoveTo({1, 1}), other->CurveTo({2, 1}, {2, 2}, {1, 2});
         other->MoveTo({3, 0}), other->LineTo({4, 0});
         // Closes only the last subpath, so the first stays open.
         p.AppendPath(*other), p.ClosePath();
       },
       "M2,2 C4,2 C4,4 C2,4 M6,0 L8,0 Z6,0"},
  };
  for (const auto& test : kCases) {
    const Ref<tk_Path> path = tk_Path::New();
    path->SetMatrix(GxMatrix::Scaling(2, 2));
    path->MoveTo({0, 0});
    test.build(*path);
    EXPECT_EQ(Text(*path), std::string("M0,0 ") + test.added);
  }
}

TEST(RendererPath, NeedsACurrentPointAndBoundsItsWork) {
  const Ref<tk_Path> path = tk_Path::New();
  EXPECT_EQ(RaisedBy([&] { path->LineTo({1, 1}); }), "nocurrentpoint");
  EXPECT_EQ(RaisedBy([&] { path->RMoveTo({1, 1}); }), "nocurrentpoint");
  path->AddCircle({0, 0}, 10);
  EXPECT_EQ(path->NodeCount(), 14u);
  path->Flatten(0);
  // No division meets a tolerance of 0, so a limit ends it: the four curves become 500 lines each,
  // plus the move and the close.
  EXPECT_EQ(path->NodeCount(), 2002u);
}

TEST(RendererPath, BoundsAnotherPathTakenWhole) {
  const Ref<Pth> other = Pth::New();
  // The control point at x = -2 sets the left edge of the box, so the bounds are those of the
  // control points and not of the curve itself.
  other->MoveTo({1, 5}), other->LineTo({3, -1}), other->CurveTo({-2, 0}, {0, 0}, {1, 1});
  const Ref<tk_Path> path = tk_Path::New();
  path->SetMatrix(GxMatrix::Scaling(2, 2));
  path->AppendPath(*other);
  EXPECT_EQ(path->GetBBox(), (GxRect{-4, -2, 6, 10}));
  EXPECT_TRUE(path->HasCurves());
  // Clears the nodes, the bounds and the record of curves but keeps the matrix, as the next box is
  // still doubled.
  path->Reset();
  const Ref<Pth> lines = Pth::New();
  lines->MoveTo({1, 1}), lines->LineTo({2, 2});
  path->AppendPath(*lines);
  EXPECT_EQ(path->GetBBox(), (GxRect{2, 2, 4, 4}));
  EXPECT_FALSE(path->HasCurves());
}

TEST(RendererPath, KnowsRectangles) {
  const Ref<tk_Path> path = tk_Path::New();
  // The corners are given in reverse order, and IsRectangle returns them sorted.
  path->AddRect({4, 3, 1, 2});
  EXPECT_EQ(path->IsRectangle(), (GxRect{1, 2, 4, 3}));
  path->Reset();
  path->SetMatrix(GxMatrix::Rotation(30));
  path->AddRect({4, 3, 1, 2});
  EXPECT_FALSE(path->IsRectangle());
}

TEST(RendererState, SavesWithOrWithoutThePath) {
  tk_GS gs;
  EXPECT_EQ(MessageOf([&] { gs.GRestore(); }), "tk_GState invalid restore");
  gs.GSave();
  gs.SetLineWidth(5);
  // Draft fill is not part of what a restore brings back: it stays on below, while the line width
  // returns to 1.
  gs.SetDraftFill(true);
  gs.GetPath().MoveTo({1, 1});
  gs.GRestore();
  EXPECT_TRUE(gs.GetPath().IsEmpty());
  EXPECT_EQ(gs.State().line.width, 1);
  EXPECT_TRUE(gs.State().draft_fill);

  gs.SaveState();
  gs.GetPath().MoveTo({1, 1});
  // The save above was made without a path, so GRestore refuses it and leaves it in place for
  // RestoreState to take.
  EXPECT_EQ(MessageOf([&] { gs.GRestore(); }), "tk_GState restore missing path");
  gs.RestoreState();
  EXPECT_FALSE(gs.GetPath().IsEmpty());

  for (size_t i = 0; i < tk_GS::kMaxSaves; ++i) gs.SaveState();
  EXPECT_EQ(MessageOf([&] { gs.SaveState(); }), "tk_GState save limit exceeded");
}

TEST(RendererState, NeverRestoresTheClipBelowASave) {
  tk_GS gs;
  EXPECT_FALSE(gs.GetClipBBox());
  gs.RectClip({0, 0, 10, 10});
  gs.SaveState();
  gs.RectClip({20, 20, 30, 30});
  // Two clips that do not meet give an empty box, which differs from having no clip, where there
  // is no box at all.
  EXPECT_TRUE(gs.GetClipBBox()->IsEmpty());
  gs.RestoreClip();
  // The second call finds no clip made since the save and so changes nothing.
  gs.RestoreClip();
  EXPECT_EQ(gs.GetClipBBox(), (GxRect{0, 0, 10, 10}));
  gs.InitClip();
  gs.RestoreState();
  EXPECT_EQ(gs.GetClipBBox(), (GxRect{0, 0, 10, 10}));
}

TEST(RendererState, HoldsAnyNumberOfClipsAcrossSaves) {
  tk_GS gs;
  // The right edge shrinks to 2000 - 999 = 1001, the edge that the boxes below keep.
  for (int i = 0; i < 1000; ++i) gs.RectClip({0, 0, 2000.0 - i, 100});
  for (size_t level = 0; level < tk_GS::kMaxSaves; ++level) {
    gs.SaveState();
    gs.RectClip({static_cast<double>(level), 0, 2000, 100});
  }
  // The left edge is the number of the last level, 30, so the limit is 31 saves.
  EXPECT_EQ(gs.GetClipBBox(), (GxRect{30, 0, 1001, 100}));
  // Lifts the clips of all levels for the present state only, and the restore brings back those of
  // the level below.
  gs.InitClip();
  EXPECT_FALSE(gs.GetClipBBox());
  gs.RestoreState();
  EXPECT_EQ(gs.GetClipBBox(), (GxRect{29, 0, 1001, 100}));
  for (size_t level = 1; level < tk_GS::kMaxSaves; ++level) gs.RestoreState();
  EXPECT_EQ(gs.GetClipBBox(), (GxRect{0, 0, 1001, 100}));
}

TEST(RendererState, ChecksAndTracksAttributes) {
  tk_GS gs;
  const std::vector<double> lengths(17, 1);
  gs.SetDash(std::span(lengths).first(15), 0);
  // An odd count of lengths is stored twice over, so 15 become 30.
  EXPECT_EQ(gs.State().dash.count, 30u);
  EXPECT_EQ(gs.CompareStates(tk_GS()), tk_change::kDash);
  EXPECT_EQ(gs.TakeChanges(), tk_change::kDash);
  gs.SetDash(std::span(lengths).first(15), 1e-5);
  // The call before took the dash change and cleared it, and a phase that differs by only 1e-5
  // does not count as a new one.
  EXPECT_EQ(gs.TakeChanges(), 0u);
  EXPECT_EQ(MessageOf([&] { gs.SetDash(lengths, 0); }), "Range Check: nDash");
  EXPECT_EQ(RaisedBy([&] { gs.SetFillColor(lengths); }), "RangeCheck");
  // A scale of zero would leave a matrix without an inverse, so it is refused.
  EXPECT_EQ(MessageOf([&] { gs.Scale(0, 0); }), "tk_GState matrix / scale is bogus");
}

}  // namespace
}  // namespace veltrip
