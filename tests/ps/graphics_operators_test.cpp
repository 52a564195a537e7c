#include <gtest/gtest.h>
#include <malloc.h>

#include "driver/ps_dv_null.h"
#include "ps/graphics/dsc_comments.h"
#include "ps/ps_machine.h"

namespace veltrip {
namespace {

// `shape` leaves one letter for each element of the path, and `box` the path's box in integers.
constexpr char kProlog[] =
    "/shape { [ {pop pop /m} {pop pop /l} {6 {pop} repeat /c} {/x} pathforall ] "
    "[ exch {cvx} forall ] cvx } def "
    "/box { pathbbox 4 { round cvi 4 1 roll } repeat } def "
    "/twice { 0 0 moveto 9 0 lineto 9 9 lineto 0 9 lineto closepath } def";

TEST(MatrixOperators, Work) {
  ExpectResults({
      {"1 2 [2 0 0 2 10 10] transform 12 14 [2 0 0 2 10 10] itransform", "12.0 14.0 1.0 2.0"},
      {"5 5 translate 2 3 scale 1 1 dtransform 2 3 idtransform", "2.0 3.0 1.0 1.0"},
      {"-90 rotate 6 array currentmatrix", "[0.0 -1.0 1.0 0.0 0.0 0.0]"},
      {"0.995 0.004 matrix scale", "[1.0 0.0 0.0 0.004 0.0 0.0]"},
      {"1 2 matrix translate 2 2 matrix scale matrix concatmatrix", "[2.0 0.0 0.0 2.0 2.0 4.0]"},
      {"[2 0 0 2 0 0] concat initmatrix 1 1 transform", "1.0 1.0"},
      {"2 2 scale matrix defaultmatrix", "[1.0 0.0 0.0 1.0 0.0 0.0]"},
      {"7 array currentmatrix", "... !rangecheck"},
      {"5 array defaultmatrix", "... !rangecheck"},
      {"[1 2 3] setmatrix", "[1 2 3] !typecheck"},
      {"[2 0 0 0 0 0] matrix invertmatrix", "... !undefinedresult"},
      {"matrix readonly identmatrix", "... !invalidaccess"},
      {"{ 1e30 1e30 scale } loop", "... !undefinedresult"},
  });
}

TEST(PathOperators, Work) {
  ExpectResults(
      {
          {"1 1 moveto 2 2 scale 1 1 rlineto currentpoint", "1.5 1.5"},
          {"0 0 moveto 1 1 2 2 3 0 rcurveto closepath 1 1 lineto shape", "{m c x m l}"},
          {"closepath shape", "{}"},
          {"0 0 moveto 1 0 lineto 2 2 lineto reversepath currentpoint shape", "0.0 0.0 {m l l}"},
          {"1 1 lineto", "1 1 !nocurrentpoint"},
          // No more points than the renderer can draw as one shape.
          {"0 0 moveto 1048575 { 0 1 rlineto } repeat pathbbox 1 1 lineto",
           "0.0 0.0 0.0 1048575.0 1 1 !limitcheck"},
          // Nor does the outline that strokepath makes of such a path.
          {"0 0 moveto 300000 { 1 1 rlineto 1 -1 rlineto } repeat strokepath pathbbox",
           "!limitcheck"},
          {"0 0 10 0 360 arc shape box", "{m c c c c} -10 -10 10 10"},
          {"0 0 10 0 0 arc shape currentpoint", "{m} 10.0 0.0"},
          {"0 0 10 0 90 arcn shape", "{m c c c}"},
          {"0 0 10 0 3600 arc shape 0 0 1 1e30 0 arc", "{m c c c c}"},
          {"0 0 moveto 9 0 9 9 2 arcto box shape", "7.0 0.0 9.0 2.0 0 0 9 2 {m l c}"},
          {"0 0 moveto 9 0 9 -9 2 arct box", "0 -2 9 0"},
          {"0 0 moveto 5 0 9 0 2 arcto shape", "5.0 0.0 5.0 0.0 {m l}"},
          {"0 0 moveto 1 1 2 0 -1 arct", "... !undefinedresult"},
          {"0 0 moveto 9 0 lineto 0.5 setlinewidth strokepath pathbbox", "0.0 -0.25 9.0 0.25"},
          // A rounding error's worth of line takes no part in the joins.
          {"0 0 moveto 100 0 lineto 99.99999 -1e-5 lineto 100 100 lineto 10 setlinewidth "
           "strokepath box",
           "0 -5 105 100"},
          {"0 0 9 9 setbbox 1 1 moveto box 10 1 lineto", "0 0 9 9 10 1 !rangecheck"},
          {"twice {pop pop newpath} {pop pop 1} {} {exit} pathforall", "1 1 1"},
          {"IN_pathforall", "!unregistered"},
          {"[[0 0 9 9 1 1 2 2 3 3 4 4] <0001 2303 0a>] uappendencoded shape", "{m l l l x}"},
          {"[[0 0] <03 03>] 0 0 moveto uappendencoded", "... !typecheck"},
          {"[1 2 3] rectfill", "[1 2 3] !rangecheck"},
          {"1 1 moveto <95200004 0000 0000 0002 0002> rectfill currentpoint", "1.0 1.0"},
          {"twice twice 4 4 infill 4 4 ineofill 20 4 infill", "true false false"},
          {"4 4 scale 0 0 moveto 9 0 lineto 4 0.4 instroke 4 0.6 instroke", "true false"},
          {"twice {0 0 99 99 setbbox 20 5 moveto 5 5 lineto 20 9 lineto} infill", "true"},
      },
      kProlog);
}

TEST(ClipOperators, Work) {
  const PsCase cases[] = {
      {"clippath box", "0 0 612 792"},
      {"0 0 20 20 rectclip 10 10 20 20 rectclip clippath box", "10 10 20 20"},
      {"0 0 20 20 rectclip 50 50 5 5 rectfill 60 60 5 5 rectstroke clippath box", "0 0 20 20"},
      {"0 0 moveto 9 0 lineto 9 9 lineto clip shape clippath shape", "{m l l l} {m l l l}"},
      {"twice 0 0 moveto 9 9 lineto eoclip shape", "{m l l l x m l l}"},
      {"gsave 0 0 9 9 rectclip cliprestore clippath box", "0 0 612 792"},
      {"64 { 0 0 9 9 rectclip } repeat", "0 0 9 9 !limitcheck"},
  };
  for (const auto& [program, expected] : cases) {
    PsMachine machine(PsDvNull::New());  // which takes clips as paths
    machine.Run(kProlog);
    EXPECT_EQ(machine.Run(program), expected) << program;
  }
}

TEST(StateOperators, Work) {
  ExpectResults({
      {"2 setlinewidth gsave 3 setlinewidth grestore grestore currentlinewidth", "2.0"},
      {"2 setlinewidth save pop 3 setlinewidth grestore 4 setlinewidth grestore currentlinewidth",
       "2.0"},
      {"save 2 setlinewidth gsave gsave 3 setlinewidth grestoreall currentlinewidth exch restore "
       "currentlinewidth",
       "2.0 1.0"},
      {"1 setlinecap gstate initgraphics currentlinecap exch setgstate currentlinecap", "0 1"},
      {"/g gstate def save 2 setlinejoin g currentgstate pop restore g setgstate currentlinejoin",
       "0"},
      {"{ gsave } loop", "!limitcheck"},
      {"[1 2] 3 setdash currentdash", "[1.0 2.0] 3.0"},
      {"[0] 0 setdash", "[0] 0 !rangecheck"},
      {"[17 {1} repeat] 0 setdash", "... !limitcheck"},
      {"0 setflat currentflat 1000 setflat currentflat", "0.2 100.0"},
      {"3 setlinejoin", "3 !rangecheck"},
      {"0.5 setmiterlimit", "0.5 !rangecheck"},
      {"1 setoverprintmode", "1 !typecheck"},
      {"2.5 setmiterlimit currentmiterlimit 0.25 setsmoothness currentsmoothness", "2.5 0.25"},
      {"true setstrokeadjust currentstrokeadjust currentoverprint 2 settextrenderingmode",
       "true false"},
      {"1.5 setsmoothness", "1.5 !rangecheck"},
      {"-2 vmreclaim 9 setvmthreshold 3 vmreclaim", "3 !rangecheck"},
  });
}

// A path that grows after each save holds room for more points than it has; the saved states are
// charged all of it, so the job meets VMerror before the process holds more than the ceiling.
TEST(StateOperators, AreChargedWhatTheirPathsHold) {
  constexpr size_t kCeiling = size_t{8} << 20;
  constexpr size_t kSlack = size_t{1} << 20;
  PsMachine machine;
  machine.ctx.vm.SetLimit(kCeiling);
  const size_t before = mallinfo2().uordblks;
  EXPECT_EQ(machine.Run("0 0 moveto { gsave 1 0 rlineto } loop"), "!result 3");
  EXPECT_LT(mallinfo2().uordblks - before, kCeiling + kSlack);
}

TEST(PageOperators, Work) {
  ExpectResults({
      {"currentpagedevice dup setpagedevice /PageSize get", "[792 792]"},
      {"currentpagedevice /EndPage get", "{--pop-- --pop-- true}"},
      {"<< /PageSize [9 9] /Unknown 1 >> setpagedevice currentpagedevice /PageSize get", "[9 9]"},
      {"save << /Jog 3 >> setpagedevice restore currentpagedevice /Jog get", "0"},
      {"<< /NumCopies (2) >> setpagedevice", "-dict- !configurationerror"},
      {"<< /PageSize [(a) 1] >> setpagedevice", "-dict- !configurationerror"},
      {"<< /BeginPage {/begin} /EndPage {/end false} >> setpagedevice showpage",
       "0 /begin 0 0 /end 1 /begin"},
      {"gsave << /EndPage {/end true} >> setpagedevice grestore", "0 2 /end"},
      {"<< /EndPage {} >> setpagedevice showpage", "... !typecheck"},
      {"2 2 scale nulldevice currentpagedevice length 1 1 transform", "0 1.0 1.0"},
  });
}

TEST(ImageOperators, CheckWhatTheyAreGiven) {
  ExpectResults(
      {
          {"0 0 8 matrix {} image", ""},
          {"-1 1 8 matrix () image", "... !rangecheck"},
          {"1 1 3 matrix (a) image", "... !rangecheck"},
          {"1 1 8 matrix 7 image", "1 1 8 [1.0 0.0 0.0 1.0 0.0 0.0] 7 !typecheck"},
          {"1 1 8 [0 0 0 0 0 0] (a) image", "... !undefinedresult"},
          {"1 1 8 matrix (a) false 2 colorimage", "... !rangecheck"},
          {"33 colorimage", "33 !typecheck"},
          {"<< base /ImageType 2 >> image", "-dict- !typecheck"},
          {"<< base /Decode [0 1 0 1] >> image", "-dict- !rangecheck"},
          {"<< base /ImageType 4 /MaskColor [1 2 3] >> image", "-dict- !typecheck"},
          {"<< base /Width 2147483647 /BitsPerComponent 16 >> image", "-dict- !limitcheck"},
      },
      "/base { /ImageType 1 /Width 1 /Height 1 /BitsPerComponent 8 /ImageMatrix matrix "
      "/DataSource (a) } def");
}

TEST(DscComments, TheFirstBoxOfAPageShiftsIt) {
  PsMachine machine;
  machine.ctx.device.caps.box_shift = true;
  EXPECT_EQ(machine.Run("%%BoundingBox: 0 0 300000 9\n%%BoundingBox: 36 36.9 99 99\n"
                        "%%PageBoundingBox: 1 1 9 9\ninitmatrix 0 0 transform"),
            "-36.0 -36.0");
  EXPECT_EQ(machine.ctx.Get<PsComments>().LastBox(), (GxIRect{1, 1, 9, 9}));

  machine.Run("%%IncludeResource: font A\n%%Creator: PScript5.dll\n%%IncludeResource: font B \n");
  EXPECT_FALSE(machine.ctx.Get<PsComments>().IncludesFont("A"));
  EXPECT_TRUE(machine.ctx.Get<PsComments>().IncludesFont("B"));
}

}  // namespace
}  // namespace veltrip
