/*
 * Drives a DvPsi device with paths, text, groups and images, and checks which requests reach the
 * driver and with what contents. Recorder stands in for the driver: it copies what it is handed
 * and answers as the test has arranged. DvPsiTest joins device, recorder and context, and tests
 * steer the device by changing the capabilities and the answers before they draw. The cost tests
 * read the work counted in the context instead, and ImageReduction calls the size calculation
 * directly.
 */
#include "driver/dv_psi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "codec/filter/ffs_ccitt.h"
#include "color/clr_index.h"
#include "driver/image_geometry.h"
#include "image/stream_image.h"
#include "support/test_images.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

using enum DvRequest;
using Requests = std::vector<DvRequest>;

// Keeps what the tests look at, since a record lives for one request only.
class Recorder final : public PsiDriver {
  GCO_CLASS(Recorder, PsiDriver);

 public:
  // The state is copied at each request because the context points to the device's own state only
  // while it paints. A request without an entry in answers gets the zero value of DvAnswer, which
  // counts as kDone here.
  DvAnswer Handle(DvRequest request, DvArgs* args, DvContext& context) override {
    requests.push_back(request);
    state = *context.state;
    if (request == kPoly) {
      const auto& poly = *static_cast<DvPolyArgs*>(args);
      polygons.emplace_back(poly.path->GetBBox(), poly.color[0]);
    } else if (request == kImageObject && answers[request] == DvAnswer::kDone) {
      // Samples are read out now, while the source is alive; later checks use these copies and the
      // plain fields of the image.
      image = *static_cast<DvImageArgs*>(args);
      samples = SamplesOf(*image.source);
      mask = image.source->GetMask() ? SamplesOf(*image.source->GetMask()) : Samples();
    } else if (request == kImgStr) {
      // Refusing one type of colour space, and not the whole request, lets a test see what the
      // device offers next.
      const Clr* space = static_cast<DvImageArgs*>(args)->color_space;
      if (space && space->GetType() == refused_space) return DvAnswer::kRefused;
    } else if (request == kCompressedImage) {
      texts.push_back(ReadToEnd(*static_cast<DvCompressedImageArgs*>(args)->encoded));
    } else if (request == kFont) {
      // Each name tried is recorded before it is refused, so fonts shows the order of the
      // attempts.
      fonts.emplace_back(static_cast<DvFontArgs*>(args)->name);
      if (fonts.back() != "Helvetica") return DvAnswer::kRefused;
    } else if (request == kText) {
      texts.emplace_back(static_cast<DvTextArgs*>(args)->text);
    }
    return answers[request];
  }

  std::map<DvRequest, DvAnswer> answers;
  ClrType refused_space = ClrType::kUnknown;
  Requests requests;
  DvState state;
  std::vector<std::pair<GxRect, int>> polygons;
  DvImageArgs image;
  Samples samples;
  Samples mask;
  std::vector<std::string> fonts;
  std::vector<std::string> texts;
};

// The device is made from the context before the constructor's body fills it in, and tests change
// the capabilities later still, so they rely on the device reading this same context. Members must
// keep their order: caps refers into context, and device is initialised from it.
class DvPsiTest : public testing::Test {
 protected:
  DvPsiTest() {
    context.driver = driver;
    context.state = &state;
    // At 72 dots per inch one unit of the page is one device pixel, which keeps the expected
    // numbers simple.
    caps.xdpi = caps.ydpi = 72;
    caps.native_color = caps.img_native_color = ColorModel::kGray;
    caps.image = caps.image_mask = caps.image_alpha = caps.image_objects = true;
    device->SetFillColor(*CLR_NewDeviceSpace(1));
  }

  // The corners go top left, top right, bottom left, bottom right, with y upward, so the first row
  // of samples lies at the top of the square.
  void Draw(Image& image, double size = 100) {
    device->DrawImage(image, {{{0, size}, {size, size}, {0, 0}, {size, 0}}});
  }

  Ref<Recorder> driver = Make<Recorder>();
  DvState state;
  DvContext context;
  DvCaps& caps = context.caps;
  Ref<DvPsi> device = DvPsi::New(context);
};

TEST_F(DvPsiTest, PaintsWithItsOwnStateInForce) {
  const Ref<Clr> color = CLR_NewDeviceSpace(1);
  color->SetValues({0.5});
  device->SetFillColor(*color);
  device->SetStrokeColor(*CLR_NewDeviceSpace(4));
  device->SetBlendMode(BlendMode::kScreen);
  // Overprint is set for strokes alone, so the fill must reach the driver without it and the
  // stroke with it.
  device->SetOverprint({.stroke = true});
  EXPECT_TRUE(device->FillPath(*Pth::New()));
  device->FillPath(*Pth::FromRect({0, 0, 1, 1}));
  // 0.5 * 255 = 127.5, rounded up.
  EXPECT_EQ(driver->polygons[0].second, 128);
  EXPECT_EQ(driver->state.blend_mode, BlendMode::kScreen);
  EXPECT_FALSE(driver->state.overprint);

  driver->answers[kLine] = DvAnswer::kRefused;
  EXPECT_EQ(RaisedBy([&] { device->StrokePath(*Pth::FromRect({0, 0, 1, 1})); }), "Failure");
  EXPECT_TRUE(driver->state.overprint);
  EXPECT_EQ(driver->state.color_space->GetType(), ClrType::kCmyk);
  // The caller's state is back in the context even though the refused stroke raised an error. Of
  // the three calls, one counts as a mark on the page: the empty path and the refused stroke do
  // not.
  EXPECT_EQ(context.state, &state);
  EXPECT_EQ(context.page_marks, 1);
}

// A shape whose points no number holds, as a matrix that overflows may give, costs the page what
// it can count of it, and nothing that a count of infinities or NaN would make of it.
TEST_F(DvPsiTest, AShapeOfPointsBeyondEveryNumberCostsWhatCanBeCounted) {
  constexpr double kInfinite = std::numeric_limits<double>::infinity();
  context.page_rect = GxRect{0, 0, 100, 100};
  device->SetLineWidth(0);
  // With a dash, the number of pieces follows from the length of the line, which is infinite here.
  device->SetDash({.lengths = {2, 2}, .count = 2});
  const Ref<Pth> path = Pth::New();
  path->MoveTo({0, 0});
  path->LineTo({kInfinite, 0});
  path->LineTo({-kInfinite, std::nan("")});
  device->StrokePath(*path);
  device->FillPath(*path);
  EXPECT_LT(context.progress.work, uint64_t{1} << 20);
}

// A group costs the page for each pixel of its box that it composes, and more in another colour
// model than that of the raster below it; one that the driver refuses composes nothing. An object
// painted in a knockout group costs more than one painted plainly.
TEST_F(DvPsiTest, GroupsCostThePixelsThatTheyCompose) {
  constexpr GxRect kBox = {0, 0, 1000, 1000};
  caps.transparency = true;
  context.page_rect = kBox;
  // Work only accumulates in the context, so the cost of one step is the difference around it.
  const auto cost = [&](FunctionRef<void()> paint) {
    const uint64_t before = context.progress.work;
    paint();
    return context.progress.work - before;
  };
  // EndGroup is called only for a group that was begun; a refused one has nothing to close.
  const auto group = [&](int components, DvAnswer answer, uint32_t flags = 0) {
    driver->answers[kBeginXpcGroup] = answer;
    return cost([&] {
      if (device->BeginGroup(kBox, CLR_NewDeviceSpace(components).get(), flags)) device->EndGroup();
    });
  };
  const auto fill = [&] { device->FillPath(*Pth::FromRect(kBox)); };
  // A plain fill of the same box is the measure for the rest. The native colour is gray, so the
  // group of one component needs no conversion and the group of four does.
  const uint64_t filled = cost(fill);
  const uint64_t composed = group(1, DvAnswer::kDone);
  EXPECT_GT(composed, 8 * filled);
  EXPECT_GT(group(4, DvAnswer::kDone), 2 * composed);
  EXPECT_LT(group(4, DvAnswer::kRefused), filled);

  driver->answers[kBeginXpcGroup] = DvAnswer::kDone;
  ASSERT_TRUE(device->BeginGroup(kBox, nullptr, kDvGroupKnockout));
  EXPECT_GT(cost(fill), 3 * filled);
  device->EndGroup();
}

// The capabilities for layers, groups, annotations and fonts are left unset, and the calls return
// without a single request.
TEST_F(DvPsiTest, SendsNothingThatTheDriverDidNotInvite) {
  EXPECT_FALSE(device->LayerEnter("hidden", 0, nullptr));
  EXPECT_FALSE(device->BeginGroup({}, nullptr, 0));
  EXPECT_FALSE(device->DrawAnnotation(nullptr));
  device->BeginText();
  device->SetFont(Fnt::New().get());
  EXPECT_EQ(driver->requests, Requests());
}

TEST_F(DvPsiTest, FallsBackToASubstituteDeviceFont) {
  caps.fonts = true;
  const Ref<Fnt> font = Fnt::New();
  font->SetName("Unheard");
  device->SetFont(font.get());
  EXPECT_EQ(driver->fonts, (std::vector<std::string>{"Unheard", "Helvetica"}));
  device->SetTextMatrix({});
  const uint16_t codes[] = {'a', 'b'};
  const CharExtent extents[2];
  const TextRun run = {.text = u"ab", .codes = codes, .extents = extents};
  // Without text_strings each character goes out as its own request; with it the same run goes out
  // as one.
  device->ShowText(run);
  caps.text_strings = true;
  device->ShowText(run);
  EXPECT_EQ(driver->texts, (std::vector<std::string>{"a", "b", "ab"}));
}

TEST_F(DvPsiTest, ImagesArriveDecodedWithAMaskOfTheirSize) {
  // The image is one sample wide and two high, its mask two wide and one high, so both grow to two
  // by two. The reversed decode turns 0 into 255 and 10 into (15 - 10) / 15 * 255 = 85; in the
  // mask, 1 of 3 gives 85.
  const Ref<Image> image = BufferOf(WithDecode(MakeImageInfo(1, 2, 1, 4), {1, 0}), {0, 10});
  image->SetMask(kSoftMask, BufferOf(MakeImageInfo(2, 1, 1, 2), {1, 3}).get());
  Draw(*image);
  EXPECT_EQ(driver->requests, (Requests{kImgStr, kImageObject, kImgEnd}));
  EXPECT_EQ(driver->samples, (Samples{255, 255, 85, 85}));
  EXPECT_EQ(driver->mask, (Samples{85, 255, 85, 255}));

  // The key is compared with the stored samples, before the reversed decode: the third sample, 2,
  // is the one marked in the mask.
  ImageInfo keyed = WithDecode(MakeImageInfo(2, 2, 1, 2), {1, 0});
  keyed.MaskType = kColorKeyMask;
  keyed.ColorKey[0] = keyed.ColorKey[1] = 2;
  Draw(*BufferOf(keyed, {0, 1, 2, 3}));
  EXPECT_EQ(driver->mask, (Samples{0, 0, 1, 0}));
}

TEST_F(DvPsiTest, OneBitImagesStayPacked) {
  caps.image_mono = true;
  ImageInfo info = MakeImageInfo(2, 2, 1, 1);
  Draw(*BufferOf(WithDecode(info, {1, 0}), {1, 0, 0, 0}));
  EXPECT_EQ(driver->image.kind, DvImageKind::kTwoColor);
  // The reversed decode is carried by the two colours, so sample 0 paints white.
  EXPECT_EQ(driver->image.color0[0], 255);

  info.MaskType = kStencilMask;
  Draw(*BufferOf(info, {1, 0, 0, 0}));
  EXPECT_EQ(driver->image.kind, DvImageKind::kStencil);
  // A stored 0 is what a stencil paints by default, and it reaches the driver as 1.
  EXPECT_EQ(driver->samples, (Samples{0, 1, 1, 1}));
}

TEST_F(DvPsiTest, ConvertsOnlyAsMuchAsTheDriverNeeds) {
  caps.image_indexed = caps.image_any_space = true;
  const uint8_t table[] = {1, 2, 3, 4, 5, 6};
  const Ref<Image> image = BufferOf(MakeImageInfo(1, 2, 1, 4), {1, 0});
  image->SetColorSpace(ClrIndex::New(CLR_NewDeviceSpace(3), 2, table).get());
  // The driver takes indexed images, so the indices pass unchanged. Once that space is refused,
  // each is looked up: 1 gives 4, 5, 6 and 0 gives 1, 2, 3.
  Draw(*image);
  EXPECT_EQ(driver->samples, (Samples{1, 0}));
  driver->refused_space = ClrType::kIndexed;
  Draw(*image);
  EXPECT_EQ(driver->samples, (Samples{4, 5, 6, 1, 2, 3}));
}

TEST_F(DvPsiTest, CompressedDataPassesThroughUndecoded) {
  caps.image_compressed = true;
  // The bytes arrive as they were stored, in a single request, with no start or end of an image
  // around it.
  Draw(*FFsImageSource::New(MakeImageInfo(8, 2, 1, 1),
                            FFsCcitt::Open(StreamOf("fax"), {}, FFS_READ)));
  EXPECT_EQ(driver->requests, Requests{kCompressedImage});
  EXPECT_EQ(driver->texts.back(), "fax");
}

TEST_F(DvPsiTest, FineImagesAreReducedAndCroppedToTheBand) {
  caps.image_cropping = true;
  caps.clip_rect = {0, 1, 10, 2};
  const Ref<Image> image = ImageBuffer::New(MakeImageInfo(320, 320, 1, 8));
  // There are 320 / 10 = 32 samples to a device pixel. Two halvings reach the limit of 8, at 80 a
  // side. The band needs 8 of those 80 rows; with a margin 42 are sent, and the window gives their
  // share, from 38 / 80 to 1.
  Draw(*image, 10);
  EXPECT_EQ(driver->image.width, 80);
  EXPECT_EQ(driver->image.height, 42);
  EXPECT_EQ(driver->image.window, (GxRect{0, 38.0 / 80, 1, 1}));

  driver->requests.clear();
  // This band lies wholly above the image, which ends at 10, so nothing is sent.
  caps.clip_rect = {0, 50, 10, 60};
  Draw(*image, 10);
  EXPECT_EQ(driver->requests, Requests());
}

TEST(ImageReduction, HalvesOneSideAtATimeAndOnlyWhatFails) {
  DvCaps caps;
  caps.xdpi = caps.ydpi = 72;
  caps.img_native_color = ColorModel::kGray;
  const ImageLimits defaults = {
      .max_bytes = int64_t{512} << 20, .min_size = 32, .max_oversample = 8, .max_resolution = 720};
  const ImageLimits fine = {.max_bytes = 10000, .min_size = 1, .max_oversample = 8};
  const struct {
    ImageSize image;
    GxPoint device;  // lengths of the first row and the first column
    ImageLimits limits;
    ImageSize sent;
  } cases[] = {
      {{10000, 10000}, {576, 576}, defaults, {2500, 2500}},
      // Once narrow enough, the image is no longer too large either.
      {{100, 150}, {10, 1000}, fine, {50, 150}},
      // The longer side of a merely large image goes first.
      {{400, 100}, {1000, 1000}, fine, {100, 50}},
      // A width that cannot go lower leaves the height alone.
      {{1280, 40}, {1, 1000}, {.min_size = 1, .max_oversample = 8}, {10, 40}},
  };
  for (const auto& c : cases) {
    const GxMatrix matrix = {c.device.x, 0, 0, c.device.y, 0, 0};
    const ImageSize sent = ReduceImageSize(c.image, false, matrix, c.limits, caps);
    EXPECT_EQ(sent, c.sent) << c.image.width << " x " << c.image.height << ": " << sent.width
                            << " x " << sent.height;
  }
}

TEST_F(DvPsiTest, RefusalsLeadToRowsAndThenToPolygons) {
  const Ref<Image> image = BufferOf(MakeImageInfo(2, 2, 1, 8), {7, 7, 8, 9});
  // Refusing the whole image makes the device try rows. When a row is refused as well, kImgEnd
  // still closes the image that was begun before the error is raised.
  driver->answers[kImageObject] = driver->answers[kImgRow] = DvAnswer::kRefused;
  EXPECT_EQ(RaisedBy([&] { Draw(*image); }), "unregistered");
  EXPECT_EQ(driver->requests, (Requests{kImgStr, kImageObject, kImgRow, kImgEnd}));

  // A refusal at the start leads to filled rectangles, one for each run of equal samples in a row:
  // the two 7s share one of full width, while 8 and 9 get one each.
  driver->answers[kImgStr] = DvAnswer::kRefused;
  Draw(*image);
  const std::vector<std::pair<GxRect, int>> runs = {
      {{0, 50, 100, 100}, 7}, {{0, 0, 50, 50}, 8}, {{50, 0, 100, 50}, 9}};
  EXPECT_EQ(driver->polygons, runs);
}

}  // namespace
}  // namespace veltrip
