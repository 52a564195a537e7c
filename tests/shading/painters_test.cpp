// Each painter's pieces are tested at a grid of points, against the shading's own formula.
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "color/clr_separation.h"
#include "color/device_spaces.h"
#include "geometry/arc.h"
#include "runtime/scope.h"
#include "runtime/settings.h"
#include "shading/axial.h"
#include "support/test_functions.h"

namespace veltrip {
namespace {

using enum ShadingType;
using Gray = std::optional<double>;  // none where nothing is painted
using Formula = std::function<Gray(GxPoint)>;

constexpr GxRect kPage = {0, 0, 100, 100};
constexpr double kUnitsPerInch = 20;

// A shading whose dictionary is a map of keys to number lists. Values under DataSource are handed
// over as they are, already unpacked, so only the ShaderData test deals with packed bits.
class TestSpec final : public ShaderSpec {
  GCO_CLASS(TestSpec, ShaderSpec);

 public:
  TestSpec(ShadingType type, Keys keys, std::vector<Ref<Function>> functions = {}, GxRect bbox = {},
           Ref<Clr> space = ClrGray::New())
      : ShaderSpec(type, space, bbox, functions), keys_(std::move(keys)) {
    if (keys_.contains("DataSource")) SetData(ShaderData(keys_["DataSource"]));
  }

  std::optional<Numbers> GetNumbers(std::string_view key) override {
    return keys_.contains(key) ? std::optional(keys_.find(key)->second) : std::nullopt;
  }
  // A missing key reads as 0. A key that is present must hold at least one number, of which the
  // first is used, cut toward zero.
  int GetInt(std::string_view key) override {
    return static_cast<int>(GetNumbers(key).value_or(Numbers{0})[0]);
  }
  GxMatrix GetMatrix() const override { return to_device; }

  GxMatrix to_device;

 private:
  Keys keys_;
};

// Keeps the last colour painted at each of its probes.
class Probes final : public ShaderEx {
  GCO_CLASS(Probes, ShaderEx);

 public:
  Probes() {
    // Gives 21 rows of 22 points, row by row. The offsets and steps never land on a whole number,
    // so no probe lies on a level or upright edge at whole coordinates.
    for (double y = 1.37; y < 100; y += 4.9) {
      for (double x = 1.13; x < 100; x += 4.7) probes.emplace_back(GxPoint{x, y}, std::nullopt);
    }
  }

  void End() override {}
  // The step that goes over the budget is still added, so counted can end above it; a total equal
  // to the budget still lets the painter go on.
  bool Count(uint64_t steps) override {
    counted += steps;
    return counted <= budget;
  }
  int StepsFor(ShadingType type, GxPoint from, GxPoint to) override {
    return Steps(type, from.Distance(to) / kUnitsPerInch);
  }
  double PixelsFor(GxPoint from, GxPoint to) override { return from.Distance(to); }
  void ClipRect(const GxRect& rect) override { clip_ = rect; }

  void FillPolygon(std::span<const GxPoint> points, std::span<const double> color,
                   bool curved) override {
    if (curved) ++n_curved;
    std::vector<GxPoint> outline;
    if (!curved) outline.assign(points.begin(), points.end());
    // Each cubic ends where the next begins, so the index moves by 3, and 13 points make four
    // curves. Each is sampled at t = 0, 0.25, 0.5 and 0.75; its end comes from the next curve, or
    // from closing the outline.
    for (size_t i = 0; curved && i + 3 < points.size(); i += 3) {
      for (double t = 0; t < 1; t += 0.25)
        outline.push_back(
            EvaluateBezier({points[i], points[i + 1], points[i + 2], points[i + 3]}, t));
    }
    const GxRect box = GxRect::BBox(outline);
    Fill(color, [&](GxPoint p) { return box.Contains(p) && IsInside(outline, p); });
  }

  void FillRing(const ShadeCircle* a, const ShadeCircle* b,
                std::span<const double> color) override {
    // A probe in exactly one of the circles is painted. As a null circle holds nothing, a ring
    // with one null fills the other's whole disc.
    Fill(color, [&](GxPoint p) { return IsInside(a, p) != IsInside(b, p); });
  }

  void FillArcPolygon(const ShadeCircle& circle, std::span<const GxPoint> points, bool clockwise,
                      std::span<const double> color) override {
    const auto angle = [&](GxPoint p) {
      return std::atan2(p.y - circle.center.y, p.x - circle.center.x);
    };
    const double start = angle(points.back());
    // The arc runs from the last point back to the first. Taking a full turn off an anticlockwise
    // sweep reaches the same angle the other way: a quarter turn of pi/2 becomes -3pi/2.
    const double sweep = SHADE_AngleSweep(start, angle(points.front()), true) -
                         (clockwise ? 2 * std::numbers::pi : 0);
    std::vector<GxPoint> outline(points.begin(), points.end());
    for (double t = 0; t < 1; t += 0.01)
      outline.push_back(circle.center +
                        GxPoint{std::cos(start + t * sweep), std::sin(start + t * sweep)} *
                            circle.radius);
    FillPolygon(outline, color, false);
  }

  void FillCirclePolygon(const ShadeCircle& circle, std::span<const GxPoint> polygon,
                         std::span<const double> color) override {
    Fill(color, [&](GxPoint p) { return IsInside(&circle, p) != IsInside(polygon, p); });
  }

  std::vector<std::pair<GxPoint, Gray>> probes;
  int n_pieces = 0;
  int n_curved = 0;
  uint64_t counted = 0;  // the work that the painter told of
  uint64_t budget = UINT64_MAX;

 private:
  static bool IsInside(const ShadeCircle* circle, GxPoint p) {
    return circle && p.Distance(circle->center) < circle->radius;
  }

  static bool IsInside(std::span<const GxPoint> outline, GxPoint p) {
    bool inside = false;
    // Starting from the last point takes in the closing edge; the outline must not be empty.
    GxPoint from = outline.back();
    for (const GxPoint to : outline) {
      // An edge counts when its ends lie on different sides of p.y. Using the same strict
      // comparison at both ends counts a vertex that the line passes through once and leaves out
      // level edges, so the interpolation never divides by zero.
      if ((from.y > p.y) != (to.y > p.y))
        inside ^= p.x < Interpolate(p.y, {from.y, to.y}, {from.x, to.x});
      from = to;
    }
    return inside;
  }

  void Fill(std::span<const double> color, FunctionRef<bool(GxPoint)> covers) {
    ++n_pieces;
    for (auto& [point, gray] : probes) {
      // Only the first component is kept, and a later piece overwrites an earlier one, as paint
      // does.
      if (covers(point) && clip_.Contains(point)) gray = color[0];
    }
  }

  GxRect clip_ = kPage;
};

// Paints spec inside extent and returns the probes. The output is set and the extent reset and
// clipped before Paint; the reset matters because ExpectFormula paints one spec twice with
// different extents.
Ref<Probes> Paint(const Ref<TestSpec>& spec, const GxRect& extent = kPage,
                  uint64_t budget = UINT64_MAX) {
  const Ref<Probes> output = Make<Probes>();
  output->budget = budget;
  const Ref<Shader> painter = Shader::Create(*spec);
  painter->SetOutput(*output);
  spec->ResetExtent();
  spec->ClipExtent(extent);
  painter->Paint();
  return output;
}

// Compares a painting with the formula at each probe. An unpainted point counts as -1, so one that
// only the painting or only the formula colours is off by at least 1 for grays from 0 up.
void ExpectFormula(const Ref<TestSpec>& spec, const Formula& formula, double tolerance) {
  const Ref<Probes> whole = Paint(spec);
  for (const auto& [point, gray] : whole->probes) {
    ASSERT_NEAR(gray.value_or(-1), formula(point).value_or(-1), tolerance)
        << point.x << " " << point.y;
  }
  // A band shows exactly what the page does.
  const GxRect band = {0, 40, 100, 60};
  const Ref<Probes> banded = Paint(spec, band);
  // Both paintings build the same probes in the same order, so one index is one point. The match
  // is exact: clipping to the band may leave out pieces but must not change a colour inside it.
  for (size_t i = 0; i < whole->probes.size(); ++i) {
    if (!band.Contains(whole->probes[i].first)) continue;
    ASSERT_EQ(banded->probes[i].second, whole->probes[i].second);
  }
}

std::vector<Ref<Function>> Square() { return {FunctionOf(Power({0}, {1}, 2))}; }

TEST(Painters, Axial) {
  // In turn: both ends extended; a reversed domain; a page that lies before the axis and shows
  // only the start colour; a page past an end that is not extended, so nothing is painted; an axis
  // 180000 long; and a domain of one value.
  const struct {
    Numbers coords, extend, domain;
  } cases[] = {
      {{20, 10, 80, 70}, {1, 1}, {0, 1}},       {{60, 20, 40, 30}, {1, 0}, {1, 0}},
      {{101, 101, 200, 150}, {1, 0}, {0.5, 1}}, {{-50, 0, -9, 0}, {1, 0}, {0, 1}},
      {{0, -9e4, 0, 9e4}, {0, 0}, {-1, 2}},     {{10, 0, 90, 0}, {0, 0}, {0.5, 0.5}},
  };
  for (const auto& test : cases) {
    const Formula formula = [&](GxPoint p) -> Gray {
      const Numbers& c = test.coords;
      const GxPoint axis = {c[2] - c[0], c[3] - c[1]};
      // The projection onto the axis as a fraction of its length. For {20, 10, 80, 70} the point
      // (50, 40) gives (1800 + 1800) / 7200 = 0.5, and so a gray of 0.25.
      const double s = ((p.x - c[0]) * axis.x + (p.y - c[1]) * axis.y) / std::pow(axis.Length(), 2);
      if ((s < 0 && !test.extend[0]) || (s > 1 && !test.extend[1])) return std::nullopt;
      return Square()[0]->Evaluate(Interval{test.domain[0], test.domain[1]}.At(ClampUnit(s)));
    };
    const Keys keys = {{"Coords", test.coords}, {"Extend", test.extend}, {"Domain", test.domain}};
    for (const auto& functions : {Square(), {Calculator(1, 1, "{dup mul}")}}) {
      SCOPED_TRACE(&test - cases);
      if (test.coords[3] < 1e4) {
        ExpectFormula(Make<TestSpec>(kAxial, keys, functions), formula, 0.05);
      } else {
        EXPECT_NEAR(*Paint(Make<TestSpec>(kAxial, keys, functions))->probes[0].second, 0.25, 0.025);
      }
    }
  }
}

TEST(Painters, AxialRampsFollowTheConvertedColor) {
  const Ref<Clr> spot = ClrSep::New("Spot", ClrGray::New(), Square()[0].get());
  const Ref<TestDict> hard_stop =
      Stitched({Power({0}, {0.9}), Power({0.9}, {0.2}), Power({0.2}, {0.2})}, {0.5, 0.501});
  const std::vector functions = {FunctionOf(hard_stop)};
  const Ref<TestSpec> spec = Make<TestSpec>(
      kAxial, Keys{{"Coords", {-20, 0, 80, 0}}, {"Extend", {1, 1}}}, functions, kPage, spot);
  const Ref<Axial> painter = Axial::New(*spec);
  ASSERT_TRUE(painter->SetupFor(ColorModel::kGray));
  EXPECT_FALSE(painter->HasExactSlice());
  // The axis starts at -20, left of the page, so its start extension shows nothing, while the one
  // past the end fills x from 80 to 100.
  EXPECT_FALSE(painter->GetDeviceExtendPolygon(0));
  EXPECT_EQ(GxRect::BBox(painter->GetDeviceExtendPolygon(1)->points), (GxRect{80, 0, 100, 100}));

  double reached = 0;
  for (const AxialRamp& ramp : painter->GetDeviceRamps(1)) {
    // Ramps have to join without gaps: each starts where the last one ended, from the page's edge
    // at 0 up to 80.
    EXPECT_NEAR(ramp.a0.x, std::exchange(reached, ramp.a1.x), 1e-9);
    if (ramp.a1.x - ramp.a0.x < 1) continue;
    const double tint = functions[0]->Evaluate(((ramp.a0.x + ramp.a1.x) / 2 + 20) / 100);
    EXPECT_NEAR((ramp.color0[0] + ramp.color1[0]) / 2, tint * tint, 3 / 255.0);
  }
  EXPECT_NEAR(reached, 80, 1e-9);
}

TEST(Painters, Radial) {
  const Numbers cases[] = {
      {50, 50, 10, 50, 50, 40},
      {50, 50, 45, 40, 55, 5},
      {30, 50, 8, 70, 50, 24},
      {30, 30, 25, 70, 70, 10},
      {20, 40, 15, 80, 70, 15},
      {10, 50, 30, 60, 50, 28},
      {40, 50, 0, 70, 55, 25},
      {-40, 50, 5, -20, 50, 24},
      // Circles that touch from inside, so that each extension sweeps a half-plane or a disc.
      {40, 50, 10, 50, 50, 20},
      {50, 40, 5, 50, 60, 25},
      {50, 50, 30, 60, 50, 20},
  };
  for (const Numbers& c : cases) {
    for (const Numbers& extend : {Numbers{0, 0}, {1, 0}, {1, 1}}) {
      // The last circle through the point decides.
      const Formula formula = [&](GxPoint p) -> Gray {
        const GxPoint move = {c[3] - c[0], c[4] - c[1]};
        const GxPoint from = p - GxPoint{c[0], c[1]};
        const double growth = c[5] - c[2];
        // The circle at s has its centre moved by s * move and a radius of c[2] + s * growth.
        // Putting the point on it gives a s^2 - 2 b s + rest = 0. For {50, 50, 10, 50, 50, 40} and
        // a point 25 from the centre, a = -900, b = 300 and rest = 525, so root = 750 and the
        // larger s is 0.5, a gray of 0.25.
        const double a = move.x * move.x + move.y * move.y - growth * growth;
        const double b = from.x * move.x + from.y * move.y + c[2] * growth;
        const double rest = from.x * from.x + from.y * from.y - c[2] * c[2];
        // With no real root this is NaN, which fails the comparisons below, so the point counts as
        // unpainted.
        const double root = std::sqrt(b * b - a * rest);
        // a is 0 when the circles touch from inside, which leaves a linear equation. Otherwise
        // dividing root by |a| puts the larger s first whatever the sign of a.
        const std::vector<double> roots =
            a == 0 ? std::vector{rest / (2 * b)}
                   : std::vector{b / a + root / std::fabs(a), b / a - root / std::fabs(a)};
        for (const double s : roots) {
          if (c[2] + s * growth >= 0 && (s >= 0 || extend[0]) && (s <= 1 || extend[1]))
            return std::pow(ClampUnit(s), 2);
        }
        return std::nullopt;
      };
      SCOPED_TRACE(testing::PrintToString(c) + testing::PrintToString(extend));
      ExpectFormula(Make<TestSpec>(kRadial, Keys{{"Coords", c}, {"Extend", extend}}, Square()),
                    formula, 0.02);
    }
  }
}

TEST(Painters, FunctionalFollowsItsMatrixWithinTheBBox) {
  const GxMatrix turn = {20, 20, -45, 45, 50, 5};
  const GxRect bbox = {0, 0, 70, 100};
  const Keys keys = {{"Matrix", {20, 20, -45, 45, 50, 5}}, {"Domain", {0, 2, 0, 1}}};
  const Formula formula = [&](GxPoint p) -> Gray {
    const GxPoint at = turn.ITransform(p);
    if (!bbox.Contains(p) || !GxRect{0, 0, 2, 1}.Contains(at)) return std::nullopt;
    // The program's first input stops at 1 although the domain runs to 2: at (1.5, 0.5) the value
    // is 0.5, not 0.75.
    return std::min(at.x, 1.0) * at.y;
  };
  ExpectFormula(Make<TestSpec>(kFunctional, keys, std::vector{Calculator(2, 1, "{mul}")}, bbox),
                formula, 0.025);
}

TEST(Painters, Meshes) {
  // Every mesh covers x from 0 to 100 and y from 0 to 90, in the colour of this plane.
  const auto plane = [](double x, double y) { return 0.006 * x + 0.004 * y; };
  // The first number of a vertex is its flag: 0 starts a triangle with the next two vertices, 1
  // continues from the last two, and 2 from the first and last of the triangle before. So 1 makes
  // (0, 90), (50, 0), (100, 90), and 2 makes (50, 0), (100, 45), (100, 0). The vertex with flag 3
  // must add nothing.
  Numbers free_form;
  for (const Numbers& v : {Numbers{0, 0, 0},
                           {0, 0, 90},
                           {0, 50, 0},
                           {1, 100, 90},
                           {0, 50, 0},
                           {0, 100, 90},
                           {0, 100, 45},
                           {2, 100, 0},
                           {3, 0, 100}}) {
    free_form.insert(free_form.end(), {v[0], v[1], v[2], plane(v[1], v[2])});
  }
  Numbers lattice;
  for (const double y : {0, 30, 90}) {
    for (const double x : {0, 20, 100}) lattice.insert(lattice.end(), {x, y, plane(x, y)});
  }
  lattice.insert(lattice.end(), {0, 100, 1});

  // The second patch starts from the first's edge at x = 60, and so runs downward.
  const auto patches = [&](size_t n_points) {
    constexpr int kRows[] = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 2, 1, 1, 1, 2, 2};
    constexpr int kColumns[] = {0, 1, 2, 3, 3, 3, 3, 2, 1, 0, 0, 0, 1, 2, 2, 1};
    Numbers data = {0};
    for (size_t i = 0; i < n_points; ++i)
      data.insert(data.end(), {kRows[i] * 20.0, kColumns[i] * 30.0});
    // The closing 2 is the flag of a second patch that shares an edge with the first, so what
    // follows gives only points 4 onward and two colours, for (100, 0) and (100, 90).
    data.insert(data.end(), {plane(0, 0), plane(0, 90), plane(60, 90), plane(60, 0), 2});
    for (size_t i = 4; i < n_points; ++i)
      data.insert(data.end(), {60 + kRows[i] * 40 / 3.0, 90 - kColumns[i] * 30.0});
    // The last three numbers begin a patch that is never completed and must paint nothing.
    data.insert(data.end(), {plane(100, 0), plane(100, 90), 1, 5, 5});
    return data;
  };

  const std::pair<ShadingType, Numbers> cases[] = {
      {kFreeForm, free_form}, {kLattice, lattice}, {kCoons, patches(12)}, {kTensor, patches(16)}};
  for (const auto& [type, data] : cases) {
    for (const bool squared : {false, true}) {
      SCOPED_TRACE(static_cast<int>(type));
      const Keys keys = {{"DataSource", data}, {"VerticesPerRow", {3}}};
      const Formula formula = [&](GxPoint p) {
        return p.y > 90 ? Gray() : std::pow(plane(p.x, p.y), squared ? 2 : 1);
      };
      ExpectFormula(Make<TestSpec>(type, keys, squared ? Square() : std::vector<Ref<Function>>()),
                    formula, 1 / 36.0);
    }
  }
}

TEST(Painters, BadGeometryCostsLittle) {
  // most_pieces is 0 where nothing should show, as with an axis of no length, and otherwise a
  // ceiling that keeps huge coordinates from causing huge loops.
  const struct {
    ShadingType type;
    Keys keys;
    int most_pieces;
  } cases[] = {
      {kAxial, {{"Coords", {5, 5, 5, 5}}, {"Extend", {1, 1}}}, 0},
      {kAxial, {{"Coords", {NAN, 0, 1, 1}}}, 0},
      {kAxial, {{"Coords", {-1e300, 0, 1e300, 1}}}, 4096},
      {kRadial, {{"Coords", {0, 0, 0, 9, 9, 0}}, {"Extend", {1, 1}}}, 0},
      {kRadial, {{"Coords", {0, 0, 0, 1e30, 0, 2e30}}}, 4096},
      {kRadial, {{"Coords", {0, 0, 1, INFINITY, 0, NAN}}}, 0},
      {kFunctional, {{"Domain", {0, 0, 0, 1}}}, 0},
      {kFunctional, {{"Matrix", {1e30, 0, 0, 1e30, 0, 0}}}, 1},
      {kFreeForm, {{"DataSource", {0, 0, 0, 0, 0, NAN, 0, 1, 0, 9, 9}}}, 0},
      {kFreeForm, {{"DataSource", {0, 0, 0, 0, 0, 1e9, 0, 1e9, 0, 0, 1e9, NAN}}}, 4096},
      {kFreeForm, {{"DataSource", {0, 0, 0, -1e308, 0, 100, 0, 1e308, 0, 0, 100, 0}}}, 1},
      {kLattice, {{"DataSource", Numbers(12)}, {"VerticesPerRow", {2e9}}}, 0},
      {kLattice, {{"DataSource", Numbers(12)}, {"VerticesPerRow", {1}}}, 0},
  };
  for (const auto& test : cases) {
    EXPECT_LE(Paint(Make<TestSpec>(test.type, test.keys, Square()))->n_pieces, test.most_pieces)
        << &test - cases;
  }
  EXPECT_EQ(RaisedBy([] {
              Paint(Make<TestSpec>(kRadial, Keys{{"Coords", {1, 2, 3}}}, Square()));
            }),
            "SyntaxError");
  EXPECT_EQ(RaisedBy([] {
              Paint(Make<TestSpec>(kAxial, Keys{{"Coords", {0, 0, 1, 1}}}));
            }),
            "SyntaxError");
}

// However fine the settings ask for pieces, none is much smaller than a device pixel.
TEST(Painters, MeshesAreNotCutBelowAPixel) {
  ini_SetInt("ShaderPPI6", 100000);
  // The setting outlives the test, so it is put back even when an exception ends the test early.
  const ScopeExit restore([] { ini_SetInt("ShaderPPI6", 24); });
  const Numbers small_patch = {0,  0, 0,  0, 3,  0, 7, 0, 10, 3, 10, 7, 10, 10, 10,
                               10, 7, 10, 3, 10, 0, 7, 0, 3,  0, 0,  1, 0,  1};
  EXPECT_LE(Paint(Make<TestSpec>(kCoons, Keys{{"DataSource", small_patch}}))->n_pieces, 512);
}

// A triangle whose colour a function makes from one parameter is cut into bands along it, as
// many as the change of colour needs, where halving it would make some as many again for each
// halving of the change.
TEST(Painters, TrianglesOfAFunctionAreCutIntoBands) {
  const Numbers triangle = {0, 0, 0, 0, 0, 100, 0, 0.5, 0, 100, 50, 1};
  const Ref<Probes> output = Paint(Make<TestSpec>(kFreeForm, Keys{{"DataSource", triangle}},
                                                  std::vector{FunctionOf(Power({0}, {1}, 1))}));
  // The parameter runs from 0 to 1, so 36 equal bands keep each step of gray to 1/36, the
  // tolerance that the mesh test uses; 72 allows twice that.
  EXPECT_GE(output->n_pieces, 36);
  EXPECT_LE(output->n_pieces, 72);
}

// A patch is cut no finer than what it covers on the device can show: one folded onto a line of
// some 130 pixels, with its colour changing along it, makes a piece or so for each pixel of the
// line. A piece whose sides the device draws straight is filled as a polygon.
TEST(Painters, PatchesCostWhatTheyCover) {
  const auto patch = [](std::function<GxPoint(int)> boundary, Numbers colors = {0, 0.3, 0.6, 1}) {
    Numbers data = {0};
    for (int i = 0; i < 12; ++i) data.insert(data.end(), {boundary(i).x, boundary(i).y});
    data.insert(data.end(), colors.begin(), colors.end());
    return Make<TestSpec>(kCoons, Keys{{"DataSource", data}});
  };
  const Ref<Probes> folded = Paint(patch([](int i) { return GxPoint{i * 8.0, i * 8.0}; }));
  EXPECT_GT(folded->n_pieces, 16);
  EXPECT_LE(folded->n_pieces, 256);

  // Round the boundary of the square from (10, 10) to (90, 90), a third of a side at a time.
  const auto square = [](int i, double bulge) {
    constexpr GxPoint kCorners[] = {{10, 10}, {10, 90}, {90, 90}, {90, 10}, {10, 10}};
    const GxPoint from = kCorners[i / 3];
    const GxPoint side = kCorners[i / 3 + 1] - from;
    // Shifts the two inner points of a side at right angles to it and leaves the corners alone, so
    // the sides still meet. With a bulge of 0.2 and i = 1, (10, 36.7) moves 16 units to (26,
    // 36.7).
    const GxPoint out = GxPoint{side.y, -side.x} * (i % 3 == 0 ? 0 : bulge);
    return from + side * ((i % 3) / 3.0) + out;
  };
  const Ref<Probes> straight = Paint(patch([&](int i) { return square(i, 0); }));
  EXPECT_GT(straight->n_pieces, 16);
  EXPECT_EQ(straight->n_curved, 0);
  // Changing one way only, the colour is painted in strips across that way.
  const Ref<Probes> strips = Paint(patch([&](int i) { return square(i, 0); }, {0, 0, 1, 1}));
  EXPECT_LE(strips->n_pieces, 128);
  const Ref<Probes> bulging = Paint(patch([&](int i) { return square(i, 0.2); }, {1, 1, 1, 1}));
  EXPECT_EQ(bulging->n_pieces, 1);
  EXPECT_EQ(bulging->n_curved, 1);
  for (size_t i = 0; i < straight->probes.size(); ++i) {
    const GxPoint point = straight->probes[i].first;
    if (point.x < 10 || point.x > 90 || point.y < 10 || point.y > 90) continue;
    // The colour runs along x from 0 to 0.3 and 1 to 0.6 between the two sides.
    const double u = (point.x - 10) / 80;
    const double v = (point.y - 10) / 80;
    // Bilinear between the corner colours 0, 0.3, 0.6 and 1; at the middle, where u = v = 0.5, it
    // is 0.475.
    const double expected = (1 - u) * (1 - v) * 0 + (1 - u) * v * 0.3 + u * v * 0.6 + u * (1 - v);
    EXPECT_NEAR(straight->probes[i].second.value_or(-1), expected, 1 / 36.0) << point.x;
  }
}

// Each painter tells its output of its work as it goes, and stops once the output says so.
TEST(Painters, CountTheirWorkAndStopWhenTold) {
  Numbers triangles, patches, tensors;
  for (int i = 0; i < 3; ++i) {
    triangles.insert(triangles.end(), {0, 0, 0, 0, 0, 100, 0, 1, 0, 0, 100, 0.5});
    const Numbers flag = {0};
    const Numbers boundary = {0,   0,   0,   33, 0,   67, 0,   100, 33, 100, 67, 100,
                              100, 100, 100, 67, 100, 33, 100, 0,   67, 0,   33, 0};
    const Numbers inner = {33, 33, 33, 67, 67, 67, 67, 33};
    const Numbers colors = {0, 1, 0, 1};
    for (Numbers* data : {&patches, &tensors}) {
      data->insert(data->end(), flag.begin(), flag.end());
      data->insert(data->end(), boundary.begin(), boundary.end());
      // Tensor patches give four inner points between the boundary and the colours, so the order
      // of these inserts is the layout of the data.
      if (data == &tensors) data->insert(data->end(), inner.begin(), inner.end());
      data->insert(data->end(), colors.begin(), colors.end());
    }
  }
  Numbers lattice;
  for (const double y : {0, 50, 100}) {
    for (const double x : {0, 50, 100}) lattice.insert(lattice.end(), {x, y, x / 100});
  }
  const std::vector<Ref<Function>> program = {Calculator(2, 1, "{mul}")};
  const std::vector<Ref<Function>> one_input = {Calculator(1, 1, "{dup mul}")};
  const struct {
    ShadingType type;
    Keys keys;
    std::vector<Ref<Function>> functions;
  } cases[] = {
      {kAxial, {{"Coords", {0, 0, 100, 0}}}, one_input},
      {kRadial, {{"Coords", {50, 50, 0, 50, 50, 70}}}, one_input},
      {kFunctional, {{"Matrix", {100, 0, 0, 100, 0, 0}}}, program},
      {kFreeForm, {{"DataSource", triangles}}, {}},
      {kLattice, {{"DataSource", lattice}, {"VerticesPerRow", {3}}}, {}},
      {kCoons, {{"DataSource", patches}}, {}},
      {kTensor, {{"DataSource", tensors}}, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(static_cast<int>(test.type));
    const Ref<Probes> whole = Paint(Make<TestSpec>(test.type, test.keys, test.functions));
    EXPECT_GT(whole->counted, static_cast<uint64_t>(whole->n_pieces));
    const Ref<Probes> cut =
        Paint(Make<TestSpec>(test.type, test.keys, test.functions), kPage, whole->counted / 2);
    EXPECT_GT(cut->n_pieces, 0);
    EXPECT_LT(cut->n_pieces, whole->n_pieces);
    // The last report may pass the budget before the painter learns to stop; 64 allows for that
    // one and for little more.
    EXPECT_LE(cut->counted, whole->counted / 2 + 64);
  }
}

// A device matrix that all but folds shading space onto a line shows a thin band of the domain,
// whose box holds it all: only the few cells of each row that lie near the band are painted.
TEST(Painters, AFoldingMatrixCostsWhatCanBeSeen) {
  const Ref<TestSpec> spec = Make<TestSpec>(kFunctional, Keys{{"Domain", {0, 10000, 0, 10000}}},
                                            std::vector{Calculator(2, 1, "{add}")});
  // With M = 2147483647, x = M (u - v) and y = x + 0.01 v. The determinant is about 0.01 M, not
  // zero, so the matrix can be inverted. As v goes from 0 to 10000, y - x goes from 0 to 100, and
  // only points with u within about 5e-8 of v land on the page.
  spec->to_device = {2147483647, 2147483647, -2147483647, -2147483646.99, 0, 0};
  const Ref<Probes> output = Make<Probes>();
  const Ref<Shader> painter = Shader::Create(*spec);
  painter->SetOutput(*output);
  spec->ResetExtent();
  ASSERT_TRUE(spec->ClipExtentDevice(kPage));
  EXPECT_TRUE(tk_RectIntersect(spec->GetExtent().rect, {0, 0, 10000, 10000}));
  painter->Paint();
  EXPECT_GT(output->n_pieces, 0);
  // Eight cells for each of 4096 rows is 32768, out of some 16.8 million in the box.
  EXPECT_LT(output->n_pieces, 8 * 4096);  // of 4096 by 4096 cells
}

TEST(ShaderData, UnpacksWholeVerticesFromByteBoundaries) {
  Keys keys = {{"BitsPerFlag", {4}},
               {"BitsPerCoordinate", {4}},
               {"BitsPerComponent", {1}},
               {"Decode", {0, 30, 15, 0, 0.25, 1}}};
  // A vertex takes 4 + 4 + 4 + 1 = 13 bits, padded to 16. 0x01 0x28 holds flag 0, x 1, y 2 and
  // colour bit 1, which Decode turns into 2, 13 and 1. In 0x5F 0xF7 the flag 5 keeps its low two
  // bits, 1, and the final 0x11 is no whole vertex.
  const std::vector<uint8_t> packed = {0x01, 0x28, 0x5F, 0xF7, 0x11};
  const auto unpack = [&](ShadingType type) {
    const ShaderData data = ShaderData::Unpack(*Make<TestSpec>(type, keys), packed);
    return Numbers(data.Values().begin(), data.Values().end());
  };
  EXPECT_THAT(unpack(kFreeForm),
              testing::Pointwise(testing::DoubleEq(), Numbers{0, 2, 13, 1, 1, 30, 0, 0.25}));
  EXPECT_TRUE(unpack(kCoons).empty());
  keys.erase("BitsPerFlag");
  // Without flags a vertex has 9 bits, still padded to two bytes, so five bytes give two vertices
  // of three values.
  EXPECT_EQ(unpack(kLattice).size(), 6U);
  EXPECT_EQ(RaisedBy([&] { unpack(kFreeForm); }), "SyntaxError");

  // A few bits of a vertex become four doubles, so a mesh of millions is cut to whole vertices.
  const Keys tiny = {{"BitsPerFlag", {2}},
                     {"BitsPerCoordinate", {1}},
                     {"BitsPerComponent", {1}},
                     {"Decode", {0, 1, 0, 1, 0, 1}}};
  // Five bits pad to one byte, so each byte is a vertex of four values and the input holds four
  // times the limit.
  const std::vector<uint8_t> millions(ShaderData::kMaxValues, 0x30);
  const size_t n_values =
      ShaderData::Unpack(*Make<TestSpec>(kFreeForm, tiny), millions).Values().size();
  EXPECT_EQ(n_values, ShaderData::kMaxValues);
}

}  // namespace
}  // namespace veltrip
