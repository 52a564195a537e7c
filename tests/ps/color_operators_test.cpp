/*
 * Runs short PostScript programs through the colour, pattern, shading and halftone operators and
 * compares what they leave on the operand stack, or the error they end in, with an expected text.
 * The prologue serves most of the tables: its percent runs the operator it is given by name and
 * makes each result a whole number, so 0.2 reads as 20. Its with copies a dictionary before
 * putting the new entries in, so tile, axial and monitor stay unchanged for the next program.
 * Where a test needs device capabilities or the graphics state itself, it sets up its own
 * PsMachine and inspects it after the run.
 */
#include <gmock/gmock.h>

#include "ps/graphics/color/pen_table.h"
#include "ps/graphics/color/ps_ht.h"
#include "ps/graphics/ps_color.h"
#include "ps/ps_machine.h"

namespace veltrip {
namespace {

// The current colour in hundredths, which hides rounding.
constexpr std::string_view kProlog = R"(
  /percent { [ exch cvx exec ] { 100 mul round cvi } forall } def
  /rgb { /currentrgbcolor percent } def
  /cmyk { /currentcmykcolor percent } def
  /monitor << /WhitePoint [0.9505 1 1.089] /DecodeLMN [{2.222 exp} dup dup] /RangeLMN [0 1 0 1 0 1]
              /MatrixLMN [0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505] >> def
  /with { exch dup length dict copy dup 3 -1 roll { 3 copy put pop pop } forall pop } def
  /tile << /PatternType 1 /PaintType 2 /BBox [0 0 5 5] /XStep -10 /YStep 10 /PaintProc {} >> def
  /ramp << /FunctionType 2 /Domain [0 1] /N 1 >> def
  /axial << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 9 0] /Function ramp
            /Extend [true true] >> def
)";

// Numbers out of range are fitted rather than refused. An Indexed limit of 1.7 counts as 1, so
// index 1 picks the second triple, ff3300, which is 100 20 0; with a limit of 4, index 9 is read
// as 4, and 4 / 5 gives 80. A new Separation space starts at full tint. Its procedure {0 0 0}
// leaves the tint below three zeros, hence 100 0 0 0 at first and 40 0 0 0 after 0.4 setcolor.
TEST(PsColor, SetsAndReadsColors) {
  ExpectResults(
      {
          {"currentcolorspace 2 0.5 0 setrgbcolor currentcolorspace currentcolor",
           "[/DeviceGray] [/DeviceRGB] 1.0 0.5 0.0"},
          {"[(DeviceCMYK)] setcolorspace currentcolor", "0.0 0.0 0.0 1.0"},
          {"0.5 setgray gsave 1 setcolor grestore currenthsbcolor", "0.0 0.0 0.5"},
          // A device colour is set again in the space of the last one, but never in one that a
          // saved state holds.
          {"0.2 setgray gsave 0.4 setgray gsave 0.6 setgray grestore /currentgray percent "
           "0.1 0.2 0.3 setrgbcolor rgb 0.8 setgray rgb grestore /currentgray percent",
           "40 10 20 30 80 80 80 20"},
          {"1 1 1 sethsbcolor rgb 0.6 0.5 0.8 sethsbcolor /currenthsbcolor percent",
           "100 0 0 60 50 80"},
          {"[/Separation /A /DeviceCMYK {0 0 0}] setcolorspace cmyk 0.4 setcolor cmyk",
           "100 0 0 0 40 0 0 0"},
          {"[/DeviceN [/A (B)] /DeviceRGB {0}] setcolorspace rgb 0.2 0.4 setcolor rgb",
           "100 100 0 20 40 0"},
          {"[/Indexed /DeviceRGB 1.7 <000000ff3300>] setcolorspace 1 setcolor rgb", "100 20 0"},
          {"[/Indexed /DeviceGray 4 {5 div}] setcolorspace 9 setcolor rgb", "80 80 80"},
          {"1 0 0 setrgbcolor 0 1 0 tile matrix makepattern setpattern currentcolor type",
           "0.0 1.0 0.0 dicttype"},
          {"currenttransfer {} {} {} {abs} setcolortransfer currenttransfer currentblackgeneration",
           "{} {abs} {}"},
          {"(DeviceRGB) setcolorspace", "... !typecheck"},
          {"[] setcolorspace", "... !rangecheck"},
          {"/DeviceRGB setcolorspace 1 1 setcolor", "1 1 !stackunderflow"},
          {"[/Indexed /DeviceRGB 1 <0000>] setcolorspace", "... !rangecheck"},
          {"[/Indexed /DeviceGray 4096 {}] setcolorspace", "... !rangecheck"},
          {"[/Indexed 0 0 {}] dup dup 1 exch put {setcolorspace} stopped exch pop", "true"},
          {"[/DeviceN [33 {/A} repeat] /DeviceGray {}] setcolorspace", "... !limitcheck"},
          {"/s [/Separation /A /DeviceGray {s setcolorspace}] def {s setcolorspace} stopped clear",
           ""},
          {"{pop (a)} settransfer", "... !typecheck"},
          {"/Pattern setcolorspace currentcolor", "!typecheck"},
          {"tile << /XStep 0 >> with matrix makepattern 0 exch setpattern", "... !rangecheck"},
      },
      kProlog);
}

// The table programs show interpolation: D = 0.25 lies a quarter of the way from ff3333 to 33ff33,
// so red falls from 100 to 80, green rises from 20 to 40 and blue stays at 20. The spare byte aa
// does no harm. In the RenderTable program, 4 -1 roll lifts the save object above the three
// results so that restore can take it; the colour space was set before the save and outlives it,
// while the rendering dictionary is undone.
TEST(PsColor, ConvertsCieSpaces) {
  ExpectResults(
      {
          {"[/CIEBasedABC monitor] setcolorspace 1 0.5 0.25 setcolor rgb 7 7 7 setcolor rgb",
           "100 50 25 100 100 100"},
          {"[/CIEBasedA monitor << /RangeA [0 10] /DecodeA {10 div} >> with] setcolorspace 5 "
           "setcolor rgb",
           "50 50 50"},
          {"[/CIEBasedDEF monitor << /Table [2 1 1 [<ff3333> <33ff33aa>]] >> with] setcolorspace "
           "0.25 0 0 setcolor rgb",
           "80 40 20"},
          {"[/CIEBasedDEFG monitor << /Table [1 1 1 2 [[<ffffff333333>]]] >> with] setcolorspace 0 "
           "0 0 0.5 setcolor rgb",
           "60 60 60"},
          {"[/CIEBasedABC monitor] setcolorspace save currentcolorrendering"
           " << /RenderTable [1 1 1 [<ff003300>] 4 {} {1 add} {} {}] >> with setcolorrendering"
           " 1 1 1 setcolor rgb 4 -1 roll restore 1 1 1 setcolor rgb",
           "100 100 20 100 100 100"},
          {"[/CIEBasedABC << >>] setcolorspace", "... !unregistered"},
          {"[/CIEBasedABC monitor << /DecodeABC {} >> with] setcolorspace", "... !unregistered"},
          {"[/CIEBasedABC monitor << /RangeABC [0 0 0 1 0 1] >> with] setcolorspace",
           "... !rangecheck"},
          {"[/CIEBasedDEF monitor << /Table [0 1 1 []] >> with] setcolorspace", "... !rangecheck"},
          {"[/CIEBasedDEF monitor << /Table [1 9 9 [()]] >> with] setcolorspace",
           "... !unregistered"},
          {"currentcolorrendering << /MatrixPQR [9 {1} repeat] >> with setcolorrendering "
           "[/CIEBasedABC monitor] setcolorspace",
           "... !unregistered"},
          {"<< /ColorRenderingType (1) /WhitePoint [1 1 1] >> setcolorrendering "
           "[/CIEBasedABC monitor] setcolorspace",
           "... !typecheck"},
      },
      kProlog);

  // These settings belong to no single machine, so they hold for each ExpectResults that follows
  // until they are unloaded at the end of the test.
  ini_SetBool("PostScriptCIEtoICC", true);
  ExpectResults({{"[/CIEBasedABC monitor] setcolorspace 1 1 1 setcolor rgb", "100 100 100"}},
                kProlog);
  // With CIE colours ignored, the 0 that stands where the dictionary belongs is not looked at.
  // Four components become CMYK, whose initial colour is black, 0 0 0 100.
  ini_SetBool("IgnoreCIEColors", true);
  ExpectResults({{"[/CIEBasedDEFG 0] setcolorspace cmyk", "0 0 0 100"}}, kProlog);
  ini_UnloadGlobals();
}

TEST(PsColor, MakesDeviceNOfKnownSeparations) {
  PsMachine machine;
  machine.ctx.device.caps.separations = true;
  machine.Run(kProlog);
  CSPACE_AddCustomColor(machine.ctx, " 0 1 0.5 0 (Warm Red)");
  // The tint procedure names something undefined, so running it would raise an error. The next
  // result can therefore come only from the inks themselves: 0.2 of cyan, plus 0.8 of 0 1 0.5 0,
  // makes 20 80 40 0.
  machine.Run("/inks [/DeviceN [/Cyan (Warm Red)] /DeviceCMYK {never}] def");
  EXPECT_EQ(machine.Run("inks setcolorspace 0.2 0.8 setcolor cmyk"), "20 80 40 0");
  EXPECT_EQ(machine.Run("/PhotoshopDuotoneColorSpace [/Indexed inks 255 {pop 1 1}] def"
                        "[/Indexed /DeviceRGB 255 {pop 1 1 1}] dup /PhotoshopDuotoneAltColorSpace "
                        "exch def setcolorspace rgb"),
            "100 100 100");
  // The space that was set is based on DeviceRGB, which has three components. Five shows that the
  // two duotone definitions have changed the base.
  EXPECT_EQ(PSGX_Block(machine.ctx).color_space->GetBase()->GetNComponents(), 5);
}

TEST(PsColor, NativeColorGoesThroughTheTransfers) {
  PsMachine machine;
  DvCaps& caps = machine.ctx.device.caps;
  caps.color_16bit = false;
  caps.int_direct = true;
  // Switches the device's colour model and converts the current colour anew, keeping just the
  // components that the model has. It dereferences the result unchecked, so it suits only colours
  // that paint something; the /None case below calls PSCOLOR_FillColor itself.
  const auto native = [&](ColorModel model) {
    caps.native_color = model;
    const DvColor color = *PSCOLOR_FillColor(machine.ctx);
    return std::vector<int>(color.begin(), color.begin() + ComponentsOf(model));
  };
  // A procedure that maps each value to itself is not kept as a transfer, even when it is not
  // empty.
  machine.Run("{1 mul} settransfer");
  EXPECT_FALSE(PSGX_Block(machine.ctx).transfer);
  machine.Run("{1 exch sub} {} {pop 9} {2 div} setcolortransfer 0.8 setgray");
  // Gray 0.8 goes through each channel's procedure: red is 1 - 0.8 = 0.2, or 51; green stays 0.8,
  // or 204; blue gives 9, which is held to 1, or 255. Gray alone uses the fourth procedure, 0.8 /
  // 2 = 0.4, or 102.
  EXPECT_EQ(native(ColorModel::kRgb), (std::vector{51, 204, 255}));
  EXPECT_EQ(native(ColorModel::kGray), (std::vector{102}));
  // Ink amounts are turned into light before the transfer and back after it. Cyan 0 is light 1,
  // which the red procedure makes 0, so the ink is 255. Black 0.2 is light 0.8, halved to 0.4, so
  // the ink is 0.6, or 153.
  EXPECT_EQ(native(ColorModel::kCmyk), (std::vector{255, 0, 0, 153}));
  machine.Run("[/Separation /None /DeviceGray {}] setcolorspace");
  EXPECT_FALSE(PSCOLOR_FillColor(machine.ctx));
}

TEST(PsColor, PenTablesFitTheDriver) {
  PenTable table;
  DvCaps caps;
  caps.native_color = ColorModel::kCmyk;
  caps.npens = 100;
  table.Build(caps);
  // The table is built once and searched under both settings of int_table, which must agree on the
  // pen. Pen 7 fits four levels an ink with cyan running fastest: level 3 of cyan plus 4 times
  // level 1 of magenta. Full black gets the last of the 100 pens.
  for (const bool built : {true, false}) {
    caps.int_table = built;
    EXPECT_EQ(table.Find(caps, {255, 85, 0, 0}), 7);
    EXPECT_EQ(table.Find(caps, {0, 0, 0, 255}), 99);
  }
  caps.native_color = ColorModel::kRgb;
  caps.npens = 64;
  table.Build(caps);
  // Build writes the number of pens it uses back into the capabilities. That is 3 * 3 * 3 = 27
  // here, although 4 * 4 * 4 would equal the 64 offered.
  EXPECT_EQ(caps.npens, 27);
}

TEST(PsColor, PatternsPaintEveryCellThatMeetsThePath) {
  // The counter n lives in global memory, which save and restore leave alone, so the count
  // survives when the memory used by cells is given back. The caller's entries are put in last and
  // can replace the counting PaintProc as well as the steps and the box.
  const std::string prolog = std::string(kProlog) + R"(
    /cells { % entries -> the number of cells painted
      true setglobal /n [0] def false setglobal
      tile << /PaintProc { n 0 2 copy get 1 add put } >> with exch with matrix makepattern
      0 exch setpattern 21 21 18 18 rectfill n 0 get
    } def)";
  // The rectangle spans 21 to 39 both ways. Boxes 5 wide at every 10 units meet it at 20 and 30,
  // which makes 2 * 2 = 4 cells. With a box from -12 to 12, the columns at 10 to 50 reach it, so 5
  // * 2 = 10 cells are painted. The program that fails inside a cell must leave no save level,
  // dictionary or translation behind, which its 0 3 0.0 shows.
  ExpectResults(
      {
          {"<< >> cells", "4"},
          {"<< /BBox [-12 0 12 5] >> cells", "10"},
          {"<< /XStep 1e-3 /YStep 1e-3 >> cells", "... !limitcheck"},
          {"<< /PaintProc { 0 exch setpattern 0 0 5 5 rectfill } >> cells", "... !limitcheck"},
          {"{ << /PaintProc { 1 dict begin gsave save bad } >> cells } stopped clear vmstatus pop "
           "pop countdictstack matrix currentmatrix 4 get",
           "0 3 0.0"},
          // What a cell defines stays defined, while the memory that the cells use is given back.
          {"<< /PaintProc { pop /gray [/DeviceGray] def } >> cells pop gray", "[/DeviceGray]"},
          {"vmstatus pop exch pop << /XStep 1 /YStep 1 /PaintProc { pop 9999 string pop } >> "
           "cells pop vmstatus pop exch pop exch sub 30000 lt",
           "true"},
      },
      prolog);
}

// ramp has one output, enough for DeviceGray but not for the three components of DeviceRGB, which
// is why that change alone is a rangecheck. The second program checks that shfill leaves the
// current point where it was.
TEST(PsColor, ChecksShadings) {
  ExpectResults(
      {
          {"axial shfill axial << /ShadingType 4 /DataSource [0 0 0 0 0 9 0 1 0 0 9 1] >> with "
           "shfill",
           ""},
          {"0 0 moveto axial << /ShadingType 3 /Coords [0 0 0 9 9 5] >> with shfill currentpoint",
           "0.0 0.0"},
          {"axial << /ShadingType 8 >> with shfill", "... !unregistered"},
          {"axial << /ShadingType 6 >> with shfill", "... !unregistered"},
          {"axial << /ColorSpace /Pattern >> with shfill", "... !typecheck"},
          {"axial << /ColorSpace /DeviceRGB >> with shfill", "... !rangecheck"},
          {"axial << /ColorSpace /DeviceRGB /Function [ramp] >> with shfill", "... !unregistered"},
          {"axial << /Function ramp << /FunctionType 3 /Functions [/a] >> with >> with shfill",
           "... !typecheck"},
      },
      kProlog);
}

// Thresholds taken from currentfile must use up exactly their own bytes, or the rest would be run
// as program text. Type 10 with sides 2 and 1 takes 2 * 2 + 1 * 1 = 5 bytes, abcde. Type 16 takes
// two bytes a sample, so 1 + 2 samples use the six bytes aabbcc.
TEST(PsHalftone, ChecksAndDescribesDictionaries) {
  ExpectResults({
      {"50 45 {add} setscreen currentscreen", "50 45 {add}"},
      {"1 2 {a} 3 4 {b} 5 6 {c} 7 8 {d} setcolorscreen currentcolorscreen",
       "1 2 {a} 3 4 {b} 5 6 {c} 7 8 {d}"},
      {"<< /HalftoneType 10 /Xsquare 2 /Ysquare 1 /Thresholds currentfile >> sethalftone abcde "
       "currentscreen pop",
       "60 0"},
      {"<< /HalftoneType 16 /Width 1 /Height 1 /Width2 2 /Height2 1 /Thresholds currentfile >> "
       "sethalftone aabbcc 1",
       "1"},
      {"{ << /HalftoneType 7 >> sethalftone } stopped clear currenthalftone /HalftoneType get",
       "1"},
      {"3 4 sethalftonephase currenthalftonephase", "3 4"},
      {"0 0 {pop} setscreen", "... !rangecheck"},
      {"1 0 {0 div} setscreen", "... !undefinedresult"},
      {"<< /HalftoneType 3 /Width 1 /Height 1 /Thresholds () >> sethalftone", "... !unregistered"},
      {"<< /HalftoneType 5 >> dup dup /Default exch put sethalftone", "... !typecheck"},
      {"<< /HalftoneType 6 /Width 9 /Height 9 /Thresholds currentfile >> sethalftone short",
       "... !ioerror"},
  });

  PsMachine machine;
  machine.Run(
      "<< /HalftoneType 5 /Cyan << /HalftoneType 1 /Frequency 36 /Angle 0 /SpotFunction {pop neg} "
      ">> >> sethalftone");
  const PsHt& halftone = *PSGX_Block(machine.ctx).color.halftone;
  EXPECT_EQ(halftone.GetScreens()[0].colorant, "Cyan");
  // The spot function answers -x. The levels fit x = -1 and x = 0 across the cell: (1 + 1) * 127 =
  // 254 and (0 + 1) * 127 = 127, repeated on the second row.
  EXPECT_THAT(halftone.SpotCell(0).levels, testing::ElementsAre(254, 127, 254, 127));
  // Sorting replaces levels by evenly spaced ranks. The two 127s come first and take 0 and 63,
  // then the two 254s take 127 and 191; equal levels keep their order in the cell, so no two
  // thresholds coincide.
  EXPECT_THAT(halftone.SortedCell(0).levels, testing::ElementsAre(127, 0, 191, 63));
}

}  // namespace
}  // namespace veltrip
