#include "raster/agg/stroker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "support/test_support.h"

namespace veltrip {
namespace {

constexpr GxIRect kBox = {0, 0, 200, 200};

struct Drawn {
  int rows_fully_covered = 0;
  uint64_t steps_heard = 0;  // by the progress callback
};

// Strokes the path in `kBox` with the callback hearing every step of the drawing.
Drawn Stroke(std::span<const tk_PathNode> nodes, const StrokePen& pen) {
  constexpr int kInterval = 1 << 30;  // the callback is never called
  Drawn drawn;
  DvProgress progress;
  progress.callback = [](int32_t, void*, RipDocument*) { return 0; };
  progress.interval = progress.countdown = kInterval;
  ScanConverter converter;
  converter.SetProgress(&progress);
  converter.Reset(kBox);
  Stroker().AddStroke(converter, nodes, pen);
  const CoverageCurve linear;
  converter.Rewind(FillRule::kNonZero, linear);
  for (RunRow row; converter.NextRow(row);) {
    drawn.rows_fully_covered += row.runs.size() == 1 && row.runs[0].x0 == kBox.x0 &&
                                row.runs[0].x1 == kBox.x1 && row.runs[0].cover == kFullCover;
  }
  drawn.steps_heard = kInterval - progress.countdown;
  return drawn;
}

// A polygon of many short sides around the middle of the box, or the open line of all but one.
std::vector<tk_PathNode> Circle(bool closed) {
  constexpr int kSides = 400;
  constexpr double kRadius = 30;
  std::vector<tk_PathNode> nodes;
  for (int i = 0; i < kSides; ++i) {
    const double angle = 2 * std::numbers::pi * i / kSides;
    nodes.push_back({{100 + kRadius * std::cos(angle), 100 + kRadius * std::sin(angle)},
                     i == 0 ? PthKind::kMove : PthKind::kLine});
  }
  if (closed) nodes.push_back({nodes[0].point, PthKind::kClose});
  return nodes;
}

// Where the pen is far wider than the box, the edges of its outline (those of the inner joins
// above all) cross the box by the hundred, and leave nothing in it uncovered: the box is found
// covered, and drawn as one.
TEST(Stroker, FillsABoxThatAWidePenCoversAsABox) {
  constexpr double kHuge = 1e6, kEnough = 400, kNarrow = 100;
  constexpr uint64_t kMostSteps = 10, kFewestSteps = 1000;  // for a box, and for the outline
  const double dashes[] = {50, 2};
  for (const LineJoin join : {LineJoin::kMiter, LineJoin::kRound, LineJoin::kBevel}) {
    for (const LineCap cap : {LineCap::kButt, LineCap::kRound, LineCap::kSquare}) {
      for (const bool closed : {true, false}) {
        const std::vector<tk_PathNode> nodes = Circle(closed);
        for (const bool dashed : {false, true}) {
          StrokePen pen;
          pen.style.join = join;
          pen.style.cap = cap;
          if (dashed) pen.dashes = dashes;
          SCOPED_TRACE(testing::Message()
                       << static_cast<int>(join) << static_cast<int>(cap) << closed << dashed);
          for (const double width : {kHuge, kEnough}) {
            pen.style.width = width;
            const Drawn drawn = Stroke(nodes, pen);
            if (cap == LineCap::kButt && (dashed || !closed)) {
              // The ends leave a thin gap out to the border, which is drawn.
              EXPECT_LT(drawn.rows_fully_covered, kBox.Height()) << width;
            } else {
              EXPECT_EQ(drawn.rows_fully_covered, kBox.Height()) << width;
              EXPECT_LE(drawn.steps_heard, kMostSteps) << width;
            }
          }
          // Too narrow to cover the box: its outline is drawn, leaving the corners bare.
          pen.style.width = kNarrow;
          const Drawn drawn = Stroke(nodes, pen);
          EXPECT_LT(drawn.rows_fully_covered, kBox.Height());
          EXPECT_GT(drawn.steps_heard, kFewestSteps);
        }
      }
    }
  }
}

// A butt end shows where the box lies beyond it, however wide the pen.
TEST(Stroker, LeavesTheBoxBeyondAButtEndBare) {
  StrokePen pen;
  pen.style.width = 1e6;
  const tk_PathNode nodes[] = {{{-50, -1e5}, PthKind::kMove}, {{100.5, 150}, PthKind::kLine}};
  const Drawn drawn = Stroke(nodes, pen);
  EXPECT_GT(drawn.rows_fully_covered, 0);
  EXPECT_LT(drawn.rows_fully_covered, kBox.Height());
}

// The arcs of round joins around which the pen holds the whole box are drawn with few chords: a
// pen as wide as the widest gives thousands to each arc, which for a zigzag of a few thousand
// turns would be more than a stroke's outline may have.
TEST(Stroker, DrawsArcsThatCannotShowWithFewChords) {
  constexpr int kTurns = 8000;
  StrokePen pen;
  pen.style.width = 1e8;  // as wide as the widest pen
  pen.style.join = LineJoin::kRound;
  std::vector<tk_PathNode> nodes;
  for (int i = 0; i <= kTurns; ++i)
    nodes.push_back(
        {{50 + i * 100.0 / kTurns, i % 2 ? 150.0 : 50.0}, i ? PthKind::kLine : PthKind::kMove});
  EXPECT_EQ(Stroke(nodes, pen).rows_fully_covered, kBox.Height());
}

// The coverage of every pixel of the box.
struct Coverage {
  std::vector<uint8_t> cover = std::vector<uint8_t>(kBox.Width() * kBox.Height());
  uint8_t At(int x, int y) const { return cover[y * kBox.Width() + x]; }
};

Coverage StrokeCoverage(std::span<const tk_PathNode> nodes, const StrokePen& pen) {
  Coverage coverage;
  ScanConverter converter;
  converter.Reset(kBox);
  Stroker().AddStroke(converter, nodes, pen);
  const CoverageCurve linear;
  converter.Rewind(FillRule::kNonZero, linear);
  for (RunRow row; converter.NextRow(row);) {
    for (const CoverRun& run : row.runs) {
      for (int x = run.x0; x < run.x1; ++x) coverage.cover[row.y * kBox.Width() + x] = run.cover;
    }
  }
  return coverage;
}

// Where a pen of half width `h` passes as it follows a curve, perpendicular to the curve's own
// tangent, marked on a grid four times as fine as the pixels; and round about the curve's cusp,
// if it has one, where the tangent turns back.
class SweptPen {
 public:
  SweptPen(const Bezier& p, double h, std::optional<GxPoint> cusp) {
    constexpr int kSamples = 8000;
    constexpr double kStep = 1.0 / (2 * kFine);
    for (int i = 0; i <= kSamples; ++i) {
      const double t = static_cast<double>(i) / kSamples;
      const GxPoint slope = (p[1] - p[0]) * ((1 - t) * (1 - t)) +
                            (p[2] - p[1]) * (2 * t * (1 - t)) + (p[3] - p[2]) * (t * t);
      if (slope.Length() < 1e-9) continue;
      const GxPoint normal = GxPoint{-slope.y, slope.x} * (1 / slope.Length());
      const GxPoint centre = EvaluateBezier(p, t);
      for (double s = -h; s <= h; s += kStep) Mark(centre + normal * s);
    }
    if (!cusp) return;
    for (double r = 0; r <= h; r += kStep) {
      const int steps = static_cast<int>(2 * std::numbers::pi * r / kStep) + 1;
      for (int i = 0; i < steps; ++i) {
        const double angle = 2 * std::numbers::pi * i / steps;
        Mark(*cusp + GxPoint{std::cos(angle), std::sin(angle)} * r);
      }
    }
  }

  // The pixels left out where the pen passes all within `margin` of them, and those painted where
  // it passes nothing within that of them. The chords of arcs may leave a pixel nearly covered.
  std::array<int, 2> Misses(const Coverage& coverage, double margin) {
    constexpr uint8_t kNearlyCovered = 240;
    Sum();
    const int reach = static_cast<int>(std::ceil((0.5 + margin) * kFine));
    const int inner = static_cast<int>(std::ceil(0.5 * kFine)) + 1;
    std::array<int, 2> misses = {};
    for (int y = 0; y < kBox.Height(); ++y) {
      for (int x = 0; x < kBox.Width(); ++x) {
        const int cx = x * kFine + kFine / 2, cy = y * kFine + kFine / 2;
        const uint8_t cover = coverage.At(x, y);
        const int side = 2 * inner;
        if (cover < kNearlyCovered &&
            Passed(cx - inner, cy - inner, cx + inner, cy + inner) == side * side)
          ++misses[0];
        if (cover != 0 && Passed(cx - reach, cy - reach, cx + reach, cy + reach) == 0) ++misses[1];
      }
    }
    return misses;
  }

 private:
  static constexpr int kFine = 4;
  static constexpr int kSide = 200 * kFine;

  void Mark(GxPoint point) {
    const int x = static_cast<int>(std::floor(point.x * kFine));
    const int y = static_cast<int>(std::floor(point.y * kFine));
    if (x >= 0 && y >= 0 && x < kSide && y < kSide) passed_[y * kSide + x] = 1;
  }

  // Sums of the cells passed above and left of each corner of the grid.
  void Sum() {
    constexpr int kCorners = kSide + 1;
    sums_.assign(kCorners * kCorners, 0);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        sums_[(y + 1) * kCorners + x + 1] = passed_[y * kSide + x] + sums_[y * kCorners + x + 1] +
                                            sums_[(y + 1) * kCorners + x] - sums_[y * kCorners + x];
      }
    }
  }

  // The cells passed of those from (x0, y0) up to but not including (x1, y1).
  int Passed(int x0, int y0, int x1, int y1) const {
    constexpr int kCorners = kSide + 1;
    const auto at = [&](int x, int y) {
      return sums_[std::clamp(y, 0, kSide) * kCorners + std::clamp(x, 0, kSide)];
    };
    return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
  }

  std::vector<uint8_t> passed_ = std::vector<uint8_t>(kSide * kSide);
  std::vector<int> sums_;
};

// A pen far wider than the curve it follows turns with the curve's tangent: along a cusp, a
// hairpin, a curve whose control points lie on its ends, or one far shorter than the pen is wide,
// it covers what it passes on both sides of the curve, and nothing beyond, whatever the join. The
// caps face the tangents at the ends, which come from the nearest control point that differs from
// each end. At a cusp, where the tangent turns back, the pen turns half round.
TEST(Stroker, AWidePenFollowsTheTangentsOfTinyAndDegenerateCurves) {
  constexpr double kWidth = 60;
  constexpr double kEdge = 1.5;  // pixels within this of the pen's edge may go either way
  constexpr double kLongDash[] = {1000, 1};
  struct Case {
    const char* name;
    Bezier curve;
    std::optional<GxPoint> cusp;
  };
  const Case cases[] = {
      {"cusp", {{{99, 100}, {101, 102}, {99, 102}, {101, 100}}}, GxPoint{100, 101.5}},
      {"hairpin", {{{70, 100}, {130, 100}, {130, 100}, {70, 100}}}, GxPoint{115, 100}},
      {"first control on the start", {{{60, 100}, {60, 100}, {100, 140}, {140, 100}}}, {}},
      {"last control on the end", {{{60, 100}, {100, 140}, {140, 100}, {140, 100}}}, {}},
      {"controls on both ends", {{{90, 90}, {90, 90}, {110, 110}, {110, 110}}}, {}},
      {"far shorter than the pen", {{{99, 100}, {100, 101}, {101, 100}, {102, 100}}}, {}},
  };
  for (const Case& c : cases) {
    SweptPen swept(c.curve, kWidth / 2, c.cusp);
    const tk_PathNode nodes[] = {{c.curve[0], PthKind::kMove},
                                 {c.curve[1], PthKind::kCurve},
                                 {c.curve[2], PthKind::kCurve},
                                 {c.curve[3], PthKind::kCurve}};
    for (const LineJoin join : {LineJoin::kMiter, LineJoin::kRound, LineJoin::kBevel}) {
      StrokePen pen;
      pen.style.width = kWidth;
      pen.style.join = join;
      // Pixels left out inside the pen's path, and painted beyond it.
      const Coverage solid = StrokeCoverage(nodes, pen);
      const auto [bare, stray] = swept.Misses(solid, kEdge);
      EXPECT_EQ(bare, 0) << c.name << ", join " << static_cast<int>(join);
      EXPECT_EQ(stray, 0) << c.name << ", join " << static_cast<int>(join);
      // A dash longer than the curve bends with it as the solid line does.
      pen.dashes = kLongDash;
      EXPECT_EQ(StrokeCoverage(nodes, pen).cover, solid.cover) << c.name << " dashed";
    }
  }
}

// A round join keeps its whole disc, also where it reaches past a butt or square end beyond a line
// shorter than the pen's half width, for either way round the turn and along the line: the arc of
// the join covers only its outer side, and the short line's body does not reach the rest. Nothing
// is painted beyond the disc there.
TEST(Stroker, ARoundJoinNearAnEndKeepsItsWholeDisc) {
  constexpr double kRadius = 40;
  constexpr GxPoint kJoin = {100, 100};
  constexpr double kShort = 10;
  constexpr uint8_t kNearlyCovered = 240;
  for (const double turn : {120.0, 150.0, 178.0}) {
    for (const double side : {1.0, -1.0}) {
      for (const double out_length : {kShort, 2 * kRadius}) {
        const double angle = side * turn * std::numbers::pi / 180;
        const GxPoint out = {std::cos(angle), std::sin(angle)};
        const GxPoint points[] = {kJoin - GxPoint{kShort, 0}, kJoin, kJoin + out * out_length};
        // Just beyond the disc, straight behind the first line, where nothing else reaches.
        const GxPoint beyond = kJoin - GxPoint{kRadius + 3, 0};
        for (const LineCap cap : {LineCap::kButt, LineCap::kSquare}) {
          for (const bool backwards : {false, true}) {
            SCOPED_TRACE(testing::Message() << turn << " " << side << " " << out_length << " "
                                            << static_cast<int>(cap) << backwards);
            std::vector<tk_PathNode> nodes;
            for (int i = 0; i < 3; ++i) {
              nodes.push_back({points[backwards ? 2 - i : i], i ? PthKind::kLine : PthKind::kMove});
            }
            StrokePen pen;
            pen.style = {2 * kRadius, cap, LineJoin::kRound};
            const Coverage coverage = StrokeCoverage(nodes, pen);
            for (int degrees = 0; degrees < 360; degrees += 5) {
              const double a = degrees * std::numbers::pi / 180;
              const GxIPt pixel =
                  GxIPt::Floor(kJoin + GxPoint{std::cos(a), std::sin(a)} * (kRadius - 2));
              EXPECT_GE(coverage.At(pixel.x, pixel.y), kNearlyCovered) << degrees;
            }
            if (out_length == kShort && cap == LineCap::kButt) {
              const GxIPt pixel = GxIPt::Floor(beyond);
              EXPECT_EQ(coverage.At(pixel.x, pixel.y), 0);
            }
          }
        }
      }
    }
  }
}

// Each dash laid is heard of by the host, which may stop the stroke there; those the page does
// not show, which a wide pen brings near, are also charged to the page's work.
TEST(Stroker, CountsEachDashAndStopsWhenTheHostAsks) {
  constexpr int kDashes = 5000;
  const double dashes[] = {0.01, 0.01};
  StrokePen pen;
  pen.dashes = dashes;
  struct Heard {
    int calls = 0;
    int stop_after = 0;  // calls; 0 for never
  };
  const auto stroke = [&](double y, double width, Heard& heard, DvProgress& progress) {
    pen.style.width = width;
    progress.callback = [](int32_t, void* data, RipDocument*) -> int32_t {
      auto& heard = *static_cast<Heard*>(data);
      return ++heard.calls == heard.stop_after;
    };
    progress.data = &heard;
    progress.interval = progress.countdown = 1;
    ScanConverter converter;
    converter.SetProgress(&progress);
    converter.Reset(kBox);
    const tk_PathNode nodes[] = {{{50, y}, PthKind::kMove},
                                 {{50 + kDashes * 0.02, y}, PthKind::kLine}};
    return RaisedBy([&] { Stroker().AddStroke(converter, nodes, pen); });
  };
  for (const double y : {100.0, -500.0}) {  // on the page, and off it within the pen's reach
    SCOPED_TRACE(y);
    Heard heard;
    DvProgress progress;
    EXPECT_EQ(stroke(y, 400, heard, progress), "");
    EXPECT_GE(heard.calls, kDashes);
    EXPECT_EQ(progress.work > kDashes, y < 0);

    Heard stopping{.stop_after = kDashes / 2};
    DvProgress stopped;
    EXPECT_EQ(stroke(y, 400, stopping, stopped), "Abort");
    EXPECT_EQ(stopping.calls, kDashes / 2);
  }
}

// A stroke of more dashes than about a quarter of a million is refused once it has laid them.
TEST(Stroker, RefusesAStrokeOfTooManyDashes) {
  const double dashes[] = {0.01, 0.01};
  StrokePen pen;
  pen.dashes = dashes;
  pen.style.width = 4;
  const auto stroke = [&](int dashes_laid) {
    std::vector<tk_PathNode> nodes = {{{10, 10}, PthKind::kMove}};
    // Back and forth across the box, 180 units each way.
    for (int i = 0; i * 9000 < dashes_laid; ++i)
      nodes.push_back({{i % 2 ? 10.0 : 190.0, 10 + i * 0.1}, PthKind::kLine});
    ScanConverter converter;
    converter.Reset(kBox);
    return RaisedBy([&] { Stroker().AddStroke(converter, nodes, pen); });
  };
  EXPECT_EQ(stroke(200'000), "");
  EXPECT_EQ(stroke(300'000), "LimitCheck");
}

}  // namespace
}  // namespace veltrip
