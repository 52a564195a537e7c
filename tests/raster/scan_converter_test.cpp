#include "raster/agg/scan_converter.h"

#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_u.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <random>

#include "geometry/arc.h"
#include "raster/agg/path_flattening.h"

namespace veltrip {
namespace {

constexpr int kSide = 300;
constexpr GxIRect kWhole = {0, 0, kSide, kSide};
using Covers = std::vector<int>;

void Convert(std::span<const GxPoint> polygon, FillRule rule, const GxIRect& box, Covers& covers) {
  const CoverageCurve linear;
  ScanConverter converter;
  converter.Reset(box);
  converter.AddPolygon(polygon);
  const GxIRect area = converter.Rewind(rule, linear);
  for (RunRow row; converter.NextRow(row);) {
    for (const CoverRun& run : row.runs) {
      ASSERT_TRUE(box.Contains(area) && area.Contains({run.x0, row.y, run.x1, row.y + 1}));
      std::fill_n(&covers[row.y * kSide + run.x0], run.x1 - run.x0, run.cover);
    }
  }
}

Covers ConvertWithAgg(std::span<const GxPoint> polygon, FillRule rule) {
  agg::rasterizer_scanline_aa<> rasterizer;
  rasterizer.filling_rule(rule == FillRule::kNonZero ? agg::fill_non_zero : agg::fill_even_odd);
  rasterizer.move_to_d(polygon[0].x, polygon[0].y);
  for (const GxPoint point : polygon) rasterizer.line_to_d(point.x, point.y);
  Covers covers(kSide * kSide);
  agg::scanline_u8 line;
  rasterizer.rewind_scanlines();
  line.reset(rasterizer.min_x(), rasterizer.max_x());
  while (rasterizer.sweep_scanline(line)) {
    for (const auto& span : std::span(line.begin(), line.num_spans())) {
      for (int i = 0, x = span.x; i < span.len; ++i, ++x)
        if (kWhole.Contains({x, line.y(), x + 1, line.y() + 1}))
          covers[line.y() * kSide + x] = span.covers[i];
    }
  }
  return covers;
}

// The later trials have upright edges, some of them beside the boxes, which are drawn alike.
TEST(ScanConverter, AgreesWithAggAndWithItselfInAnyBox) {
  constexpr int kSlanted = 40;
  std::mt19937 random(1);
  std::uniform_real_distribution<double> coordinate(-80, kSide + 80);
  for (int trial = 0; trial < 2 * kSlanted; ++trial) {
    std::vector<GxPoint> polygon(3 + trial % 7);
    for (GxPoint& point : polygon) point = {coordinate(random), coordinate(random)};
    for (size_t i = 1; trial >= kSlanted && i < polygon.size(); i += 2)
      polygon[i].x = polygon[i - 1].x;
    const FillRule rule = trial % 2 ? FillRule::kEvenOdd : FillRule::kNonZero;

    Covers whole(kSide * kSide), pieces(kSide * kSide);
    Convert(polygon, rule, kWhole, whole);
    for (int y = 0; y < kSide; y += 25)
      for (int x = 0; x < kSide; x += 100) Convert(polygon, rule, {x, y, x + 100, y + 25}, pieces);
    EXPECT_TRUE(whole == pieces) << trial;
    EXPECT_TRUE(std::ranges::equal(whole, ConvertWithAgg(polygon, rule), [](int a, int b) {
      return std::abs(a - b) <= 4;
    })) << trial;
  }
}

// A rectangle along the axes is drawn from its two edges alone; splitting one of them at a corner
// that changes nothing makes it an ordinary polygon, which must paint the same.
TEST(ScanConverter, PaintsBoxesAsPolygons) {
  std::mt19937 random(2);
  std::uniform_real_distribution<double> coordinate(-20, kSide + 20);
  std::uniform_real_distribution<double> size(0, 6);
  for (int trial = 0; trial < 200; ++trial) {
    const double x0 = coordinate(random), y0 = coordinate(random);
    const double x1 = x0 + (trial % 3 == 0 ? size(random) / 8 : size(random) * (trial % 5));
    const double y1 = y0 + (trial % 4 == 0 ? size(random) / 8 : size(random) * (trial % 7));
    const FillRule rule = trial % 2 ? FillRule::kEvenOdd : FillRule::kNonZero;
    std::vector<GxPoint> box = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    std::vector<GxPoint> split = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, (y0 + y1) / 2}};
    if (trial % 8 >= 4) {
      std::ranges::reverse(box);
      std::ranges::reverse(split);
    }
    for (const GxIRect& clip : {kWhole, GxIRect{20, 20, 120, 80}}) {
      Covers as_box(kSide * kSide), as_polygon(kSide * kSide);
      Convert(box, rule, clip, as_box);
      Convert(split, rule, clip, as_polygon);
      EXPECT_TRUE(as_box == as_polygon) << trial;
    }
  }
}

TEST(ScanConverter, TakesCoordinatesOfAnySize) {
  Covers covers(kSide * kSide);
  Convert(std::vector<GxPoint>{{-1e12, -1e12}, {1e12, 1e12}, {-1e12, 1e12}}, FillRule::kNonZero,
          kWhole, covers);
  EXPECT_EQ(covers[100 * kSide + 99], 255);
  EXPECT_NEAR(covers[100 * kSide + 100], 128, 2);
  EXPECT_EQ(covers[100 * kSide + 101], 0);
  Convert(std::vector<GxPoint>{{NAN, 5}, {HUGE_VAL, -HUGE_VAL}, {1e300, NAN}}, FillRule::kNonZero,
          kWhole, covers);
}

// Far lines that press onto the same edge are added up before they are drawn, and those wholly
// above the grid are dropped; what is left must paint exactly what separate edges paint, whatever
// their count and winding. Near lines along the same edges are never merged, so they show what is
// right.
TEST(ScanConverter, PaintsRepeatedFarLinesAsOften) {
  const auto repeated = [](double reach, int forward, int backward) {
    const std::vector<GxPoint> shape = {
        {-reach, -reach}, {reach, reach}, {reach / 2, 2 * reach}, {-reach, 1.5 * reach}};
    std::vector<GxPoint> polygon;
    for (int i = 0; i < forward; ++i) polygon.insert(polygon.end(), shape.begin(), shape.end());
    for (int i = 0; i < backward; ++i) polygon.insert(polygon.end(), shape.rbegin(), shape.rend());
    return polygon;
  };
  struct Case {
    int forward = 0;
    int backward = 0;
    FillRule rule = FillRule::kEvenOdd;
  };
  for (const auto& [forward, backward, rule] : {
           Case{1, 0, FillRule::kEvenOdd},
           Case{2, 0, FillRule::kEvenOdd},
           Case{3, 0, FillRule::kNonZero},
           Case{20001, 0, FillRule::kEvenOdd},
           Case{5000, 5000, FillRule::kNonZero},
           Case{5001, 5000, FillRule::kEvenOdd},
       }) {
    Covers far(kSide * kSide), near(kSide * kSide);
    Convert(repeated(1e12, forward, backward), rule, kWhole, far);
    Convert(repeated(1000, forward, backward), rule, kWhole, near);
    EXPECT_TRUE(far == near) << forward << " forward, " << backward << " backward";
    EXPECT_EQ(std::ranges::count(near, 0) < kSide * kSide, forward != backward) << forward;
  }
}

// Edges wholly left of the box add to its rows only their height, and are added up into a few on
// its border before they are drawn: a comb of thousands of teeth beside the box costs as little
// as one, and paints the pixels that it paints in a box that holds it.
TEST(ScanConverter, AddsUpTheEdgesLeftOfTheBox) {
  constexpr int kTeeth = 2000;
  std::vector<GxPoint> comb = {{150, 0}, {150, kSide}};
  for (int i = 0; i < kTeeth; ++i) {
    comb.push_back({-1000.0 + i * 0.01, i % 2 ? 0.0 : kSide + 0.5});
    comb.push_back({-999.5 + i * 0.01, i % 2 ? kSide + 0.5 : 0.0});
  }
  constexpr int kInterval = 1 << 30;  // the callback is never called
  const auto convert = [&](const GxIRect& box, Covers& covers) {
    DvProgress progress;
    progress.callback = [](int32_t, void*, RipDocument*) { return 0; };
    progress.interval = progress.countdown = kInterval;
    const CoverageCurve linear;
    ScanConverter converter;
    converter.SetProgress(&progress);
    converter.Reset(box);
    converter.AddPolygon(comb);
    converter.Rewind(FillRule::kNonZero, linear);
    for (RunRow row; converter.NextRow(row);) {
      for (const CoverRun& run : row.runs) {
        for (int x = std::max(run.x0, 0); x < run.x1; ++x) covers[row.y * kSide + x] = run.cover;
      }
    }
    return kInterval - progress.countdown;
  };
  Covers beside(kSide * kSide), holding(kSide * kSide);
  EXPECT_LT(convert(kWhole, beside), 100);  // some 19000 for the teeth one by one
  convert({-1100, 0, kSide, kSide}, holding);
  EXPECT_TRUE(beside == holding);
  EXPECT_EQ(beside[10 * kSide + 149], 255);
  EXPECT_EQ(beside[10 * kSide + 150], 0);
}

// A curve is flattened into the same lines wherever it passes the box, and runs of lines outside
// the box become one line each: the pixels stay the same, and an ellipse far larger than the page,
// such as a circle under an absurd matrix, costs lines only where it crosses the page.
TEST(ScanConverter, FlattensCurvesOnlyWhereTheyAreSeen) {
  constexpr GxRect kEverywhere = {-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL};
  const auto flatten = [](const BezierArc& arc, const GxRect& visible) {
    std::vector<GxPoint> polygon = {arc.start};
    for (const Bezier& curve : arc.segments)
      FlattenCurve(
          curve, visible, [&](GxPoint point) { polygon.push_back(point); }, true);
    return polygon;
  };
  const struct {
    GxMatrix ellipse;
    size_t most_lines;  // when seen only within the box
  } cases[] = {
      {{100, 0, 0, 80, 150, 150}, 1000},                 // wholly seen
      {{400, 0, 0, 120, 150, 0}, 1000},                  // partly seen
      {{2147483647.0 * 100, 0, 0, 100, 150, 150}, 200},  // crosses the page twice
      {{3e9, 3e6, -0.1, 100, 150, 150}, 200},            // turned a little
      {{1e5, 0, 0, 1e5, 1e5 + 150, 60}, 200},            // crosses it once, all but straight
  };
  for (const auto& [ellipse, most_lines] : cases) {
    const BezierArc arc = GxMatrix_ArcToBeziers(ellipse, 0.3, 2 * std::numbers::pi);
    const std::vector<GxPoint> seen = flatten(arc, kWhole.ToRect());
    const std::vector<GxPoint> all = flatten(arc, kEverywhere);
    EXPECT_LE(seen.size(), most_lines) << ellipse.a;
    for (const FillRule rule : {FillRule::kNonZero, FillRule::kEvenOdd}) {
      Covers from_seen(kSide * kSide), from_all(kSide * kSide);
      Convert(seen, rule, kWhole, from_seen);
      Convert(all, rule, kWhole, from_all);
      EXPECT_TRUE(from_seen == from_all) << ellipse.a;
      EXPECT_GT(std::ranges::count(from_all, 0), 0) << ellipse.a;
      EXPECT_LT(std::ranges::count(from_all, 0), kSide * kSide) << ellipse.a;
    }
  }
}

}  // namespace
}  // namespace veltrip
