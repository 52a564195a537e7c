/*
 * Sends requests through a DvContext whose bottom driver prints what it is given, and judges the
 * drivers stacked above it by the text that comes out or stays away. Printed() empties the buffer,
 * so a check sees what was sent since the previous look, while a plain context_.Send leaves its
 * text there for the next one. One test puts a driver that notes a letter per request in place of
 * the text driver. The last test reads device defaults and needs no stack.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver/device_defaults.h"
#include "driver/page_record.h"
#include "driver/ps_dv_dump.h"
#include "driver/ps_dv_layer.h"
#include "driver/ps_dv_null.h"
#include "driver/text_driver.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

using testing::HasSubstr;
using testing::Not;

// The text driver is at the bottom, and shows what has come through.
class DriverStack : public testing::Test {
 protected:
  DriverStack() {
    context_.driver = PsDvText::New(printed_);
    context_.state = &state_;
    context_.caps.int_direct = true;
    context_.caps.native_color = ColorModel::kRgb;
  }

  std::string Printed() {
    std::string text(AsText(printed_->GetBuffer()));
    printed_->Rewrite();
    return text;
  }
  std::string PrintedFor(DvRequest request, DvArgs&& args) {
    context_.Send(request, args);
    return Printed();
  }
  bool Reaches(DvRequest request, DvArgs&& args) {
    // Text left over from an earlier Send would count as well, so Printed() must have run since
    // then.
    return !PrintedFor(request, std::move(args)).empty();
  }
  bool Paints() { return Reaches(DvRequest::kPoly, DvPolyArgs{}); }
  void Enter(std::string_view name) { Reaches(DvRequest::kLayerEnter, DvLayerArgs{.name = name}); }
  void Exit() { Reaches(DvRequest::kLayerExit, DvLayerArgs{}); }

  Ref<FFsBuf> printed_ = FFsBuf::NewOwnedWriter();
  DvState state_;
  DvContext context_;
  Ref<Pth> square_ = Pth::FromRect({1, 2, 3, 4});
};

TEST_F(DriverStack, TheLayerFilterFollowsNesting) {
  const PushedDriver filter(PsDvLayer::New("A"), context_);
  // An Exit with no layer open must not upset the nesting, or the Enter that follows would not
  // count as the first level.
  Exit();
  EXPECT_FALSE(Paints());
  // The name A as UTF-16 with its byte order mark. The explicit length keeps the zero byte, at
  // which a plain C string would end.
  Enter(std::string_view("\xFE\xFF\0A", 4));
  EXPECT_TRUE(Paints());
  Enter("B");
  Enter("A");
  EXPECT_FALSE(Paints());
  // Clips and soft masks pass even while marks are held back; a later mark would otherwise be
  // drawn under a stale clip.
  EXPECT_TRUE(Reaches(DvRequest::kClip, DvClipArgs{}));
  EXPECT_TRUE(Reaches(DvRequest::kSetSoftMask, DvSoftMaskArgs{}));
  // Three layers are open here, A, B and A. 61 more calls bring the depth to 64, where marks pass,
  // and one Exit returns it to 63, where they are held back.
  for (int depth = 3; depth < 64; ++depth) Enter("B");
  EXPECT_TRUE(Paints());
  Exit();
  EXPECT_FALSE(Paints());
}

// Counts the clips and fills that reach it.
class CountingDriver final : public PsDv {
  GCO_CLASS(CountingDriver, PsDv);

 public:
  DvAnswer Open(DvCaps&) override { return DvAnswer::kDone; }
  DvAnswer Page(const DvPageArgs&) override { return DvAnswer::kDone; }
  DvAnswer Close() override { return DvAnswer::kDone; }
  DvAnswer Clip(const DvClipArgs&) override { return Count('c'); }
  DvAnswer Line(const DvLineArgs&) override { return Count('l'); }
  DvAnswer Poly(const DvPolyArgs&) override { return Count('p'); }
  void EraseWhite() override {}
  void EraseClear() override {}

  std::string seen;

 private:
  DvAnswer Count(char request) {
    seen += request;
    return DvAnswer::kDone;
  }
};

// A clip replaces the whole clip, so of clips that follow each other only the last is played again.
TEST_F(DriverStack, TheRecordPlaysOnlyTheLastOfClipsInARow) {
  const Ref<CountingDriver> counting = Make<CountingDriver>();
  context_.driver = counting;
  const std::vector<ClipPath> outer = {{square_}},
                              inner = {{square_}, {Pth::FromRect({2, 2, 3, 3})}};
  const auto clip = [&](const std::vector<ClipPath>& paths) {
    DvClipArgs args;
    args.paths = paths;
    context_.Send(DvRequest::kClip, args);
  };
  const Ref<PageRecorder> recorder = PageRecorder::New(1 << 20, {0, 0, 10, 10});
  {
    // Requests go on to the counting driver while they are recorded. The block ends before Take(),
    // so the recorder is off the stack by then.
    const PushedDriver recording(recorder, context_);
    for (int i = 0; i < 1000; ++i) clip(outer);
    clip(inner);
    DvPolyArgs fill;
    fill.path = square_.get();
    context_.Send(DvRequest::kPoly, fill);
    clip(outer);
  }
  // The live run sees 1000 outer clips and the inner one, then the fill and the last clip.
  // exchange() empties the string, so the replay is counted by itself.
  EXPECT_EQ(std::exchange(counting->seen, ""), std::string(1001, 'c') + "pc");
  recorder->Take()->Replay(*counting, context_, std::nullopt);
  EXPECT_EQ(counting->seen, "cpc");
}

TEST_F(DriverStack, DriversMayBePoppedInAnyOrder) {
  context_.caps.xdpi = 600;
  const Ref<PsDvNull> null_driver = PsDvNull::New();
  null_driver->Push(context_);
  const PushedDriver filter(PsDvLayer::New(), context_);
  EXPECT_EQ(context_.caps.xdpi, 600);
  EXPECT_FALSE(Paints());
  // Takes the null driver out from under the filter, which stays on the stack; discards_marks has
  // to go with it, or marks would still be held back.
  null_driver->Pop();
  EXPECT_FALSE(context_.caps.discards_marks);
  EXPECT_TRUE(Paints());
}

TEST_F(DriverStack, TheTextDriverPrintsRequests) {
  DvPolyArgs poly = {.rule = FillRule::kEvenOdd, .color = {1, 2, 3}, .path = square_.get()};
  context_.Send(DvRequest::kPoly, poly);
  EXPECT_THAT(Printed(), testing::StartsWith("DvPoly  :\n   COLOR (RGB) :   1   2   3\n"
                                             "    0 (BLEND MODE)   1"));
  const ClipPath path = {square_};
  DvClipArgs clip = {
      .paths = {&path, 1}, .device_rect = GxIRect{2, 0, 9, 9}, .merge_rectangles = true};
  context_.Send(DvRequest::kClip, clip);
  // The path 1 2 3 4 is cut by the device rectangle 2 0 9 9: the larger of the lower edges, 2 and
  // 2, and the smaller of the upper ones, 3 and 4.
  EXPECT_EQ(Printed(), "DvClip :\n   CLIP RECT: 2 2 3 4\n");

  context_.caps.font_names = {"A", "B"};
  DvFontArgs font = {.operation = DvFontOperation::kLoad, .name = "B"};
  EXPECT_EQ(context_.Send(DvRequest::kFont, font), DvAnswer::kDone);
  EXPECT_EQ(font.unique_id, 1);
  font.name = "C";
  EXPECT_EQ(context_.Send(DvRequest::kFont, font), DvAnswer::kRefused);
}

TEST_F(DriverStack, TheTextDriverPrintsImagesLinesLayersAndMasks) {
  DvLineArgs line = {.width = 2,
                     .n_dash = 2,
                     .dashes = {3, 1},
                     .cap = LineCap::kRound,
                     .join = LineJoin::kBevel,
                     .color = {9, 8, 7},
                     .path = square_.get()};
  context_.Send(DvRequest::kLine, line);
  EXPECT_THAT(Printed(),
              testing::StartsWith(
                  "DvLine  :\n   COLOR (RGB) :   9   8   7\n    0 (BLEND MODE)   1.000000 (ALPHA)\n"
                  "   WIDTH:   2   N_DASH:  2   DASH_OFFSET: 0.000000\n"
                  "   DASHES: 3.000000 1.000000\n   LINECAP : ROUND\n   LINEJOIN: BEVEL\n"
                  "   N_POINTS: 5\n"));

  // With RGB, 6 columns make 18 bytes. The dump shows 16 bytes to a line, which puts pixels[16],
  // the AB, at the start of the second line.
  context_.caps.img_native_color = ColorModel::kRgb;
  EXPECT_THAT(PrintedFor(DvRequest::kImgStr, DvImageArgs{.kind = DvImageKind::kColor, .width = 6}),
              testing::StartsWith("DvImgStr: Image\n   COLS/ROWS: 6 0\n"));
  std::array<uint8_t, 18> pixels{};
  pixels[16] = 0xAB;
  std::string row = "DvImgRow: cols=6\n    00";
  for (int i = 1; i < 16; ++i) row += " 00";
  EXPECT_EQ(PrintedFor(DvRequest::kImgRow, DvImgRowArgs{.columns = 6, .row = pixels.data()}),
            row + "\n    AB 00\n");
  // Rows are read by the kind of the kImgStr before them. At one bit per pixel, 9 columns need (9
  // + 7) / 8 = 2 bytes, here pixels[15] and pixels[16].
  Reaches(DvRequest::kImgStr, DvImageArgs{.kind = DvImageKind::kTwoColor, .width = 9});
  EXPECT_EQ(PrintedFor(DvRequest::kImgRow, DvImgRowArgs{.columns = 9, .row = pixels.data() + 15}),
            "DvImgRow: cols=9\n    00 AB\n");

  DvLayerArgs layer = {.name = "Notes"};
  context_.Send(DvRequest::kLayerEnter, layer);
  EXPECT_EQ(Printed(), "DvLayerEnter (Notes): invisible\n\tturning on invisible layer\n");
  EXPECT_TRUE(layer.visible);

  for (int32_t number = 0; number < 2; ++number) {
    DvSoftMaskArgs mask;
    context_.Send(DvRequest::kEndSoftMask, mask);
    EXPECT_EQ(Printed(), Format("DvEndSoftMask: returning mask %d\n", number));
  }
  DvCharArgs character = {.code = 65, .outline = square_.get()};
  // The advance is filled in although the request is refused. Its text is not fetched here, so the
  // next PrintedFor returns it ahead of that of the page.
  EXPECT_EQ(context_.Send(DvRequest::kChar, character), DvAnswer::kRefused);
  EXPECT_EQ(character.advance, (GxPoint{1000, 0}));
  EXPECT_EQ(PrintedFor(DvRequest::kPage, DvPageArgs{.show = true, .copies = 2}),
            "DvChar  : (width and outline)\n   CHAR: 65\n"
            "   RETURNS ERROR <DvDump doesn't know how to return outline>\n"
            "DvPage  : (copy/show)\n   NCOPIES: 2\n");
}

TEST_F(DriverStack, TheReportLogsFiltersAndSumsUp) {
  std::string config = "3 ; details follow\n\n";
  for (size_t topic = 0; topic < kReportTopicCount; ++topic) config += "Y\n";
  const ScratchDirectory directory;
  PsDvDump_Begin(context_, directory.Write("cfg", config + "clip: e 0-1 h *\nimg: e *\n"),
                 directory.Path("report"));
  // Clips are numbered from 0, and "0-1" keeps the first two from the driver below. The report
  // still counts three, two of them redundant because they repeat the first.
  for (const bool reaches : {false, false, true}) {
    EXPECT_EQ(Reaches(DvRequest::kClip, DvClipArgs{}), reaches);
  }
  EXPECT_FALSE(Reaches(DvRequest::kImgStr, DvImageArgs{.width = 2, .height = 3}));
  // An image held back at its start is held back at its end too, so the driver below gets no end
  // without a start.
  EXPECT_FALSE(Reaches(DvRequest::kImgEnd, DvArgs{}));
  EXPECT_TRUE(Reaches(DvRequest::kPoly, DvPolyArgs{.path = square_.get()}));
  for (int i = 0; i < 2; ++i) Reaches(DvRequest::kFont, DvFontArgs{.name = "Times"});
  PsDvDump_End(context_);

  const std::string report = directory.Read("report");
  EXPECT_THAT(report, Not(HasSubstr("DVCLIP")));
  for (const char* line : {"\r\nDVIMGSTR:0 - imagemask 2 X 3 (Driver Handled)\r\n",
                           "     1 - Draw         3,       2\r\n", "Bounds 1,2 -> 3,4 (2,2)",
                           "  DvClip:         3\r\n", "    FtCheck:      2\r\n",
                           "*** Redundant DvClip Calls:      2\r\n"}) {
    EXPECT_THAT(report, HasSubstr(line));
  }
  EXPECT_TRUE(
      report.ends_with("CHECKED:\r\n  Times                            (Driver Rejected)\r\n"));
}

// A filter list is kept in 512 bytes: a word takes one, each number five more. Here "i 0", which
// would let the request through again, is left out.
TEST_F(DriverStack, AFilterListKeepsWhatFitsItsRoom) {
  // The e and 102 numbers take 1 + 102 * 5 = 511 bytes; with the i at 512, its 0 would need bytes
  // 513 to 517.
  constexpr int kFitting = (512 - 2) / 5;
  std::string config = "3\n";
  for (size_t topic = 0; topic < kReportTopicCount; ++topic) config += "N\n";
  config += "line: e";
  for (int i = 0; i < kFitting; ++i) config += " 0";
  const ScratchDirectory directory;
  PsDvDump_Begin(context_, directory.Write("cfg", config + " i 0\n"), directory.Path("report"));
  EXPECT_FALSE(Reaches(DvRequest::kLine, DvLineArgs{}));
  EXPECT_TRUE(Reaches(DvRequest::kLine, DvLineArgs{}));
  PsDvDump_End(context_);
}

TEST(DeviceDefaults, ArePositional) {
  // Comments and blank lines take up no position, so 200 is still the second value. Colour names
  // are case sensitive: GRAY is known, while gray ends up as RGB.
  std::string file =
      "; comment\n300 dpi\n\n 200\n0\nGRAY\ngray\n2\n255 0 0\n0 0 255 7\n4\n0\n3\n10 20\n";
  for (int flag = 0; flag < 19; ++flag) file += flag % 2 == 0 ? " yes\n" : "no\n";
  const DvCaps caps = PSGX_ReadDeviceDefaults(*StreamOf(file + " Courier \n;Symbol\n"));
  EXPECT_EQ(caps.ydpi, 200);
  EXPECT_EQ(caps.native_color, ColorModel::kGray);
  EXPECT_EQ(caps.img_native_color, ColorModel::kRgb);
  // Numbers left out at the end of a line are filled in: the first pen gets zeros, the clip
  // rectangle 100 and 100.
  EXPECT_EQ(caps.pens, (std::vector<DvColor>{{255}, {0, 0, 255, 7}}));
  EXPECT_EQ(caps.clip_rect, (GxRect{10, 20, 100, 100}));
  EXPECT_TRUE(caps.butt_cap && !caps.round_cap && !caps.fonts && caps.text);
  EXPECT_EQ(caps.font_names, std::vector<std::string>{"Courier"});
}

}  // namespace
}  // namespace veltrip
