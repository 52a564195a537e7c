/*
 * Checks Rgn against a plain bitmap of 40 by 40 pixels. Polygons drawn from a seeded generator are
 * turned into regions, read back pixel by pixel and compared with a separate winding count, or
 * with what the region's own operations return. Operations that must be exact are compared for
 * equality, while outlines and clipped lines are only held within two pixels of the region. Two
 * closing tests use fixed shapes for the rims of rectangles and for oversized or broken paths.
 */
#include "geometry/rgn.h"

#include <gtest/gtest.h>

#include <bitset>
#include <random>

#include "support/test_support.h"

namespace veltrip {
namespace {

constexpr int kSize = 40;
using Grid = std::bitset<size_t{kSize} * kSize>;

// Bit i stands for the pixel (i % 40, i / 40), so bit 85 is x 5, y 2.
template <typename Predicate>
Grid GridOf(Predicate holds) {
  Grid grid;
  for (int i = 0; i < kSize * kSize; ++i) grid[i] = holds(GxIPt{i % kSize, i / kSize});
  return grid;
}

// A rectangle's ContainsPoint refuses points on its left edge, as the Rectangles test shows, so
// there the pixel's whole box is tested instead.
Grid PixelsOf(const Rgn& region) {
  return GridOf([&](GxIPt p) {
    if (region.GetKind() != RgnKind::kRect) return region.ContainsPoint(p);
    return region.GetBounds().Contains({p.x, p.y, p.x + 1, p.y + 1});
  });
}

// By the winding number just beside the pixel's centre, since a centre on an edge counts as inside.
bool IsInside(const IntPath& path, FillRule rule, GxIPt pixel) {
  return std::ranges::any_of(std::array{0.4999, 0.5001}, [&](double offset) {
    const GxPoint probe = {pixel.x + offset, pixel.y + 0.5};
    int winding = 0;
    for (size_t i = 1; i < path.size(); ++i) {
      const GxPoint a = path.points[i - 1].ToPoint();
      const GxPoint b = path.points[i].ToPoint();
      // Besides edges that miss the probe's row, this skips level ones, so the division below is
      // never by zero. Vertices are whole numbers and the row is at .5, so no vertex lies on it.
      if (path.kinds[i] == PthKind::kMove || (a.y < probe.y) == (b.y < probe.y)) continue;
      // An edge from (0, 0) to (4, 4) meets row 0.5 at x 0.5: left of the probe at 0.5001, but not
      // of that at 0.4999.
      if (Lerp(a, b, (probe.y - a.y) / (b.y - a.y)).x < probe.x) winding += a.y < b.y ? 1 : -1;
    }
    return rule == FillRule::kEvenOdd ? winding % 2 != 0 : winding != 0;
  });
}

// GoogleTest builds a new fixture for each test, so each starts from seed 1 and sees the same
// shapes on every run.
class RandomRegionTest : public testing::Test {
 protected:
  GxIPt Point() {
    return {static_cast<int>(random_() % kSize), static_cast<int>(random_() % kSize)};
  }

  IntPath Shape() {
    IntPath path;
    for (size_t polygons = 1 + random_() % 2; polygons > 0; --polygons) {
      const GxIPt start = Point();
      path.Append(PthKind::kMove, start);
      for (size_t sides = 2 + random_() % 5; sides > 0; --sides)
        path.Append(PthKind::kLine, Point());
      // The close repeats the start point because IsInside takes its edges from neighbouring
      // points and would otherwise miss the last side.
      path.Append(PthKind::kClose, start);
    }
    return path;
  }

  std::mt19937 random_{1};
};

TEST_F(RandomRegionTest, BuildingAndIntersectingAgreeWithAGrid) {
  for (int round = 0; round < 200; ++round) {
    const FillRule rule = round % 2 ? FillRule::kEvenOdd : FillRule::kNonZero;
    const IntPath shape = Shape();
    const Rgn region = Rgn::FromPolygon(shape, rule);
    // Where two edges cross exactly on a centre, the pixel may be taken though both sides are out.
    const Grid expected = GridOf([&](GxIPt p) { return IsInside(shape, rule, p); });
    // The region may hold more than the grid, but must not lack a pixel of it.
    ASSERT_EQ(PixelsOf(region) & expected, expected);
    ASSERT_LE((PixelsOf(region) & ~expected).count(), 20U);

    const GxIPt corners[] = {Point(), Point()};
    for (const Rgn& other :
         {Rgn::FromPolygon(Shape(), rule), Rgn::FromRect(GxIRect::BBox(corners))}) {
      ASSERT_EQ(PixelsOf(region.Intersect(other)), PixelsOf(region) & PixelsOf(other));
      ASSERT_EQ(PixelsOf(other.Intersect(region)), PixelsOf(region) & PixelsOf(other));
    }
  }
}

TEST_F(RandomRegionTest, RectangleTestsAreNeverWrong) {
  for (int round = 0; round < 1000; ++round) {
    const Rgn region = Rgn::FromPolygon(Shape(), FillRule::kNonZero);
    const GxIPt at = Point();
    // At (38, 39) the square is cut to 2 by 1 pixels, as the grid has no bits beyond 39.
    const GxIRect rect = GxIRect{at.x, at.y, at.x + 3, at.y + 3}.Intersect({0, 0, kSize, kSize});
    const Grid covered = GridOf([&](GxIPt p) {
      return rect.Contains({p.x, p.y, p.x + 1, p.y + 1});
    });
    const Visibility answer = region.TestRect(rect);
    // This answer claims nothing; the other two must hold for the whole rectangle.
    if (answer == Visibility::kPartly) continue;
    ASSERT_EQ(PixelsOf(region) & covered, answer == Visibility::kInside ? covered : Grid());
  }
}

TEST_F(RandomRegionTest, OutlinesAndClippedLinesStayWithTheRegion) {
  for (int round = 0; round < 200; ++round) {
    const Rgn region = Rgn::FromPolygon(Shape(), FillRule::kEvenOdd);
    if (region.GetKind() != RgnKind::kSpans) continue;
    // Counts the pixels of the region in the 5 by 5 window around p; i = 7 is the offset (0, -1).
    const auto neighbours_inside = [&](GxIPt p) {
      int count = 0;
      for (int i = 0; i < 25; ++i)
        count += region.ContainsPoint({p.x + i % 5 - 2, p.y + i / 5 - 2});
      return count;
    };
    const Grid core = GridOf([&](GxIPt p) { return neighbours_inside(p) == 25; });
    const Grid halo = GridOf([&](GxIPt p) { return neighbours_inside(p) > 0; });
    for (const FillRule rule : {FillRule::kEvenOdd, FillRule::kNonZero}) {
      const Grid refilled = PixelsOf(Rgn::FromPolygon(region.ToPolygons(), rule));
      // An outline may shift the border by up to two pixels: the core must survive and nothing may
      // appear outside the halo.
      ASSERT_EQ(refilled & core, core) << round;
      ASSERT_EQ(refilled | halo, halo) << round;
    }
    for (const GxIPt p : region.ClipPolyline(Shape()).points) ASSERT_GT(neighbours_inside(p), 0);
  }
}

TEST_F(RandomRegionTest, SquaresGiveBackExactlyTheRegion) {
  for (int round = 0; round < 200; ++round) {
    const Rgn region = Rgn::FromPolygon(Shape(), FillRule::kEvenOdd);
    for (const FillRule rule : {FillRule::kEvenOdd, FillRule::kNonZero}) {
      // Under the even-odd rule a pixel covered by two squares would drop out, so agreement under
      // both rules also rules out such overlaps.
      ASSERT_EQ(PixelsOf(Rgn::FromPolygon(region.ToSquares(), rule)), PixelsOf(region)) << round;
    }
  }
}

TEST(RgnTest, Rectangles) {
  // The corners are given in reverse and must come out in order.
  const Rgn square = Rgn::FromRect({10, 10, 0, 0});
  EXPECT_EQ(Rgn::FromPolygon(square.ToPolygons(), FillRule::kNonZero).GetBounds(),
            (GxIRect{0, 0, 10, 10}));
  EXPECT_EQ(square.TestRect({10, 0, 20, 10}), Visibility::kPartly);
  EXPECT_FALSE(square.ContainsPoint({0, 5}));
  const IntPath line = {{{-5, 5}, {15, 5}}, {PthKind::kMove, PthKind::kLine}};
  EXPECT_EQ(square.ClipPolyline(line).points, (std::vector<GxIPt>{{0, 5}, {10, 5}}));
}

TEST(RgnTest, HugeAndBrokenShapesAreBounded) {
  constexpr int kFar = kMaxPixelCoordinate;
  IntPath path = {{{-kFar, -kFar}, {kFar, -kFar}, {0, kFar}},
                  {PthKind::kMove, PthKind::kLine, PthKind::kLine}};
  EXPECT_TRUE(Rgn::FromPolygon(path, FillRule::kNonZero).ContainsPoint({100, 100}));
  // Each line spans the full height and so adds a crossing to the rows, until the work is refused.
  // The triangle alone was accepted.
  for (int i = 0; i < 100; ++i) path.Append(PthKind::kLine, {i, i % 2 ? kFar : -kFar});
  EXPECT_EQ(RaisedBy([&] { Rgn::FromPolygon(path, FillRule::kNonZero); }), "LimitCheck");
  const IntPath diagonal = {{{0, 0}, {10, 10}}, {PthKind::kMove, PthKind::kLine}};
  EXPECT_EQ(Rgn::FromPolygon(diagonal, FillRule::kNonZero).GetKind(), RgnKind::kEmpty);
  const IntPath cut_curve = {{{0, 0}, {1, 1}}, {PthKind::kMove, PthKind::kCurve}};
  EXPECT_EQ(RaisedBy([&] { Rgn::FromPolygon(cut_curve, FillRule::kNonZero); }), "RangeCheck");
}

}  // namespace
}  // namespace veltrip
