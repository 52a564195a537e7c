#include "api/test_host.h"

namespace veltrip {
namespace {

using PostScriptPages = ApiTest;

// The bottom row of a page that is 8 pixels wide, each pixel as a letter.
std::string BottomRow(const std::string& program) {
  const std::pair<Pixel, char> letters[] = {
      {kWhite, '.'}, {kBlack, 'K'}, {kRed, 'R'}, {kGreen, 'G'}, {kBlue, 'B'}};
  const Picture picture =
      Job("/red { 1 0 0 setrgbcolor } def\n" + program + "\nshowpage", SpecOf(8, 8)).Draw();
  std::string row(8, '?');
  for (int x = 0; x < 8; ++x) {
    for (const auto& [pixel, letter] : letters) {
      if (picture.At(x, 0) == pixel) row[x] = letter;
    }
  }
  return row;
}

void ExpectRows(std::initializer_list<std::pair<std::string, std::string>> cases) {
  for (const auto& [program, row] : cases) EXPECT_EQ(BottomRow(program), row) << program;
}

TEST_F(PostScriptPages, FillAndStroke) {
  const std::string nested =
      "0 0 moveto 6 0 lineto 6 6 lineto 0 6 lineto "
      "2 0 moveto 4 0 lineto 4 4 lineto 2 4 lineto ";
  ExpectRows({
      {nested + "fill", "KKKKKK.."},
      {nested + "eofill", "KK..KK.."},
      {"red [0 0 1 1 5 0 2 2] rectfill", "R....RR."},
      {"4 setlinewidth 2 0 moveto 5 0 lineto stroke", "..KKK..."},
      {"4 setlinewidth 2 setlinecap 2 0 moveto 5 0 lineto stroke", "KKKKKKK."},
      {"4 setlinewidth [2 1] 1 setdash 0 0 moveto 8 0 lineto stroke", "K.KK.KK."},
      {"10 setlinewidth 1 setlinecap 4 0 moveto 0 0 rlineto stroke", "KKKKKKKK"},
      {"10 setlinewidth 2 setlinecap 4 0 moveto 0 0 rlineto stroke", "........"},
      {"10 setlinewidth 2 setlinecap 4 0 moveto closepath stroke", "........"},
      {"2 setlinewidth 2 setlinecap [0 4] 0 setdash 1 0 moveto 8 0 lineto stroke", "KK..KK.."},
      {"4 -9 moveto 4 9 lineto 6 1 scale stroke", ".KKKKKK."},
      {"4 -9 moveto 4 9 lineto 2 setlinewidth strokepath red fill", "...RR..."},
      {"2 -9 4 20 [2 0 0 2 0 0] rectstroke", ".KK..KK."},
      {"gsave nulldevice 0 0 8 8 rectfill grestore", "........"},
  });
}

// A round join at a sharp turn keeps its whole disc where it reaches past a butt end beyond a
// line shorter than the pen's half width: for the renderer's stroke, the outline of `strokepath`
// and a stroke under a matrix that stretches the pen, drawn either way along the path.
TEST_F(PostScriptPages, ARoundJoinNearAnEndKeepsItsWholeDisc) {
  // The join at (20, 20) turns 150 degrees between lines 3 long, under a pen 20 wide.
  const std::string forwards = "17 20 moveto 20 20 lineto 17.4 21.5 lineto ";
  const std::string backwards = "17.4 21.5 moveto 20 20 lineto 17 20 lineto ";
  for (const std::string& path : {forwards, backwards}) {
    for (const auto& [program, stretch] : std::vector<std::pair<std::string, int>>{
             {path + "stroke", 10},
             {path + "strokepath fill", 10},
             {"1 1.2 scale " + path + "stroke", 12},
         }) {
      const std::string job = "20 setlinewidth 1 setlinejoin " + program + " showpage";
      const Picture picture = Job(job, SpecOf(40, 40)).Draw();
      // Within the disc, behind both lines, and just beyond it.
      EXPECT_EQ(picture.At(12, 2 * stretch), kBlack) << job;
      EXPECT_EQ(picture.At(8, 2 * stretch), kWhite) << job;
    }
  }
}

TEST_F(PostScriptPages, Clip) {
  const std::string flood = " 0 0 8 8 rectfill ";
  ExpectRows({
      {"1 0 5 8 rectclip 3 0 5 8 rectclip" + flood, "...KKK.."},
      {"gsave 1 0 1 8 rectclip" + flood + "grestore red 4 0 8 8 rectfill", ".K..RRRR"},
      {"newpath clip" + flood, "........"},
      {"1 0 1 8 rectclip initclip" + flood, "KKKKKKKK"},
      {"2 0 4 8 rectclip clipsave 0 0 1 1 rectclip cliprestore" + flood, "..KKKK.."},
      {"save 1 0 1 8 rectclip" + flood + "restore red 4 0 8 8 rectfill", ".K..RRRR"},
      {"2 0 2 8 rectclip gstate initclip" + flood + "setgstate red" + flood, "KKRRKKKK"},
      {"6 0 moveto 6 6 lineto 2 6 lineto 2 0 lineto clip initclip 2 setlinewidth stroke",
       ".KKKKKK."},
  });
}

TEST_F(PostScriptPages, Images) {
  const std::string shape = " /Width 4 /Height 2 /ImageMatrix [0.5 0 0 0.25 0 0] ";
  const std::string rgb = "/DeviceRGB setcolorspace << /BitsPerComponent 1" + shape;
  const std::string operands = "4 2 1 [0.5 0 0 0.25 0 0] ";
  const std::string data = "<< /ImageType 1 /BitsPerComponent 8" + shape;
  const std::string mask = "/MaskDict << /ImageType 1 /BitsPerComponent 1" + shape;
  ExpectRows({
      {operands + "<50> image", "KK..KK.."},
      {operands + "{ currentfile 1 string readhexstring pop } image 30 ff red 7 0 1 1 rectfill",
       "KKKK...R"},
      {"red 4 2 true [0.5 0 0 0.25 0 0] <50> imagemask", "..RR..RR"},
      {"red << /ImageType 1 /Decode [0 1] /DataSource <50>" + shape + ">> imagemask", "RR..RR.."},
      {operands + "<80> <40> <20> true 3 colorimage", "RRGGBBKK"},
      {rgb + "/ImageType 1 /DataSource <8880> /Decode [1 0 0 1 0 0] >> image", "KK??RRRR"},
      {rgb + "/ImageType 4 /DataSource <8880> /MaskColor [0 1 0] >> image", "RR..BBKK"},
      {"[/Indexed /DeviceRGB 1 <ff0000 0000ff>] setcolorspace " + data +
           "/Decode [0 255] /DataSource <00010100> >> image",
       "RRBBBBRR"},
      {"<< /ImageType 3 /InterleaveType 3 /DataDict " + data + "/DataSource <00> >> " + mask +
           "/DataSource <60> >> >> image",
       "KK....KK"},
      {"<< /ImageType 3 /InterleaveType 2 /DataDict " + data + "/DataSource <90 00000000> >> " +
           mask + ">> >> image",
       "..KKKK.."},
      {rgb + "/ImageType 4 /MultipleDataSources true /DataSource [<80> <40> <20>] "
             "/MaskColor [0 1 0] >> image",
       "RR..BBKK"},
      {"<< /ImageType 3 /InterleaveType 3 /DataDict " + data + "/DataSource currentfile >> " +
           mask + "/DataSource currentfile >> >> image 00" + std::string(8, '\0'),
       "KKKK...."},
      // The filter's end marker is consumed, and data that is left serves the next image.
      {"/f currentfile /ASCIIHexDecode filter def { " + operands + "f image 2 0 translate " +
           operands + "f image } exec ffff 7070> red 5 0 1 1 rectfill",
       "..KK...R"},
      // A data procedure cannot paint.
      {operands + "{ red 0 0 8 8 rectfill showpage <f0> } image", "........"},
      {"gsave nulldevice " + operands + "currentfile image ((grestore 0 0 1 1 rectfill",
       "K......."},
  });
}

TEST_F(PostScriptPages, Text) {
  // Each glyph is a bar one pixel wide and eight high, with an advance of two.
  const std::string bar = "0 0 moveto 1 0 rlineto 0 8 rlineto -1 0 rlineto closepath";
  const std::string type3 =
      "<< /FontType 3 /FontMatrix [1 0 0 1 0 0] /FontBBox [0 0 1 8] /Encoding [ 256 { /b } repeat ]"
      " /BuildChar { pop 2 0 0 0 1 8 setcachedevice " +
      bar + " fill } >> /T3 exch definefont";
  // The same as a charstring, in a font whose box is wrong: glyphs are drawn whole all the same.
  const std::string type1 =
      "<< /FontType 1 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 0 0] /PaintType 0"
      " /Encoding StandardEncoding /Private << /lenIV -1 >> /CharStrings << /.notdef <8b8b0d0e>"
      " /a <8b8d0d8b8b158c8b058b93058a8b05090e> >> >> /T1 exch definefont 1000 scalefont";
  ExpectRows({
      {type3 + " setfont 0 0 moveto (bbb) show", "K.K.K..."},
      {type3 + " setfont 1 0 moveto (bb) [3 2] xshow red (b) show", ".K..K.R."},
      {type3 + " setfont 0 0 moveto 1 0 98 (bbb) widthshow", "K..K..K."},
      {type3 + " 2 scalefont setfont 0 0 moveto (bb) show", "KK..KK.."},
      {type1 + " setfont 0 0 moveto (aaa) show", "K.K.K..."},
      {type1 + " setfont 0 0 moveto { red } (aa) kshow", "K.R....."},
      {type1 + " setfont 0 0 moveto (aaa) true charpath red fill", "R.R.R..."},
      {type1 + " setfont gsave nulldevice 0 0 moveto (aaa) show grestore", "........"},
  });
}

TEST_F(PostScriptPages, Transparency) {
  ExpectRows({
      {"red 0 0 4 8 rectfill /Multiply setblendmode 0 1 0 setrgbcolor 2 0 4 8 rectfill",
       "RRKKGG.."},
      {"0 setalpha 0 0 8 8 rectfill", "........"},
      {"2 0 6 8 rectclip false false 0 0 4 8 beginxpcgroup 0 0 8 8 rectfill endxpcgroup "
       "red 6 0 2 8 rectfill",
       "..KK..RR"},
      {"gsave 0 0 0 8 8 beginsoftmask 1 setgray 2 0 2 8 rectfill endsoftmask red 0 0 8 8 rectfill "
       "grestore 6 0 2 8 rectfill",
       "..RR..KK"},
  });
}

}  // namespace
}  // namespace veltrip
