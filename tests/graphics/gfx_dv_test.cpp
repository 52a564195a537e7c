/*
 * Drives a GfxDv on top of a RecordingDevice and compares the painting and clipping calls that
 * reach the device, spelled as strings. Take empties the record, so an expected list holds just
 * the calls since the last Take. What the device claims to support is set through `answers`, which
 * decides whether GfxDv passes a stroke, dash or glyph on or works it out itself. The last tests
 * put a DvClipper in front of the same device and check what it clips on the device's behalf.
 */
#include "graphics/gfx_dv.h"

#include <gtest/gtest.h>

#include "graphics/dv_clipper.h"
#include "image/image_buffer.h"
#include "recording_device.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

class GfxDvTest : public testing::Test {
 protected:
  void Line(GxPoint from, GxPoint to) {
    gfx->NewPath();
    gfx->MoveTo(from);
    gfx->LineTo(to);
  }
  // The closing NewPath keeps the rectangle out of whatever the test paints next.
  void ClipTo(const GxRect& box) {
    gfx->SetPath(Pth::FromRect(box));
    gfx->Clip(FillRule::kNonZero);
    gfx->NewPath();
  }
  // At size 10 a glyph of SquareFont is a square of 10 units, which the expected boxes below build
  // on.
  void StartText(TextRender mode) {
    gfx->BeginText();
    gfx->SetFont(Make<SquareFont>());
    gfx->SetFontSize(10);
    gfx->SetTextRender(mode);
  }

  Ref<RecordingDevice> device = Make<RecordingDevice>();
  // Members are initialised in the order of their declaration, so `device` has to stay above this
  // line.
  Ref<GfxDv> gfx = GfxDv::New(device);
};

TEST_F(GfxDvTest, SavedStatesShareButAreNotChanged) {
  Line({0, 0}, {5, 5});
  const Pth* path = &gfx->GetPath();
  gfx->Save();
  // Save shares the path itself, hence the same address; the LineTo that follows must therefore
  // work on a copy.
  EXPECT_EQ(&gfx->GetPath(), path);
  gfx->LineTo({9, 9});
  gfx->EditFillColor().SetValues({0.5});
  gfx->Save();
  gfx->LineTo({20, 20});
  gfx->Restore();
  // Two points, then (9, 9) and (20, 20), make four: Restore leaves the current path alone.
  // RestoreWithPath also brings back the path of the first Save, with its two points.
  EXPECT_EQ(gfx->GetPath().Count(), 4U);
  gfx->RestoreWithPath();
  EXPECT_EQ(gfx->GetPath().Count(), 2U);
  EXPECT_EQ(gfx->GetFillColor()->GetGray(), 0);

  const WarningLog log;
  // Both saves are used up, so this one has nothing to restore and only warns.
  gfx->Restore();
  EXPECT_EQ(log.messages, Calls{"invalid restore"});
}

TEST_F(GfxDvTest, SendsOnlyWhatChanged) {
  Line({0, 0}, {50, 50});
  gfx->Fill();
  // The same black, set again through a device space, must not be sent a second time.
  gfx->SetFillColor(CLR_GetDeviceSpace(1));
  gfx->Fill();
  EXPECT_EQ(device->colors_sent, 1);

  gfx->Save();
  // The width of 1 reaches the device as 3. After Restore the device still holds 3, so the next
  // stroke has to send 1 again.
  gfx->SetCTM(GxMatrix::Scaling(3, 3));
  gfx->Stroke();
  EXPECT_DOUBLE_EQ(device->GetAttributes().line.width, 3);
  gfx->Restore();
  gfx->Stroke();
  EXPECT_DOUBLE_EQ(device->GetAttributes().line.width, 1);
}

TEST_F(GfxDvTest, RefusesAttributesOutOfRange) {
  EXPECT_EQ(RaisedBy([&] { gfx->SetFlatness(100.1); }), "RangeCheck");
  EXPECT_EQ(RaisedBy([&] { gfx->SetDash(std::vector<double>(16, 1), 0); }), "RangeCheck");
  EXPECT_EQ(GxAttr_BlendModeFromName("/Saturation"), BlendMode::kSaturation);
  // Without the slash and the capital the name is not matched, and kNormal is the fallback.
  EXPECT_EQ(GxAttr_BlendModeFromName("saturation"), BlendMode::kNormal);
}

TEST_F(GfxDvTest, OutlinesTheStrokesThatTheDeviceCannotDraw) {
  const auto stroke = [&](double width, const GxMatrix& ctm, double length) {
    gfx->SetCTM(ctm);
    gfx->SetLineWidth(width);
    Line({0, 0}, {length, 0});
    gfx->Stroke();
    return device->Take();
  };
  EXPECT_EQ(stroke(4, {}, 10), Calls{"stroke 0 0 10 0"});
  // A line shorter than a pixel is filled as its outline: 0.25 long and half the width, 2, to
  // either side.
  EXPECT_EQ(stroke(4, {}, 0.25), Calls{"fill 0 -2 0.25 2"});
  // An uneven scaling cannot be told to the device as one width. The length doubles to 20, while
  // the width of 2 across y stays at 1 on either side.
  EXPECT_EQ(stroke(2, GxMatrix::Scaling(2, 1), 10), Calls{"fill 0 -1 20 1"});
  // A matrix that flattens y to zero leaves nothing to paint.
  EXPECT_EQ(stroke(9, GxMatrix::Scaling(1, 0), 10), Calls{});
  device->answers[DvQuery::kButtCap] = 0;
  // Without butt caps a line one unit wide still goes out as a stroke; the one of width 4 below
  // has to be outlined.
  EXPECT_EQ(stroke(1, {}, 10), Calls{"stroke 0 0 10 0"});

  gfx->SetStrokeAlpha(0.25, false);
  gfx->SetOverprint(true, false, 0);
  EXPECT_EQ(stroke(4, {}, 10), Calls{"fill 0 -2 10 2"});
  // A stroke painted as a fill must carry the stroke's alpha and overprint, and the real Fill
  // after it must get its own alpha of 1 back. The path is still the line, since Stroke does not
  // use it up.
  EXPECT_EQ(device->GetAttributes().fill_alpha, 0.25);
  EXPECT_TRUE(device->GetAttributes().overprint.fill);
  gfx->Fill();
  EXPECT_EQ(device->Take(), Calls{"fill 0 0 10 0"});
  EXPECT_EQ(device->GetAttributes().fill_alpha, 1);
}

TEST_F(GfxDvTest, DashesForADeviceThatCannot) {
  device->answers[DvQuery::kMaxDashCount] = 0;
  const double lengths[] = {0.1, 8};
  gfx->SetDash(lengths, 0);
  Line({0, 0}, {8, 0});
  gfx->Stroke();
  // The dash of 0.1 is lengthened to 1, and the gap of 8 reaches the end of the line. The device
  // is told of no dashes, while the graphics state keeps the 0.1 that was set.
  EXPECT_EQ(device->Take(), Calls{"stroke 0 0 1 0"});
  EXPECT_EQ(device->GetAttributes().dash.count, 0U);
  EXPECT_EQ(gfx->GetAttributes().dash.lengths[0], 0.1);
}

TEST_F(GfxDvTest, ClipListGrowsAndComesBack) {
  device->clip_rect = {0, 0, 100, 100};
  gfx = GfxDv::New(device);
  ClipTo({10, 10, 200, 50});
  const std::vector<ClipPath> outer = device->clip;
  EXPECT_EQ(gfx->GetClipBBox(), (GxRect{10, 10, 100, 50}));
  gfx->Save();
  gfx->NewPath();
  // Clipping to an empty path leaves nothing, rather than lifting the clip.
  gfx->Clip(FillRule::kNonZero);
  EXPECT_EQ(gfx->GetClipBBox(), GxRect());
  gfx->Restore();

  gfx->Save();
  for (int i = 0; i < 200; ++i) {
    // Each line differs from the one before, so each is added: 200 on top of the outer rectangle.
    // The first one already limits the box to (30, 30).
    Line({20, 20}, {30, 30.0 + i});
    gfx->Clip(FillRule::kNonZero);
  }
  EXPECT_EQ(device->clip.size(), 201U);
  EXPECT_EQ(gfx->GetClipBBox(), (GxRect{20, 20, 30, 30}));
  // Even a reset and a new clip inside the Save must be undone on the device, which gets the old
  // list back.
  gfx->ResetClip();
  ClipTo({1, 1, 2, 2});
  gfx->Restore();
  EXPECT_EQ(device->clip, outer);
}

// A rectangle is cut to the last clip when that is one too, and clips that cannot narrow the clip
// are never sent: a rectangle that holds it, and any path once nothing is left.
TEST_F(GfxDvTest, SendsOnlyClipsThatNarrow) {
  device->clip_rect = {0, 0, 100, 100};
  gfx = GfxDv::New(device);
  const auto clip_path = [&](std::initializer_list<GxPoint> points) {
    gfx->NewPath();
    gfx->MoveTo(*points.begin());
    for (const GxPoint point : std::span(points).subspan(1)) gfx->LineTo(point);
    gfx->ClosePath();
    gfx->Clip(FillRule::kNonZero);
    gfx->NewPath();
  };
  for (int i = 0; i < 1000; ++i) ClipTo({0, 0, 100, 100});
  ClipTo({-5, -5, 120, 100});
  EXPECT_EQ(device->Take(), Calls{});
  ClipTo({10, 0, 120, 90});
  // Cuts the rectangle before it to x 10 to 80 and y 20 to 90. The list is sent again but still
  // has one entry.
  ClipTo({0, 20, 80, 100});
  EXPECT_EQ(device->Take(), (Calls{"clip 1", "clip 1"}));
  EXPECT_EQ(device->clip[0].path->GetRect(), (GxRect{10, 20, 80, 90}));

  clip_path({{10, 20}, {80, 20}, {10, 90}});
  // This is just the box of the triangle and narrows nothing. The next one does, but the last clip
  // is no rectangle, so it becomes a third entry.
  ClipTo({10, 20, 80, 90});
  ClipTo({10, 20, 70, 90});
  EXPECT_EQ(device->Take(), (Calls{"clip 2", "clip 3"}));
  EXPECT_EQ(gfx->GetClipBBox(), (GxRect{10, 20, 70, 90}));

  // Lies outside the last rectangle, so the third entry becomes empty; after that neither clip is
  // sent.
  ClipTo({200, 200, 300, 300});
  clip_path({{0, 0}, {50, 0}, {0, 50}});
  ClipTo({0, 0, 100, 100});
  EXPECT_EQ(device->Take(), Calls{"clip 3"});
  EXPECT_EQ(gfx->GetClipBBox(), GxRect());
}

TEST_F(GfxDvTest, EndlessClipsAndSavesStayBounded) {
  for (double i = 0; i < 2000; ++i) ClipTo({i, 0, 3000, 3000 - i});
  // The rectangles are cut into one: the left edge comes from the last, 1999, and so does the
  // bottom limit, 3000 - 1999 = 1001.
  EXPECT_EQ(device->clip.back().path->GetRect(), (GxRect{1999, 0, 3000, 1001}));
  Line({2000, 10}, {2900, 900});
  device->Take();
  for (int i = 0; i < 2000; ++i) gfx->Clip(FillRule::kEvenOdd);
  EXPECT_EQ(device->clip.size(), 16U);
  EXPECT_EQ(device->Take().size(), 15U);  // then the same path again changes nothing

  const auto save_for_ever = [&] {
    // The loop ends only because Save raises an error at its limit.
    for (;;) gfx->Save();
  };
  EXPECT_EQ(RaisedBy(save_for_ever), "LimitCheck");
}

// In a long list, a convex polygon after a polygon becomes their common part, exactly: pages that
// clip to thousands of distinct polygons keep a short list, and no pixel merge. Other shapes keep
// being added, and a merge of whole pixels costs the page work for the rows of each path.
TEST_F(GfxDvTest, LongListsCutConvexClipsToTheLastOne) {
  const auto clip_to = [&](std::initializer_list<GxPoint> points) {
    gfx->NewPath();
    gfx->MoveTo(*points.begin());
    for (const GxPoint point : std::span(points).subspan(1)) gfx->LineTo(point);
    gfx->ClosePath();
    gfx->Clip(FillRule::kNonZero);
    gfx->NewPath();
  };
  // Fills the list to 16 entries; up to that length even convex polygons are added rather than
  // merged.
  for (double i = 0; i < 16; ++i) clip_to({{0, 0}, {1000, i}, {1000, 1000}, {i, 1000}});
  EXPECT_EQ(device->clip.size(), 16U);
  for (double i = 0; i < 5000; ++i) {
    const double d = 100 + std::fmod(i, 7) / 8;  // the narrowest is that of 100.75
    clip_to({{d, d}, {900 - d / 2, d}, {900, 900}, {d, 900}});
  }
  EXPECT_EQ(device->clip.size(), 16U);
  // The exact cut must not count as pixel work.
  EXPECT_EQ(device->progress.work, 0U);
  const Pth& common = *device->clip.back().path;
  EXPECT_EQ(common.GetBBox(), (GxRect{100.75, 100.75, 900, 900}));
  // Four corners and the point that closes the path. The upper bound in x on the first row is 900
  // - 100.75 / 2 = 849.625, checked below.
  EXPECT_EQ(common.Count(), 5U);
  EXPECT_EQ(std::ranges::count(common.Points(), GxPoint{849.625, 100.75}), 1);

  // Nothing is left once two convex polygons do not meet.
  clip_to({{0, 0}, {50, 0}, {0, 50}});
  EXPECT_EQ(gfx->GetClipBBox(), GxRect());
  EXPECT_TRUE(device->clip.back().path->IsEmpty());

  gfx->ResetClip();
  for (double i = 0; i < 300; ++i)  // not convex
    clip_to({{0, 0}, {1000, 0}, {1000, 1000}, {500, 900 + i / 1000}, {0, 1000}});
  EXPECT_LE(device->clip.size(), 256U);
  EXPECT_GE(device->progress.work, 256U * 1000);
}

TEST_F(GfxDvTest, TextAdvancesWithSpacingInEveryMode) {
  for (const TextRender mode : {TextRender::kFill, TextRender::kInvisible}) {
    StartText(mode);
    gfx->SetCharSpacing(1);
    gfx->SetWordSpacing(4);
    gfx->SetHorizScaling(50);
    gfx->ShowText(std::string(2000, 'a') + " ");
    // Each of the 2001 glyphs advances by 10 plus 1, the single space adds 4, and the scaling of
    // 50 percent halves the sum to 11007.5. Invisible text must advance just as far.
    EXPECT_EQ(gfx->GetTextMatrix().e, (2001 * 11 + 4) / 2.0);
    EXPECT_EQ(device->Take().size(), mode == TextRender::kFill ? 2001U : 0U);
  }
}

TEST_F(GfxDvTest, GlyphsAreCulledByTheirOwnBounds) {
  device->answers = {{DvQuery::kGlyphDepth, 8},
                     {DvQuery::kGlyphResolution, 72},
                     {DvQuery::kXResolution, 72},
                     {DvQuery::kYResolution, 72}};
  ClipTo({0, 20, 100, 40});
  device->Take();
  StartText(TextRender::kFill);
  gfx->ShowText("aT");
  // The 'a' is 10 high and ends below the clip, which begins at 20, so it is dropped. The 'T' is
  // 30 high and reaches into it, so the test has to use the box of the glyph and not a common
  // height.
  EXPECT_EQ(device->Take(), Calls{"mask 10 0 20 30"});

  StartText(TextRender::kClip);
  gfx->ShowText("a");
  // The mode changes before EndText, and the glyph gathered in kClip must clip all the same.
  gfx->SetTextRender(TextRender::kFill);
  gfx->EndText();
  EXPECT_EQ(device->Take(), Calls{"clip 1"});  // the square glyph and the rectangle in one
  EXPECT_EQ(gfx->GetClipBBox(), GxRect());
}

// The glyphs of a text object that clips are one path, which would grow without end: beyond a
// million points a string no longer adds to it, and the clip is what was gathered before.
TEST_F(GfxDvTest, TextClipsToABoundedPath) {
  constexpr size_t kGlyphsInAString = 1000;  // of five points each
  StartText(TextRender::kClip);
  const std::string glyphs(kGlyphsInAString, 'a');
  int refused = 0;
  // A string adds 5000 points, so 210 strings make 1,050,000 and pass the limit of 1,048,576. The
  // other 40 or so must raise an error.
  for (int i = 0; i < 250; ++i) refused += !RaisedBy([&] { gfx->ShowText(glyphs); }).empty();
  gfx->EndText();
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, 50);
  ASSERT_FALSE(device->clip.empty());
  const size_t points = device->clip.back().path->Count();
  EXPECT_GT(points, size_t{1} << 20);
  EXPECT_LT(points, (size_t{1} << 20) + 5 * kGlyphsInAString + 5);
}

TEST_F(GfxDvTest, ThinStrokesInTheFillColorEmbolden) {
  StartText(TextRender::kFillStroke);
  gfx->ShowText("a");
  EXPECT_EQ(device->Take(), Calls{"fill 0 0 10 10"});
  // The bold look is for this one glyph; the shared font must not keep the flag.
  EXPECT_FALSE(gfx->GetFont()->TestFlags(font_flag::kBold));
  gfx->SetLineWidth(3);
  gfx->ShowText("a");
  EXPECT_EQ(device->Take(), (Calls{"fill 10 0 20 10", "stroke 10 0 20 10"}));
}

TEST_F(GfxDvTest, TextGoesToADeviceThatTakesIt) {
  device->answers = {{DvQuery::kShowsText, 1}, {DvQuery::kWantsTextData, 1}};
  StartText(TextRender::kFill);
  gfx->ShowText("ab");
  gfx->SetTextRender(TextRender::kStroke);
  gfx->ShowText("c");
  gfx->SetTextRender(TextRender::kInvisible);
  gfx->ShowText("d");
  // Filled text goes to the device whole. Stroked text is drawn from its outline after 20 units of
  // advance, with its characters handed over as data, and invisible text is data alone.
  EXPECT_EQ(device->Take(), (Calls{"text ab", "data c", "stroke 20 0 30 10", "data d"}));
}

class DvClipperTest : public testing::Test {
 protected:
  Ref<Dv> ClipperTo(const Ref<Pth>& clip, int level) {
    // The level has to be set before WrapIfNeeded, which decides by it whether a clipper is
    // needed.
    device->answers[DvQuery::kClipLevel] = level;
    Ref<Dv> clipper = DvClipper::WrapIfNeeded(device);
    const ClipPath paths[] = {{clip}};
    clipper->SetClip(paths);
    return clipper;
  }

  Ref<RecordingDevice> device = Make<RecordingDevice>();
};

TEST_F(DvClipperTest, ClipsWhatTheDeviceCannot) {
  const Ref<Dv> clipper = ClipperTo(Pth::FromRect({0, 0, 10, 10}), 0);
  const Ref<Image> image = ImageBuffer::New(MakeImageInfo(1, 1, 1, 8));
  // One box lies inside the clip, one crosses it and one is outside. The first passes with its
  // fraction intact, the second is cut to 5 to 10, and the third paints nothing. No clip call
  // appears, as the device claims level 0.
  for (const GxRect box : {GxRect{1.5, 1, 4, 4}, {5, 5, 20, 20}, {30, 30, 40, 40}}) {
    clipper->FillPath(*Pth::FromRect(box));
    clipper->StrokePath(*Pth::FromRect(box));
    clipper->DrawImage(*image, box.Corners());
  }
  EXPECT_EQ(device->Take(), (Calls{"fill 1.5 1 4 4", "stroke 1.5 1 4 4", "image", "fill 5 5 10 10",
                                   "stroke 5 5 10 10", "image in cells"}));
}

TEST_F(DvClipperTest, HandsOverOnlyTheClipsThatTheDeviceCanApply) {
  const Ref<Pth> shape = Pth::FromRect({0, 0, 10, 10});
  // A device that clips by itself is returned as it is, without a wrapper.
  EXPECT_EQ(ClipperTo(shape, 3), device);
  device->Take();
  const Ref<Dv> clipper = ClipperTo(shape, 1);
  // The same path object is changed in place, so the clipper cannot go by its address. Two
  // rectangles are more than level 1 takes: the device's clip is lifted and the clipper does the
  // work.
  shape->Rectangle({20, 0, 30, 10});
  const ClipPath paths[] = {{shape}};
  clipper->SetClip(paths);
  EXPECT_EQ(device->Take(), (Calls{"clip 1", "initclip"}));
}

TEST_F(DvClipperTest, ClaimsFullClippingAndMakesUpForWhatTheDeviceLacks) {
  device->answers[DvQuery::kEvenOddFill] = 0;
  const Ref<Dv> clipper = ClipperTo(Pth::FromRect({0, 0, 10, 10}), 1);
  EXPECT_EQ(clipper->Query(DvQuery::kClipLevel), 2);
  EXPECT_EQ(clipper->Query(DvQuery::kEvenOddFill), 1);
  EXPECT_EQ(clipper->Query(DvQuery::kMaxDashCount), 16);

  // The device clips to the rectangle; an even-odd fill is still turned into its outline here,
  // which runs through the boundary pixels.
  clipper->SetFillRule(FillRule::kEvenOdd);
  EXPECT_EQ(device->GetAttributes().fill_rule, FillRule::kNonZero);
  const Ref<Pth> twice = Pth::FromRect({2, 2, 8, 8});
  // Both rectangles run the same way, so the inner one is a hole under the even-odd rule and
  // filled under the other.
  twice->Rectangle({4, 4, 6, 6});
  clipper->FillPath(*twice);
  clipper->SetFillRule(FillRule::kNonZero);
  clipper->FillPath(*twice);
  clipper->InitClip();
  // The second call changes nothing, and the device hears of only one.
  clipper->InitClip();
  EXPECT_EQ(device->Take(), (Calls{"clip 1", "fill 2 2 7 7", "fill 2 2 8 8", "initclip"}));
}

TEST_F(DvClipperTest, ImageCellsAreFilledInTheirColourAndClipped) {
  const Ref<Dv> clipper = ClipperTo(Pth::FromRect({0, 0, 10, 10}), 0);
  device->cell = {{5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}};
  device->cell_color = {0.5};
  const Ref<Image> image = ImageBuffer::New(MakeImageInfo(1, 1, 1, 8));
  clipper->DrawImage(*image, GxRect{5, 5, 15, 15}.Corners());
  EXPECT_EQ(device->Take(), (Calls{"fill 5 5 10 10", "image in cells"}));
  // True says that the cell was painted by the clipper; the call without points, which ends the
  // image, gets false.
  EXPECT_EQ(device->cell_answers, (std::vector<bool>{true, false}));
  EXPECT_EQ(device->colors_sent, 1);  // the cell's colour; there was none to put back
}

}  // namespace
}  // namespace veltrip
