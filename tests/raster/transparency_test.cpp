// Groups and soft masks, at both depths.

#include <climits>
#include <cstring>

#include "canvas_fixture.h"
#include "color/color_mgr.h"
#include "function/function.h"
#include "raster/agg/surface.h"
#include "raster/agg/tk_agg_xpc.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

constexpr GxRect kAll = {0, 0, 16, 16}, kLeft = {0, 0, 10, 16}, kRight = {6, 0, 16, 16};

class Inverse final : public Function {
  GCO_CLASS(Inverse, Function);

  Inverse() : Function(1, 1) {}
  void Compute(const double* in, double* out) override { *out = 1 - *in; }
};

class Transparency : public testing::TestWithParam<int> {};

void EndGroup(TestCanvas& canvas, double alpha = 1) {
  canvas->SetBlendMode(BlendMode::kNormal);
  canvas->SetFillAlpha(alpha);
  canvas->EndGroup();
}

// Two half-transparent grays overlap on a backdrop of 0.8; the second multiplies.
TEST_P(Transparency, GroupsBlendByTheirKind) {
  const struct {
    bool isolated, knockout;
    double first_only, both, second_only;
  } kCases[] = {{false, false, 0.7, 0.49, 0.56},
                {true, false, 0.7, 0.51, 0.6},
                {false, true, 0.7, 0.56, 0.56},
                {true, true, 0.7, 0.6, 0.6}};
  for (const auto& test : kCases) {
    for (const int channels : {1, 3, 4}) {
      TestCanvas canvas(16, 16, channels, GetParam());
      canvas.FillRect(kAll, {0.8});
      ASSERT_TRUE(canvas->BeginGroup({kAll, test.isolated, test.knockout}));
      canvas.FillRect(kLeft, {0.6}, 0.5);
      canvas->SetBlendMode(BlendMode::kMultiply);
      canvas.FillRect(kRight, {0.4}, 0.5);
      EndGroup(canvas, 0.5);
      for (const auto& [x, gray] :
           {std::pair{2, test.first_only}, {8, test.both}, {14, test.second_only}}) {
        const double value = channels == 4 ? 1 - canvas.At(x, 8)[3] : canvas.At(x, 8)[0];
        EXPECT_NEAR(value, (gray + 0.8) / 2, GetParam() == 8 ? 0.01 : 0.0002)
            << test.isolated << test.knockout << " at " << x << " of " << channels;
      }
    }
  }
}

// In a knockout group a soft-edged opaque disc of 0.2 is painted, then half-transparent 0.6 over
// the left, up to x = 7.5, on a backdrop of 0.8. The second takes what it covers wholly, and
// where it covers half it takes only what nothing covered more.
TEST_P(Transparency, KnockoutKeepsWhatAnEarlierObjectCoveredMore) {
  const struct {
    int x, y;
    double gray;
  } kPixels[] = {{3, 8, 0.7}, {11, 8, 0.2}, {7, 8, 0.2}, {2, 1, 0.7}, {14, 1, 0.8}};
  for (const bool isolated : {false, true}) {
    for (const int channels : {1, 3, 4}) {
      TestCanvas canvas(16, 16, channels, GetParam());
      canvas.FillRect(kAll, {0.8});
      ASSERT_TRUE(canvas->BeginGroup({kAll, isolated, true}));
      canvas->SetFillColorSpace(CLR_NewDeviceSpace(1));
      const double disc[] = {0.2};
      canvas->SetFillColor(disc);
      canvas->GetPath().AddCircle({8, 8}, 5);
      canvas->Fill(FillRule::kNonZero);
      canvas.FillRect({0, 0, 7.5, 16}, {0.6}, 0.5);
      EndGroup(canvas);
      const auto gray = [&](int x, int y) {
        return channels == 4 ? 1 - canvas.At(x, y)[3] : canvas.At(x, y)[0];
      };
      for (const auto& [x, y, expected] : kPixels) {
        EXPECT_NEAR(gray(x, y), expected, GetParam() == 8 ? 0.01 : 0.0002)
            << isolated << " at " << x << ", " << y << " of " << channels;
      }
      // Partly covered by the disc alone, and by the second alone.
      for (const auto& [x, y, low, high] : {std::tuple{11, 11, 0.25, 0.75}, {7, 1, 0.71, 0.79}}) {
        EXPECT_GT(gray(x, y), low) << isolated << " at " << x << ", " << y << " of " << channels;
        EXPECT_LT(gray(x, y), high) << isolated << " at " << x << ", " << y << " of " << channels;
      }
    }
  }
}

TEST_P(Transparency, BlendingReachesThroughNestedGroupsThatAreNotIsolated) {
  TestCanvas canvas(16, 16, 3, GetParam());
  canvas.FillRect(kAll, {0.8});
  canvas->BeginGroup({kAll});
  canvas.FillRect({0, 0, 4, 4}, {0}, 0.5);
  canvas->BeginGroup({kAll});
  canvas->SetBlendMode(BlendMode::kMultiply);
  canvas.FillRect({2, 2, 12, 12}, {0.5});
  EndGroup(canvas);
  EndGroup(canvas);
  EXPECT_TRUE(canvas.Has(1, 1, {0.4}));
  EXPECT_TRUE(canvas.Has(3, 3, {0.2}));
  EXPECT_TRUE(canvas.Has(8, 8, {0.4}));
  EXPECT_TRUE(canvas.Has(14, 14, {0.8}));
}

TEST_P(Transparency, SoftMasksHaveTheirValueInsideAndOutside) {
  const Ref<Function> inverse = Make<Inverse>();
  const Values red = {1, 0, 0}, cmyk_black = {0, 0, 0, 1};
  const struct {
    tk_SoftMaskSpec spec;
    double painted, elsewhere;
  } kCases[] = {{{kLeft, false}, 0.6, 0},
                {{kLeft, false, {}, inverse.get()}, 0.4, 1},
                {{kLeft, true}, 0.6, 0},
                {{kLeft, true, cmyk_black}, 0.6, 0},
                {{kLeft, true, red}, 0.72, 0.3},
                {{kLeft, true, red, inverse.get()}, 0.28, 0.7},
                {{{100, 100, 120, 120}, true, red}, 0.3, 0.3}};
  for (const auto& test : kCases) {
    for (const int channels : {1, 4}) {
      TestCanvas canvas(16, 16, channels, GetParam());
      const ColorMgr* const manager = &ColorMgr::Current();
      ASSERT_TRUE(canvas->BeginSoftMask(test.spec));
      canvas.FillRect({0, 0, 4, 16}, {1}, 0.6);
      ASSERT_TRUE(canvas->EndSoftMask());
      EXPECT_EQ(&ColorMgr::Current(), manager);
      canvas->GSave();
      canvas->GRestore();
      canvas.FillRect(kAll, {0});
      const auto ink = [&](int x) {
        return channels == 4 ? canvas.At(x, 8)[3] : 1 - canvas.At(x, 8)[0];
      };
      EXPECT_NEAR(ink(2), test.painted, 0.01) << &test - kCases;
      EXPECT_NEAR(ink(8), test.elsewhere, 0.01) << &test - kCases;
      EXPECT_NEAR(ink(14), test.elsewhere, 0.01) << &test - kCases;
    }
  }
}

TEST_P(Transparency, AMaskAndAClipApplyToAGroupOnce) {
  for (const bool knockout : {false, true}) {
    TestCanvas canvas(16, 16, 3, GetParam());
    canvas->BeginSoftMask({kAll, false});
    canvas.FillRect(kAll, {0}, 0.5);
    canvas->EndSoftMask();
    canvas->GetPath().AddCircle({8, 8}, 6);
    canvas->Clip(FillRule::kNonZero);
    canvas->NewPath();
    canvas->BeginGroup({kAll, true, knockout});
    canvas.FillRect(kAll, {0});
    EndGroup(canvas);
    EXPECT_TRUE(canvas.Has(8, 8, {0.5}));
    EXPECT_TRUE(canvas.Has(2, 2, {1}));
  }
}

// An isolated group over all of a blank page is painted on the page itself, and must come out as
// it does from a raster of its own, which it gets once anything is on the page.
TEST_P(Transparency, AGroupOverABlankPageLooksAsOneOfItsOwn) {
  const struct {
    BlendMode mode;
    double alpha;
    bool masked;
  } kCases[] = {{BlendMode::kScreen, 1, false},
                {BlendMode::kDifference, 0.5, false},
                {BlendMode::kNormal, 1, true}};
  for (const auto& test : kCases) {
    for (const int channels : {1, 3, 4}) {
      std::vector<std::vector<uint8_t>> pages;
      for (const bool blank : {true, false}) {
        TestCanvas canvas(16, 16, channels, GetParam());
        if (!blank) canvas.FillRect({0, 0, 1, 1}, {1});
        if (test.masked) {
          ASSERT_TRUE(canvas->BeginSoftMask({kLeft, false}));
          canvas.FillRect({0, 0, 8, 16}, {0}, 0.6);
          ASSERT_TRUE(canvas->EndSoftMask());
        }
        ASSERT_TRUE(canvas->BeginGroup({kAll, true}));
        canvas.FillRect({2, 4, 10, 12}, {0.6}, 0.5);
        canvas->SetBlendMode(test.mode);
        canvas.FillRect({6, 4, 14, 12}, {0.3});
        EndGroup(canvas, test.alpha);
        canvas->ClearSoftMask();
        canvas.FillRect({15, 15, 16, 16}, {0});
        if (test.mode == BlendMode::kScreen && channels != 4) {
          EXPECT_TRUE(canvas.Has(12, 8, {0.3}));
          EXPECT_TRUE(canvas.Has(12, 2, {1}));
        }
        const uint8_t* const data = canvas.buffer().Data();
        pages.emplace_back(data, data + canvas.buffer().DataSize());
      }
      EXPECT_EQ(pages[0], pages[1]) << &test - kCases << " with " << channels << " channels";
    }
  }
}

// On a page with wide rows, a group over all of it that paints one narrow stretch leaves the
// paper everywhere else, however much of each row the page has stored.
TEST_P(Transparency, AGroupOverAWideBlankPageLeavesThePaperBesideWhatItPaints) {
  constexpr double kWidth = 400;
  TestCanvas canvas(static_cast<int>(kWidth), 4, 3, GetParam());
  ASSERT_TRUE(canvas->BeginGroup({{0, 0, kWidth, 4}, true}));
  canvas.FillRect({200, 0, 204, 4}, {0, 0, 0}, 0.5);
  EndGroup(canvas);
  for (const int x : {0, 150, 199, 250, 399}) EXPECT_TRUE(canvas.Has(x, 2, {1, 1, 1})) << x;
  EXPECT_FALSE(canvas.Has(202, 2, {1, 1, 1}));
}

TEST_P(Transparency, WhatIsLeftOpenIsUnwound) {
  TestCanvas canvas(16, 16, 1, GetParam());
  canvas->EndGroup();
  EXPECT_FALSE(canvas->BeginGroup({{3, 3, 3, 9}}));
  EXPECT_FALSE(canvas->BeginGroup({{30, 30, 40, 40}}));
  for (int i = 0; i < 16; ++i) {
    ASSERT_TRUE(canvas->BeginGroup({kAll}));
    ASSERT_TRUE(canvas->BeginSoftMask({kAll, true}));
    canvas->EndGroup();
  }
  EXPECT_FALSE(canvas->BeginSoftMask({kAll, true}));
  EXPECT_EQ(canvas->GetImageCaps().color_model, ColorModel::kRgb);
  canvas->Unwind();
  EXPECT_EQ(canvas->GetImageCaps().color_model, ColorModel::kGray);
  canvas.FillRect(kAll, {0.25});
  EXPECT_TRUE(canvas.Has(8, 8, {0.25, 1}));
}

// The rasters of open groups stay within a budget, judged by the groups' boxes on the page, so
// that every band of it judges alike. A group past it is not begun, and what is painted in it
// goes onto the raster below; once groups end, others begin again.
TEST_P(Transparency, GroupsPastTheBudgetOfRastersAreNotBegun) {
  constexpr int kSide = 2048, kBandRows = 16;
  constexpr GxRect kPage = {0, 0, kSide, kSide};
  // A group that is not isolated keeps its pixels, RGB and alpha, and an alpha of its own.
  const uint64_t group_bytes = uint64_t{kSide} * kSide * 5 * (GetParam() / 8);
  const int fitting = static_cast<int>(tk_AggXPC::kLayerBudget / group_bytes);
  for (const int first_row : {0, kSide / 2}) {
    TestCanvas canvas(kSide, kBandRows, 3, GetParam(), first_row);
    canvas->SetPageBox({0, -first_row, kSide, kSide - first_row});
    const WarningLog log;
    for (int i = 0; i < fitting; ++i) ASSERT_TRUE(canvas->BeginGroup({kPage})) << i;
    EXPECT_FALSE(canvas->BeginGroup({kPage}));
    const double top = first_row;  // of the band, as the page's user space has it
    EXPECT_TRUE(canvas->BeginGroup({{0, top, 64, top + 64}}));
    EXPECT_FALSE(canvas->BeginGroup({kPage}));
    EXPECT_EQ(log.messages.size(), 1);
    canvas.FillRect({0, top, 8, top + 8}, {0, 0, 1}, 0.5);
    for (int i = 0; i <= fitting; ++i) EndGroup(canvas);
    EXPECT_TRUE(canvas.Has(4, 4, {0.5, 0.5, 1}));
    EXPECT_TRUE(canvas->BeginGroup({kPage}));
  }
}

// Going over the pixels of groups, as in taking in what lies beneath them, is work that a host
// can stop; a stop heard there leaves each group as it was, and the page as the groups found it.
TEST_P(Transparency, AStopIsHeardWhileGroupsGoOverTheirPixels) {
  class Watch final : public WorkWatch {
   public:
    explicit Watch(int allowed) : allowed_(allowed) {}
    void Step() override {
      if (++steps > allowed_) ERR_Raise(Error::Abort);
    }
    bool Charge(uint64_t) override { return true; }
    int steps = 0;

   private:
    int allowed_;
  };
  constexpr int kSide = 1024, kDepth = 4;
  constexpr GxRect kPage = {0, 0, kSide, kSide};
  for (const int allowed : {INT_MAX, 0}) {
    TestCanvas canvas(kSide, kSide, 3, GetParam());
    canvas.FillRect(kPage, {1, 0, 0});
    const WarningLog log;
    Watch watch(allowed);
    const std::string error = RaisedBy([&] {
      const ScopedWorkWatch watching(watch);
      for (int i = 0; i < kDepth; ++i) canvas->BeginGroup({kPage});
      canvas->SetBlendMode(BlendMode::kMultiply);
      canvas.FillRect(kPage, {0, 0, 1}, 0.5);
      for (int i = 0; i < kDepth; ++i) EndGroup(canvas);
    });
    if (allowed > 0) {
      EXPECT_EQ(error, "");
      EXPECT_GE(watch.steps, 2 * kDepth);
      EXPECT_TRUE(canvas.Has(kSide / 2, kSide / 2, {0.5, 0, 0}));
    } else {
      EXPECT_EQ(error, "Abort");
      canvas->Unwind();
      EXPECT_TRUE(canvas.Has(kSide / 2, kSide / 2, {1, 0, 0, 1}));
    }
  }
}

TEST_P(Transparency, AFlattenedPageEndsOnWhite) {
  for (const Values& color : {Values{1, 0, 0}, Values{0, 1, 1, 0}}) {
    TestCanvas canvas(16, 16, static_cast<int>(color.size()), GetParam());
    canvas->SetOutputMode(tk_OutputMode::kFlattened);
    canvas->EraseClear();
    canvas.FillRect(kLeft, color, 0.5);
    canvas->ShowPage();
    EXPECT_TRUE(
        canvas.Has(2, 2, color.size() == 3 ? Values{1, 0.5, 0.5, 1} : Values{0, 0.5, 0.5, 0, 1}));
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, Transparency, testing::Values(8, 16));

// The raster of a group as wide as a page at any resolution costs what is painted of it.
TEST(Surfaces, HoldWhatIsTouchedAndKeepItAsTheyGrow) {
  const PixelFormat format;
  const double white[] = {1, 1, 1};
  constexpr int kVast = 1 << 20;
  Surface surface(format, {0, 0, kVast, kVast}, PackedColor(format, white, 1));
  surface.Touch({10, 10, 20, 20});
  *surface.pixels().At(15, 15) = 7;
  for (const GxIRect& area : {GxIRect{30, 30, 40, 40}, GxIRect{0, 0, 5, 60}}) {
    surface.Touch(area);
    EXPECT_EQ(*surface.pixels().At(15, 15), 7);
    EXPECT_EQ(*surface.pixels().At(area.x0, area.y1 - 1), UINT8_MAX);
    EXPECT_EQ(*surface.pixels().At(19, 35), UINT8_MAX);
  }
  EXPECT_EQ(surface.touched(), (GxIRect{0, 0, 40, 60}));
}

// Each touched pixel starts as the background, in memory that held other pixels before, and in
// what a surface takes in as it grows.
TEST(Surfaces, StartAsTheirBackgroundWhereverTheyAreTouched) {
  const PixelFormat format;
  const double white[] = {1, 1, 1};
  for (const PackedColor& background : {PackedColor(), PackedColor(format, white, 1)}) {
    const uint8_t expected = background.bytes()[0];
    constexpr GxIRect kFirst = {0, 0, 64, 64}, kGrown = {0, 0, 64, 128};
    for (int pass = 0; pass < 2; ++pass) {
      Surface surface(format, kFirst, background);
      surface.Touch(kFirst);
      for (int y = kFirst.y0; y < kFirst.y1; ++y) {
        for (int x = kFirst.x0; x < kFirst.x1; ++x)
          ASSERT_EQ(*surface.pixels().At(x, y), expected) << x << ", " << y;
        std::memset(surface.pixels().At(0, y), 0xAB, kFirst.Width() * format.PixelBytes());
      }
    }
    Surface surface(format, kGrown, background);
    surface.Touch({0, 0, 64, 8});
    *surface.pixels().At(3, 3) = 7;
    surface.Touch(kGrown);
    for (int y = kGrown.y0; y < kGrown.y1; ++y) {
      for (int x = kGrown.x0; x < kGrown.x1; ++x)
        ASSERT_EQ(*surface.pixels().At(x, y), x == 3 && y == 3 ? 7 : expected) << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace veltrip
