#include "raster/agg/stroker.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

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

}  // namespace
}  // namespace veltrip
