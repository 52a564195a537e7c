// What the renderer's driver decides: overprint, native shadings and tiles, and the model of masks.

#include "driver/ps_dv_tk.h"
#include "geometry/pth.h"
#include "image/image_buffer.h"
#include "support/pdf_builder.h"
#include "test_host.h"

namespace veltrip {
namespace {

using RendererDriver = ApiTest;

// The spaces at both ends let this be joined straight onto other operators. It fills the page of
// 40 by 30 points.
const std::string kWholePage = " 0 0 40 30 re f ";

// The tint runs from no ink at 0 to full cyan at 1 whatever the name, so two of these spaces
// differ only in whether the target has an ink of that name.
std::string Separation(const std::string& name) {
  return "[/Separation /" + name +
         " /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0 0 0] /C1 [1 0 0 0] >>]";
}

// Fills the page twice, the second time with overprint on, and returns a pixel from the middle.
// `paint` goes after `/On gs`, so it may add `/Mode gs` for overprint mode 1 before it sets the
// colour.
Pixel Overprinted(const std::string& paint, int colors, bool simulate = true) {
  TargetSpec spec = SpecOf(40, 30, colors);
  spec.SimulateOverprint = simulate;
  const std::string resources =
      "/ExtGState << /On << /op true /OP true >> /Mode << /OPM 1 >> >> /ColorSpace << /Cyan " +
      Separation("Cyan") + " /Spot " + Separation("Gold") + " >>";
  // Each component of the backdrop has its own value, so a result shows which of them survived. On
  // CMYK they are 51, 102, 153 and 0 of 255, on RGB 204, 153 and 102.
  const std::string backdrop = colors == 4 ? "0.2 0.4 0.6 0 k" : "0.8 0.6 0.4 rg";
  return Job(PdfOf({backdrop + kWholePage + "/On gs " + paint + kWholePage}, resources), spec)
      .Draw()
      .At(20, 15);
}

// The glyphs of a run share their paint, but a request between two of them may have changed what
// the canvas paints with, and a glyph that covers nothing makes no paint ready for the next.
TEST_F(RendererDriver, AGlyphMaskPaintsInItsOwnColourAfterOtherRequests) {
  // This job is never drawn. It lends its target, whose buffer the driver paints directly and
  // `Picture::Of` reads back.
  const Job blank(PdfOf({""}));
  DvState state;
  DvContext context = {.state = &state};
  ImageBuffer& pixels = *FromHeader<ImageBuffer>(VeltRIP_GetTargetBuf(blank.target));
  const Ref<PsDvTk> driver = PsDvTk::New(context, pixels, 72, 72);
  DvOpenArgs open;
  open.caps = &context.caps;
  context.Send(DvRequest::kOpen, open);
  driver->EraseWhite();

  const DvColor red = {UINT16_MAX, 0, 0}, blue = {0, 0, UINT16_MAX};
  const uint8_t covers[4] = {UINT8_MAX, UINT8_MAX, UINT8_MAX, UINT8_MAX};
  // The four bytes of `covers` are a full mask of 2 by 2. With a size of 0 the request still
  // carries a colour but has no pixel to paint.
  const auto glyph_at = [&](int x, const DvColor& color, int size = 2) {
    DvGlyphMaskArgs mask = {.width = size,
                            .height = size,
                            .bytes_per_row = 2,
                            .data = covers,
                            .x = x,
                            .y = 8,
                            .box_width = size,
                            .box_height = size,
                            .color = color};
    context.Send(DvRequest::kGlyphMask, mask);
  };
  const Ref<Pth> square = Pth::FromRect({20, 20, 30, 25});
  glyph_at(2, red);
  DvPolyArgs fill = {.color = blue, .path = square.get()};
  context.Send(DvRequest::kPoly, fill);
  glyph_at(10, red);
  DvClipArgs no_clip;
  context.Send(DvRequest::kClip, no_clip);
  // The last paint used was red. If this empty glyph counted as having made blue ready, the next
  // one, at 18, would come out red.
  glyph_at(14, blue, 0);
  glyph_at(18, blue);
  const Picture page = Picture::Of(blank.target);
  EXPECT_EQ(page.At(3, 7), kRed);
  EXPECT_EQ(page.At(25, 22), kBlue);
  EXPECT_EQ(page.At(11, 7), kRed);
  EXPECT_EQ(page.At(19, 7), kBlue);
}

TEST_F(RendererDriver, SimulatesOverprintOnRequest) {
  // In mode 1 a zero component of a DeviceCMYK colour leaves its ink alone, so only cyan changes,
  // from 51 to 255. Without the simulation, or in mode 0 as two lines below, the zeros knock out
  // the backdrop.
  EXPECT_EQ(Overprinted("/Mode gs 1 0 0 0 k", 4), (Pixel{255, 102, 153, 0}));
  EXPECT_EQ(Overprinted("/Mode gs 1 0 0 0 k", 4, false), (Pixel{255, 0, 0, 0}));
  EXPECT_EQ(Overprinted("1 0 0 0 k", 4), (Pixel{255, 0, 0, 0}));
  // A separation touches only the ink it names, even at tint 0: cyan is cleared and the rest stay.
  EXPECT_EQ(Overprinted("/Cyan cs 0 sc", 4), (Pixel{0, 102, 153, 0}));
  // CMYK has no Gold ink, so the colour is painted through its alternate space, and all four inks
  // are replaced.
  EXPECT_EQ(Overprinted("/Spot cs 1 sc", 4), (Pixel{255, 0, 0, 0}));
  // On RGB the two colours are multiplied: 204 * 0.6 = 122, 153 * 0.6 = 92 and 102 * 0.6 = 61.
  EXPECT_EQ(Overprinted("0.6 g", 3), (Pixel{122, 92, 61}));
  // With this setting the darker value of each component wins instead: 153 against 204, 153 and
  // 102 gives 153, 153 and 102.
  ini_SetBool("OverprintDarken", 1);
  EXPECT_EQ(Overprinted("0.6 g", 3), (Pixel{153, 153, 102}));
}

// A stencil so fine that it is halved before it is drawn paints through its coverage, which
// overprints as the edge of a path does: inks that the colour leaves alone stay.
TEST_F(RendererDriver, AHalvedStencilOverprintsThroughItsCoverage) {
  // A row of 1280 one-bit samples takes 160 bytes, and there are two rows. The Decode array makes
  // 1 bits paint, so FF covers everything and AA every other sample.
  const auto stencil = [](const std::string& byte) {
    std::string rows;
    for (int i = 0; i < 2 * 160; ++i) rows += byte;
    return PdfStreamText(
        "/Subtype /Image /Width 1280 /Height 2 /ImageMask true /Decode [1 0] "
        "/Filter /ASCIIHexDecode",
        rows + ">");
  };
  struct Case {
    std::string paint, byte;
    Pixel expected;
  };
  // At half coverage an ink goes halfway to its new value: cyan from 51 to 153 under AA. The last
  // case is in mode 0, so its zeros count too, and 51, 102, 153 and 0 become 26, 51, 77 and 128.
  const Case kCases[] = {{"/Mode gs 1 0 0 0 k", "FF", {255, 102, 153, 0}},
                         {"/Mode gs 1 0 0 0 k", "AA", {153, 102, 153, 0}},
                         {"/Cyan cs 1 sc", "AA", {153, 102, 153, 0}},
                         {"0 0 0 1 k", "AA", {26, 51, 77, 128}}};
  for (const auto& [paint, byte, expected] : kCases) {
    const std::string resources =
        "/ExtGState << /On << /op true /OP true >> /Mode << /OPM 1 >> >> /ColorSpace << /Cyan " +
        Separation("Cyan") + " >> /XObject << /S 3 0 R >>";
    TargetSpec spec = SpecOf(40, 30, 4);
    spec.SimulateOverprint = true;
    const Picture page =
        Job(PdfOf({"0.2 0.4 0.6 0 k" + kWholePage + "/On gs " + paint + " 40 0 0 30 0 0 cm /S Do"},
                  resources, {stencil(byte)}),
            spec)
            .Draw();
    const Pixel pixel = page.At(20, 15);
    for (size_t ink = 0; ink < expected.size(); ++ink)
      EXPECT_NEAR(pixel[ink], expected[ink], 2) << paint << " " << byte << " ink " << ink;
  }
}

// Two triangles of one colour, and an axis cut into ramps: where pieces meet must not show.
TEST_F(RendererDriver, ATranslucentShadingIsPaintedOnce) {
  // Each vertex is three bytes: x, y and gray. The four corners of the page, all black, make two
  // triangles that share a diagonal, which crosses the sampled row near x = 20.
  const std::string mesh = PdfStreamText(
      "/ShadingType 5 /ColorSpace /DeviceGray /VerticesPerRow 2 /BitsPerCoordinate 8 "
      "/BitsPerComponent 8 /Decode [0 40 0 30 0 1] /Filter /ASCIIHexDecode",
      "000000 FF0000 00FF00 FFFF00>");
  // Only green changes along the axis, so red, the component tested below, is 0 in every ramp.
  const std::string axial =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [8 0 30 9] /Extend [true true] /Function "
      "<< /FunctionType 2 /Domain [0 1] /N 3 /C0 [0 0 0] /C1 [0 1 0] >> >>";
  for (const std::string& shading : {mesh, axial}) {
    const Picture page =
        Job(PdfOf({"/Half gs /Sh sh"},
                  "/ExtGState << /Half << /ca 0.5 >> >> /Shading << /Sh 3 0 R >>", {shading}))
            .Draw();
    // Black at half opacity over white gives 128. A pixel painted by two neighbouring pieces would
    // fall to about 64.
    for (int x = 1; x < 39; ++x) EXPECT_NEAR(page.At(x, 15)[0], 128, 1) << x;
  }
}

TEST_F(RendererDriver, BandsLowerThanACellTileAsThePageDoes) {
  // The step and the offset are fractions, so cells start at x = 0.4, 6.7, 13.0 and so on, and
  // each meets the pixel grid differently. A band that placed its cells from its own origin would
  // round them otherwise than the page does.
  const std::string document =
      PdfOf({"/Pattern cs /P scn 1 1 38 28 re f"}, "/Pattern << /P 3 0 R >>",
            {PdfStreamText(
                "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 6 6] /XStep 6.3 /YStep 6.3 "
                "/Matrix [1 0 0 1 0.4 0.7] /Resources << >>",
                "0 0 m 6 1 l 3 6 l f")});
  TargetSpec band = SpecOf(40, 30);
  // Cells are 6 high, so none fits into a band of 4 rows.
  band.Info.Height = 4;
  EXPECT_EQ(Job(document, band).DrawBands(), Job(document).Draw());
}

// The mask's group is RGB while the page has one component. The second fill, after `Q`, shows that
// the page's own model is back in use once the mask is done.
TEST_F(RendererDriver, AGrayPageDrawsItsMasksInColourAndGoesOnInGray) {
  const std::string document =
      PdfOf({"q /Mask gs 0 g 0 0 20 30 re f Q 0.2 g 20 0 20 30 re f"},
            "/ExtGState << /Mask << /SMask << /S /Luminosity /G 3 0 R >> >> >>",
            {PdfStreamText(
                "/Subtype /Form /BBox [0 0 40 30] /Group << /S /Transparency /CS /DeviceRGB >>",
                "0 1 0 rg" + kWholePage)});
  for (const int bits : {8, 16}) {
    const Picture page = Job(document, SpecOf(40, 30, 1, bits)).Draw();
    const double full = (1 << bits) - 1;
    // Pure green has a luminosity of 0.59, so the mask lets through that much of the black, and
    // 0.41 of the white remains.
    EXPECT_NEAR(page.At(10, 15)[0] / full, 1 - 0.59, 0.01);
    // 0.2 is a whole level at both depths, 51 of 255 and 13107 of 65535, so the tolerance can be
    // less than one level of 8 bits.
    EXPECT_NEAR(page.At(30, 15)[0] / full, 0.2, 0.001);
  }
}

TEST_F(RendererDriver, DraftModePaintsEveryTouchedPixelFully) {
  TargetSpec spec = SpecOf(40, 30);
  // The right edge runs through the middle of pixel 10, which is the one sampled.
  const std::string document = PdfOf({"0 0 10.5 30 re f"});
  EXPECT_NEAR(Job(document, spec).Draw().At(10, 15)[0], 255 - 152, 1);
  spec.Options = VELTRIP_OPTION_DRAFT;
  EXPECT_EQ(Job(document, spec).Draw().At(10, 15), kBlack);
}

}  // namespace
}  // namespace veltrip
