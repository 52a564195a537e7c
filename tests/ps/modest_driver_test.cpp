// Painting for drivers that can do less than the renderer's.
#include <gtest/gtest.h>

#include <functional>

#include "driver/ps_dv_null.h"
#include "ps/graphics/ply.h"
#include "ps/ps_machine.h"

namespace veltrip {
namespace {

// Notes each clip, line and polygon as a word with the size of its box.
class Recorder final : public PsiDriver {
  GCO_CLASS(Recorder, PsiDriver);

 public:
  explicit Recorder(std::function<void(DvCaps&)> limit) : limit_(std::move(limit)) {}

  DvAnswer Handle(DvRequest request, DvArgs* args, DvContext& context) override {
    if (request == DvRequest::kOpen) {
      // The null driver fills in a full set of capabilities first, and the lines below then lower
      // some. The test's own limit comes last, so it can override those as well.
      PsDvNull::New()->Handle(request, args, context);
      context.caps.fonts = context.caps.text = false;
      context.caps.vector_cliplvl = context.caps.image_cliplvl = -1;
      limit_(context.caps);
    } else if (request == DvRequest::kClip) {
      // The number is how many paths make up the clip, not a size: 1 without a clip of the
      // program's own, 2 after one rectclip.
      log += Format("clip:%d ", static_cast<int>(static_cast<DvClipArgs*>(args)->paths.size()));
    } else if (request == DvRequest::kLine) {
      Note("line", *static_cast<DvLineArgs*>(args)->path);
    } else if (request == DvRequest::kPoly) {
      Note("poly", *static_cast<DvPolyArgs*>(args)->path);
    }
    return DvAnswer::kDone;
  }

  std::string log;

 private:
  // With the number of subpaths when there are more than one.
  void Note(const char* kind, const Pth& path) {
    const GxRect box = path.GetBBox();
    size_t subpaths = 0;
    path.ForEachSubpath([&](size_t, size_t) { ++subpaths; });
    // Two dashes that span 17 by 0 give `line:17x0/2`, and a circle sent with its curves gives
    // `poly:18x18~`.
    log += Format("%s:%dx%d%s%s ", kind, RoundToPixel(box.Width()), RoundToPixel(box.Height()),
                  path.HasCurves() ? "~" : "",
                  subpaths > 1 ? Format("/%d", static_cast<int>(subpaths)) : "");
  }

  std::function<void(DvCaps&)> limit_;
};

std::string Requests(std::function<void(DvCaps&)> limit, std::string_view program) {
  const Ref<Recorder> recorder = Make<Recorder>(std::move(limit));
  // The machine is a temporary and is shut down before the log is read; the recorder outlives it
  // through the reference held here.
  EXPECT_EQ(PsMachine(recorder).Run(program), "");
  return recorder->log;
}

TEST(ModestDriver, AnUnchangedClipIsSentOnceAndWhatMissesItNotAtAll) {
  // Both rounds set the same clip, but it appears once. The square at 20 20 lies outside the 9 by
  // 9 clip, which leaves one polygon for each round.
  EXPECT_EQ(Requests([](DvCaps&) {},
                     "2 { gsave 0 0 9 9 rectclip 0 0 5 5 rectfill "
                     "20 20 5 5 rectfill grestore } repeat"),
            "clip:2 poly:5x5 poly:5x5 ");
}

TEST(ModestDriver, StrokesBecomeOutlines) {
  const auto round_only = [](DvCaps& caps) { caps.butt_cap = false; };
  const char* const corner = "0 0 moveto 20 0 lineto 20 20 lineto ";
  EXPECT_EQ(Requests(round_only, std::string(corner) + "stroke"), "clip:1 line:20x20 ");
  // Each segment becomes a box of its own: 20 long, plus half the line width of 4 at the corner,
  // makes 22.
  EXPECT_EQ(Requests(round_only, std::string(corner) + "4 setlinewidth stroke"),
            "clip:1 poly:22x4 poly:4x22 ");
  // Dashes of 4 with gaps of 9 cover 0 to 4 and 13 to 17; the next would start at 26, past the end
  // of the line.
  EXPECT_EQ(Requests([](DvCaps& caps) { caps.n_dash = 0; },
                     "[4 9] 0 setdash 0 0 moveto 20 0 lineto stroke"),
            "clip:1 line:17x0/2 ");
}

TEST(ModestDriver, CurvesAreFlattened) {
  const char* const program = "9 9 9 0 360 arc gsave fill grestore stroke";
  EXPECT_EQ(Requests([](DvCaps&) {}, program), "clip:1 poly:18x18~ line:18x18~ ");
  // The box stays at twice the radius, and only the curve mark goes.
  EXPECT_EQ(Requests([](DvCaps& caps) { caps.pcurves = caps.lcurves = false; }, program),
            "clip:1 poly:18x18 line:18x18 ");
}

TEST(ModestDriver, AMissingRuleIsConverted) {
  const auto even_odd_only = [](DvCaps& caps) { caps.zero_wind_fill = false; };
  EXPECT_EQ(Requests(even_odd_only, "0 0 9 9 rectfill"), "clip:1 poly:9x9 ");
  // By the nonzero rule the inner square is filled too, but even-odd would leave it empty. So it
  // goes separately, after the outer square with a hole.
  EXPECT_EQ(Requests(even_odd_only, "[0 0 9 9 3 3 3 3] rectfill"), "clip:1 poly:9x9/2 poly:3x3 ");
  // Drawn twice over, a square is inside by the nonzero rule only, so it goes as a face.
  const std::string square = "0 0 moveto 9 0 lineto 9 9 lineto 0 9 lineto closepath ";
  EXPECT_EQ(Requests(even_odd_only, square + "fill"), "clip:1 poly:9x9 ");
  EXPECT_EQ(Requests(even_odd_only, square + square + "fill"), "clip:1 poly:9x9 ");
  EXPECT_EQ(Requests(even_odd_only, "9 9 9 0 720 arc fill"), "clip:1 poly:18x18 ");
  // With neither rule available, the fill must not reach the driver as a polygon.
  EXPECT_EQ(Requests([](DvCaps& caps) { caps.zero_wind_fill = caps.even_odd_fill = false; },
                     "1 1 9 2 rectfill")
                .find("poly"),
            std::string::npos);
}

TEST(ModestDriver, AClipThatItCannotTakeIsAppliedHere) {
  const std::string log =
      Requests([](DvCaps& caps) { caps.cliplvl = 1; },
               "0 0 1 1 rectfill 0 0 moveto 20 0 lineto 0 20 lineto clip newpath "
               "0 0 99 99 rectfill 30 30 moveto 40 40 lineto stroke");
  // The first fill goes out under the page clip. The triangle is more than this driver takes, so
  // the clip is withdrawn and the shapes are cut before they are sent. Only the start is pinned,
  // because how the cut shape is divided does not matter here.
  EXPECT_TRUE(log.starts_with("clip:1 poly:1x1 clip:0 poly:")) << log;
  // No shape may keep the uncut size of 99, and the stroke from 30 30 lies wholly outside the
  // triangle.
  EXPECT_EQ(log.find("99"), std::string::npos) << log;
  EXPECT_EQ(log.find("line"), std::string::npos) << log;
}

TEST(ModestDriver, ImagesBecomeOneFillForEachRunOfAColor) {
  // The matrix makes each sample 10 units wide. The three black samples form a run of two and a
  // run of one, sent as two subpaths of one polygon; the white one follows alone.
  EXPECT_EQ(Requests([](DvCaps& caps) { caps.image = false; },
                     "2 2 8 [0.1 0 0 0.1 0 0] <00 00 00 ff> image"),
            "clip:1 poly:20x20/2 poly:10x10 ");
}

// The number of parts of each face that is left.
std::vector<size_t> Faces(const std::vector<PlyPointList>& contours, FillRule rule) {
  Ply set;
  for (const PlyPointList& contour : contours) set.AddContour(contour);
  // The steps build on each other in this order, and && stops at the first that fails.
  EXPECT_TRUE(set.Split() && set.BuildContours() && set.Nest());
  set.DropOutside(rule);
  set.DropHoles();
  std::vector<size_t> parts;
  for (const Ply::Contour& face : set.Contours()) parts.push_back(face.parts.size());
  return parts;
}

PlyPointList Square(double from, double to) {
  // The first point is repeated to close the contour.
  return {{from, from}, {to, from}, {to, to}, {from, to}, {from, from}};
}

TEST(Ply, FindsTheFacesOfEachRule) {
  using Parts = std::vector<size_t>;
  const PlyPointList square = Square(0, 9);
  const PlyPointList reversed(square.rbegin(), square.rend());
  // Two points enclose no area, so the spike must not add a face or spoil the square's.
  const PlyPointList spike = {{0, 0}, {4, 4}};
  // The contour crosses itself at 4.5 4.5 and makes two triangles that wind in opposite
  // directions.
  const PlyPointList eight = {{0, 0}, {9, 9}, {9, 0}, {0, 9}, {0, 0}};
  const PlyPointList beside = {{9, 2}, {12, 2}, {12, 4}, {9, 4}, {9, 2}};
  // The nested squares have winding numbers 1, 2 and 3 from the outside in. Nonzero keeps two
  // rings of two parts each and the core; even-odd drops the middle ring, which leaves {2, 1}.
  const struct {
    std::vector<PlyPointList> contours;
    Parts nonzero;
    Parts even_odd;
  } cases[] = {
      {{square, square}, {1}, {}},
      {{square, reversed}, {}, {}},
      {{square, spike}, {1}, {1}},
      {{eight}, {1, 1}, {1, 1}},
      {{square, beside}, {1, 1}, {1, 1}},
      {{square, Square(5, 12)}, {1, 1, 1}, {1, 1}},
      {{square, Square(2, 7), Square(4, 5)}, {2, 2, 1}, {2, 1}},
  };
  for (const auto& [contours, nonzero, even_odd] : cases) {
    EXPECT_EQ(Faces(contours, FillRule::kNonZero), nonzero);
    EXPECT_EQ(Faces(contours, FillRule::kEvenOdd), even_odd);
  }
}

}  // namespace
}  // namespace veltrip
