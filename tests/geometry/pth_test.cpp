#include "geometry/pth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

#include "geometry/rgn.h"
#include "geometry/stroke.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

Ref<Pth> Polyline(std::initializer_list<GxPoint> points) {
  Ref<Pth> path = Pth::New();
  path->MoveTo(*points.begin());
  for (const GxPoint point : std::span(points).subspan(1)) path->LineTo(point);
  return path;
}

std::string Spell(const Pth& path) {
  std::ostringstream text;
  for (size_t i = 0; i < path.Count(); ++i) {
    const auto [kind, point] = path.GetElement(i);
    text << (i ? " " : "") << "MLCZ"[static_cast<int>(kind)] << point.x << "," << point.y;
  }
  return text.str();
}

TEST(PthTest, Building) {
  const Ref<Pth> path = Pth::New();
  path->ClosePath();
  EXPECT_EQ(RaisedBy([&] { path->LineTo({1, 1}); }), "nocurrentpoint");
  EXPECT_EQ(RaisedBy([&] { path->GetBBox(); }), "nocurrentpoint");
  path->MoveTo({9, 9});
  path->MoveTo({1, 2});
  path->LineTo({3, 4});
  path->ClosePath();
  path->ClosePath();
  path->MoveTo({50, 50});
  EXPECT_EQ(Spell(*path), "M1,2 L3,4 Z1,2 M50,50");
  EXPECT_EQ(path->GetBBox(), (GxRect{1, 2, 3, 4}));

  path->ExtendBBox({0, 0, 60, 60});
  EXPECT_EQ(RaisedBy([&] { path->CurveTo({1, 1}, {61, 1}, {2, 2}); }), "RangeCheck");
  EXPECT_EQ(path->Count(), 4U);
}

TEST(PthTest, Rewriting) {
  const Ref<Pth> path = Polyline({{0, 0}, {1, 0}, {1, 0}});
  path->CurveTo({2, 0}, {3, 1}, {3, 2});
  path->ClosePath();
  path->MoveTo({5, 5});
  path->LineTo({6, 6});
  path->DropDuplicatePoints(1e-6);
  path->ReverseSubpaths();
  path->CloseSubpathsWithLines();
  EXPECT_EQ(Spell(*path), "M3,2 C3,1 C2,0 C1,0 L0,0 Z3,2 M6,6 L5,5 L6,6");
}

TEST(PthTest, FlatteningIsBounded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double size;
    double flatness;
    size_t lines;
  } cases[] = {{72, 1, 32}, {0, 1, 1}, {1e30, 1, 499}, {72, 0, 499}, {nan, 1, 1}};
  for (const auto& [size, flatness, lines] : cases) {
    const Ref<Pth> path = Polyline({{0, 0}});
    path->CurveTo({0, size}, {size, size}, {size, 0});
    path->Flatten(flatness, 1000);
    EXPECT_FALSE(path->HasCurves());
    EXPECT_EQ(path->Count(), lines + 1) << size;
  }
}

TEST(PthTest, RecognisesRectangles) {
  EXPECT_EQ(Pth::FromRect({4, 3, 1, 2})->GetRect(), (GxRect{1, 2, 4, 3}));
  EXPECT_TRUE(Polyline({{0, 0}, {0, 2}, {3, 2}, {3, 0}, {0, 0}})->GetRect());
  EXPECT_FALSE(Polyline({{0, 0}, {0, 2}, {3, 2}, {3, 0}})->GetRect());
  EXPECT_FALSE(Polyline({{0, 0}, {0, 2}, {3, 2.002}, {3, 0}, {0, 0}})->GetRect());
}

TEST(PthTest, InsideTests) {
  const Ref<Pth> ring = Pth::FromRect({0, 0, 30, 30});
  ring->Rectangle({10, 10, 20, 20});
  EXPECT_TRUE(ring->ContainsPoint({15, 15}, FillRule::kNonZero));
  EXPECT_FALSE(ring->ContainsPoint({15, 15}, FillRule::kEvenOdd));
  EXPECT_FALSE(Pth::New()->ContainsPoint({0, 0}, FillRule::kNonZero));
  EXPECT_FALSE(ring->IsPathOutside(*Pth::FromRect({2, 2, 28, 8}), FillRule::kEvenOdd));
  EXPECT_TRUE(ring->IsPathOutside(*Pth::FromRect({2, 2, 28, 15}), FillRule::kEvenOdd));
  EXPECT_TRUE(ring->IsPointOnPath({21, 15}, 2));
  EXPECT_FALSE(ring->IsPointOnPath({22, 15}, 2));
}

TEST(DashTest, Patterns) {
  const struct {
    std::vector<double> lengths;
    double phase;
    const char* dashes;
  } cases[] = {
      {{3, 2}, 0, "M0,0 L3,0 M5,0 L8,0 M10,0 L12,0"},
      {{3, 2}, 4, "M1,0 L4,0 M6,0 L9,0 M11,0 L12,0"},
      {{3, 2}, -1, "M1,0 L4,0 M6,0 L9,0 M11,0 L12,0"},
      {{5}, 5e9 + 5, "M5,0 L10,0"},
      {{0, 8}, 0, "M0,0 L0.0001,0 M8,0 L8.0001,0"},
      {{0, 0}, 0, "M0,0 L12,0"},
      {{3, -1}, 0, "M0,0 L12,0"},
  };
  const Ref<Pth> line = Polyline({{0, 0}, {12, 0}});
  for (const auto& [lengths, phase, dashes] : cases) {
    EXPECT_EQ(Spell(*Pth_Dash(*line, lengths, phase)), dashes);
  }
  // The caller hears of each dash as it is laid, and may stop there.
  const std::vector<double> lengths = {3, 2};
  int laid = 0;
  Pth_Dash(*line, lengths, 0, std::nullopt, [&] { ++laid; });
  EXPECT_EQ(laid, 3);
  EXPECT_EQ(RaisedBy([&] {
              Pth_Dash(*line, lengths, 0, std::nullopt, [&] {
                if (--laid == 0) ERR_Raise(Error::Abort);
              });
            }),
            "Abort");
  EXPECT_EQ(laid, 0);
  const double tiny[] = {1e-9};
  EXPECT_EQ(RaisedBy([&] { Pth_Dash(*line, tiny, 0); }), "LimitCheck");
}

// Whole periods outside what can be seen are left out, so a line far longer than the page costs
// the dashes that the page shows, and those fall where they would.
TEST(DashTest, LeavesOutWhatCannotBeSeen) {
  const std::vector<double> lengths = {3, 2, 1};
  const GxRect visible = {100, -10, 120, 10};
  for (const Ref<Pth>& line :
       {Polyline({{0, 0}, {1000, 0}}), Polyline({{1000, 0}, {0, 0}}),
        Polyline({{0, 0}, {110, 0}, {110, 1e5}}), Polyline({{-1e5, -1e5}, {1e5, 1e5}, {115, 0}})}) {
    const Ref<Pth> all = Pth_Dash(*line, lengths, 1.5);
    const Ref<Pth> seen = Pth_Dash(*line, lengths, 1.5, visible);
    EXPECT_LT(seen->Count(), 40U);
    const auto dashes_seen = [&](const Pth& dashes) {
      std::vector<GxPoint> points;
      for (size_t i = 0; i < dashes.Count(); ++i)
        if (visible.Contains(dashes.Points()[i])) points.push_back(dashes.Points()[i]);
      return points;
    };
    EXPECT_FALSE(dashes_seen(*seen).empty());
    EXPECT_TRUE(std::ranges::equal(dashes_seen(*seen), dashes_seen(*all),
                                   [](GxPoint a, GxPoint b) { return a.IsNear(b, 1e-6); }));
  }
  EXPECT_LT(Pth_Dash(*Polyline({{0, 0}, {2e9, 0}}), lengths, 0, visible)->Count(), 40U);
  EXPECT_LE(Pth_Dash(*Polyline({{0, 50}, {2e9, 50}}), lengths, 0, visible)->Count(), 4U);
  // More periods than any count of stretches can hold.
  const Ref<Pth> absurd = Pth_Dash(*Polyline({{-1e40, 0}, {115, 0}}), lengths, 0, visible);
  EXPECT_GT(absurd->Count(), 0U);
  EXPECT_LT(absurd->Count(), 40U);
}

TEST(StrokeOutlineTest, CapsAndJoins) {
  // A right angle at (1000, 0), stroked 200 wide.
  const struct {
    StrokeStyle style;
    GxPoint probe;
    bool painted;
  } cases[] = {
      {{200}, {500, 95}, true},
      {{200}, {500, 105}, false},
      {{200}, {-10, 0}, false},
      {{200}, {1095, -95}, true},
      {{200, LineCap::kButt, LineJoin::kMiter, 1.414}, {1060, -60}, false},
      {{200, LineCap::kButt, LineJoin::kBevel}, {1045, -45}, true},
      {{200, LineCap::kButt, LineJoin::kRound}, {1065, -65}, true},
      {{200, LineCap::kButt, LineJoin::kRound}, {1080, -80}, false},
      {{200, LineCap::kSquare}, {-95, 95}, true},
      {{200, LineCap::kRound}, {-95, 0}, true},
      {{200, LineCap::kRound}, {-80, 80}, false},
  };
  for (const Ref<Pth>& corner : {Polyline({{0, 0}, {1000, 0}, {1000, 0}, {1000, 1000}}),
                                 Polyline({{1000, 1000}, {1000, 0}, {0, 0}})}) {
    for (const auto& [style, probe, painted] : cases) {
      EXPECT_EQ(Pth_StrokeOutline(*corner, style)->ContainsPoint(probe, FillRule::kNonZero),
                painted)
          << probe.x << "," << probe.y;
    }
  }
  const Ref<Pth> square = Pth_StrokeOutline(*Pth::FromRect({0, 0, 100, 100}), {20});
  EXPECT_TRUE(square->ContainsPoint({-9, -9}, FillRule::kNonZero));
}

// A round join keeps its whole disc, also where it reaches past a butt or square end beyond lines
// shorter than the pen's half width, for either way round the turn and along the line, and where
// the path goes on through a dash; nothing is painted beyond the disc there.
TEST(StrokeOutlineTest, ARoundJoinNearAnEndKeepsItsWholeDisc) {
  constexpr double kRadius = 100;
  constexpr GxPoint kJoin = {1000, 1000};
  constexpr double kShort = 30;
  const double dashes[] = {10 * kRadius - 1, 1, 10 * kRadius};
  for (const double turn : {120.0, 150.0, 178.0}) {
    for (const double side : {1.0, -1.0}) {
      for (const double out_length : {kShort, 2 * kRadius}) {
        const double angle = side * turn * std::numbers::pi / 180;
        const GxPoint out = {std::cos(angle), std::sin(angle)};
        const GxPoint start = kJoin - GxPoint{kShort, 0}, end = kJoin + out * out_length;
        // A dash that starts where the line does.
        const Ref<Pth> dashed =
            Pth_Dash(*Polyline({start - GxPoint{10 * kRadius, 0}, kJoin, end}), dashes, 0);
        // Just beyond the disc, straight behind the first line, where nothing else reaches but an
        // earlier dash.
        const GxPoint beyond = kJoin - GxPoint{kRadius + 2, 0};
        for (const LineCap cap : {LineCap::kButt, LineCap::kSquare}) {
          for (const Ref<Pth>& path :
               {Polyline({start, kJoin, end}), Polyline({end, kJoin, start}), dashed}) {
            SCOPED_TRACE(testing::Message() << turn << " " << side << " " << out_length << " "
                                            << static_cast<int>(cap) << " " << path->Count());
            const Ref<Pth> outline = Pth_StrokeOutline(*path, {2 * kRadius, cap, LineJoin::kRound});
            for (int degrees = 0; degrees < 360; degrees += 5) {
              const double a = degrees * std::numbers::pi / 180;
              const GxPoint probe = kJoin + GxPoint{std::cos(a), std::sin(a)} * (kRadius - 2);
              EXPECT_TRUE(outline->ContainsPoint(probe, FillRule::kNonZero)) << degrees;
            }
            if (out_length == kShort && cap == LineCap::kButt && path != dashed) {
              EXPECT_FALSE(outline->ContainsPoint(beyond, FillRule::kNonZero));
            }
          }
        }
      }
    }
  }
}

// A pen far wider than a curve flattened for a stroke turns with the curve's tangent: along a
// cusp, a hairpin, a curve whose control points lie on its ends, or one far shorter than the pen
// is wide, it covers what lies near the curve on both sides, and nothing far from it, whatever the
// join; so do a dash longer than the curve, and the curve walked backwards.
TEST(StrokeOutlineTest, AWidePenFollowsTheTangentsOfTinyAndDegenerateCurves) {
  constexpr double kRadius = 30;
  constexpr double kEdge = 2;  // points within this of the pen's edge may go either way
  constexpr double kStep = 3;
  const struct {
    const char* name;
    Bezier curve;
  } cases[] = {
      {"cusp", {{{99, 100}, {101, 102}, {99, 102}, {101, 100}}}},
      {"hairpin", {{{70, 100}, {130, 100}, {130, 100}, {70, 100}}}},
      {"first control on the start", {{{60, 100}, {60, 100}, {100, 140}, {140, 100}}}},
      {"last control on the end", {{{60, 100}, {100, 140}, {140, 100}, {140, 100}}}},
      {"controls on both ends", {{{90, 90}, {90, 90}, {110, 110}, {110, 110}}}},
      {"far shorter than the pen", {{{99, 100}, {100, 101}, {101, 100}, {102, 100}}}},
  };
  for (const auto& [name, curve] : cases) {
    SCOPED_TRACE(name);
    std::vector<GxPoint> samples;
    for (int i = 0; i <= 1000; ++i) samples.push_back(EvaluateBezier(curve, i / 1000.0));
    // Each probe, and whether it must be painted or must not be: a butt cap need paint nothing
    // behind it, and points near the pen's edge may go either way.
    struct Probe {
      GxIPt pixel;
      bool inside;
    };
    std::vector<Probe> probes;
    for (double x = 0; x <= 200; x += kStep) {
      for (double y = 0; y <= 200; y += kStep) {
        const GxPoint probe = {x, y};
        double off = HUGE_VAL;
        for (const GxPoint sample : samples) off = std::min(off, sample.Distance(probe));
        const bool near_an_end = probe.Distance(curve[0]) < kRadius + kEdge ||
                                 probe.Distance(curve[3]) < kRadius + kEdge;
        if (off > kRadius + kEdge || (off < kRadius - kEdge && !near_an_end))
          probes.push_back({GxIPt::Floor(probe), off < kRadius});
      }
    }
    Ref<Pth> path = Pth::New();
    path->MoveTo(curve[0]);
    path->CurveTo(curve[1], curve[2], curve[3]);
    path->FlattenForStroke(1, 720, 1, /*split_cusps=*/true);
    Ref<Pth> backwards = path->Copy();
    backwards->ReverseSubpaths();
    const double long_dash[] = {1000, 1};
    const Ref<Pth> centre_lines[] = {path, backwards, Pth_Dash(*path, long_dash, 0)};
    for (const LineJoin join : {LineJoin::kMiter, LineJoin::kRound, LineJoin::kBevel}) {
      for (const Ref<Pth>& centre_line : centre_lines) {
        const Rgn outline =
            Rgn::FromPolygon(Pth_StrokeOutline(*centre_line, {2 * kRadius, LineCap::kButt, join})
                                 ->Flattened()
                                 ->ExportIntPoints(),
                             FillRule::kNonZero);
        int bare = 0, stray = 0;
        for (const auto& [pixel, inside] : probes) {
          const bool painted = outline.ContainsPoint(pixel);
          bare += inside && !painted;
          stray += !inside && painted;
        }
        EXPECT_EQ(bare, 0) << "join " << static_cast<int>(join);
        EXPECT_EQ(stray, 0) << "join " << static_cast<int>(join);
      }
    }
  }
}

// A subpath without length has no direction, so only a round cap shows it. A dash without length
// keeps the direction of its path, and turns its square caps with it.
TEST(StrokeOutlineTest, OnlyARoundCapShowsASubpathWithoutLength) {
  const Ref<Pth> dot = Polyline({{500, 500}, {500, 500}});
  const Ref<Pth> dotted = Pth_Dash(*Polyline({{0, 0}, {1000, 1000}}), std::vector{0.0, 400.0}, 0);
  const struct {
    const Ref<Pth>& path;
    LineCap cap;
    GxPoint probe;
    bool painted;
  } cases[] = {
      {dot, LineCap::kRound, {500, 595}, true},     {dot, LineCap::kRound, {405, 500}, true},
      {dot, LineCap::kRound, {560, 560}, true},     {dot, LineCap::kRound, {580, 580}, false},
      {dot, LineCap::kSquare, {500, 500}, false},   {dot, LineCap::kSquare, {595, 595}, false},
      {dot, LineCap::kButt, {500, 500}, false},     {dotted, LineCap::kSquare, {130, 0}, true},
      {dotted, LineCap::kSquare, {-90, 90}, false}, {dotted, LineCap::kSquare, {0, 130}, true},
      {dotted, LineCap::kButt, {0, 0}, false},      {dotted, LineCap::kRound, {-60, 60}, true},
  };
  for (const auto& [path, cap, probe, painted] : cases) {
    EXPECT_EQ(Pth_StrokeOutline(*path, {200, cap})->ContainsPoint(probe, FillRule::kNonZero),
              painted)
        << static_cast<int>(cap) << " " << probe.x << "," << probe.y;
  }
}

}  // namespace
}  // namespace veltrip
