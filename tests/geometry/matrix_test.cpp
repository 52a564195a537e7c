/*
 * Checks matrix products, inverses and in-place changes, the saturating conversions to pixels, and
 * arcs turned into Bezier segments, mostly with values exact enough to compare directly.
 */
#include "geometry/matrix.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

#include "geometry/arc.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(GxMatrixTest, ProductAppliesFirstThenSecond) {
  for (const GxMatrix& first : {GxMatrix{2, 0, 0, 3, 5, 7}, GxMatrix{1, 2, 3, 4, 5, 6}}) {
    const GxMatrix second = {0, 1, -2, 0.5, 10, 20};
    EXPECT_EQ((first * second).Transform({3, -4}), second.Transform(first.Transform({3, -4})));
    EXPECT_TRUE((first * first.Inverse()).Equal({}));
  }
  // Multiplied out plainly, b would include 0 * infinity, which is NaN; a zero factor has to win.
  EXPECT_EQ((GxMatrix::Scaling(2, 3) * GxMatrix::Scaling(1, kInfinity)).b, 0);
}

TEST(GxMatrixTest, TheTwoSingularityTestsDiffer) {
  // The determinant is only 1e-11: too small for IsInvertible, yet TryInverse still divides by it.
  const GxMatrix tiny = GxMatrix::Scaling(1e-6, 1e-5);
  EXPECT_FALSE(tiny.IsInvertible());
  EXPECT_TRUE(tiny.TryInverse());
  EXPECT_EQ(RaisedBy([] { GxMatrix{2, 0, 0, 0, 1, 1}.Inverse(); }), "UndefinedResult");
  EXPECT_EQ(RaisedBy([] { GxMatrix{1, 2, 2, 4, 0, 0}.Inverse(); }), "UndefinedResult");
}

TEST(GxMatrixTest, ScaleActsInDeviceSpaceAndTheOthersInUserSpace) {
  GxMatrix matrix = {0, 1, -1, 0, 10, 20};
  matrix.Scale(2, 3);
  // Scaling in user space would give {0, 2, -3, 0} instead. The translation stays as it was.
  EXPECT_EQ(matrix, (GxMatrix{0, 3, -2, 0, 10, 20}));
  matrix.Translate(1, 0);
  EXPECT_EQ(matrix.Origin(), (GxPoint{10, 23}));
  matrix.Rotate(90);
  EXPECT_TRUE(matrix.Equal({-2, 0, 0, -3, 10, 23}));
}

TEST(PixelTest, ConversionsSaturate) {
  EXPECT_EQ(FloorToPixel(-0.5), -1);
  EXPECT_EQ(RoundToPixel(-0.5), 0);
  EXPECT_EQ(CeilToPixel(1e300), kMaxPixelCoordinate);
  EXPECT_EQ(FloorToPixel(-kInfinity), -kMaxPixelCoordinate);
  EXPECT_EQ(FloorToPixel(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(ArcTest, SegmentsFollowTheCircle) {
  constexpr double kPi = std::numbers::pi;
  const struct {
    double sweep;
    size_t segments;
  } cases[] = {{kPi / 2, 1}, {-2 * kPi, 4}, {kPi * 100 / 180, 2}, {1e-7, 0}, {1001 * kPi, 6}};
  // A segment spans at most 90 degrees, so 100 need two. For 1001 half turns surplus whole turns
  // are dropped, leaving 540 degrees, six segments, with the same end point.
  for (const auto& [sweep, segments] : cases) {
    const BezierArc arc = GxMatrix_ArcToBeziers(GxMatrix::Scaling(10, 10), 1, sweep);
    ASSERT_EQ(arc.segments.size(), segments) << sweep;
    for (const Bezier& segment : arc.segments) {
      EXPECT_NEAR(EvaluateBezier(segment, 0.5).Length(), 10, 1e-9);
    }
    // A sweep too small for a segment leaves just the start, within the tolerance of the true end.
    const GxPoint end = arc.segments.empty() ? arc.start : arc.segments.back()[3];
    EXPECT_TRUE(end.IsNear(GxPoint{std::cos(1 + sweep), std::sin(1 + sweep)} * 10, 1e-5));
  }
}

}  // namespace
}  // namespace veltrip
