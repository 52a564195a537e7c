#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ps/ps_machine.h"

namespace veltrip {
namespace {

TEST(SystemDict, IsReadyForAJob) {
  ExpectResults({
      {"count countdictstack currentglobal systemdict wcheck", "0 3 false false"},
      {"/findfont load type /definefont load type /setimagefill where",
       "arraytype operatortype false"},
      {"version languagelevel revision", "(3010) 3 677"},
      {"systemdict /PSI_PrintObjectProc known", "false"},
  });
}

TEST(Resources, AreDefinedFoundAndForgotten) {
  ExpectResults({
      {"/X [1] /Encoding defineresource /X findencoding", "[1] [1]"},
      {"save /X [1] /Encoding defineresource pop restore /X /Encoding resourcestatus", "false"},
      {"save true setglobal /X [1] /Encoding defineresource pop restore /X /Encoding "
       "resourcestatus",
       "0 -1 true"},
      {"/X [1] /Encoding defineresource pop true setglobal /X /Encoding resourcestatus", "false"},
      {"/X [1] /Encoding defineresource pop /X /Encoding undefineresource /X findencoding",
       "/X /Encoding !undefined"},
      {"/X 5 /Encoding defineresource", "/X 5 !typecheck"},
      {"/Foo /NoSuchCategory findresource", "/Foo /NoSuchCategory !undefined"},
      {"{ /Foo /Nothing resourcestatus } stopped clear countdictstack globaldict /a [] put",
       "3 -dict- /a [] !invalidaccess"},
      {"/Perceptual /ColorRendering findresource /Saturation /ColorRendering findresource eq",
       "true"},
      {"true setglobal /Mine /Generic /Category findresource dup length dict copy "
       "/Category defineresource pop false setglobal "
       "/A 1 /Mine defineresource /A /Mine findresource /A /Generic resourcestatus",
       "1 1 false"},
  });
}

TEST(Resources, AreEnumerated) {
  ExpectResults({
      {"0 (*) { pop 1 add } 40 string /Category resourceforall", "35"},
      {"(Null*) {} 40 string /Filter resourceforall", "/NullEncode"},
      {"0 (*) { pop (LZW*) { pop 1 add } 40 string /Filter resourceforall } 40 string /Filter "
       "resourceforall",
       "34"},
      {"(*) { pop true exit } 40 string /Filter resourceforall countdictstack", "true 3"},
  });
}

TEST(Parameters, AreStoredAndReported) {
  ExpectResults({
      {"<< /Foo (x) >> setsystemparams currentsystemparams /Foo get", "(x)"},
      {"save << /MaxOpStack 1 >> setuserparams restore currentuserparams /MaxOpStack get", "50000"},
      {"mark 10 setcacheparams currentcacheparams", "-mark- 100000 25 10"},
      {"mark 0 1 2 3 setcacheparams currentcacheparams", "-mark- 1 2 3"},
      {"mark 9 setucacheparams ucachestatus", "-mark- 0 0 0 0 9"},
      {"20 string statusdict /printername get exec true () startjob", "(morvale) false"},
      {"612 792 0 0 statusdict /setpageparams get exec currentpagedevice /PageSize get",
       "[792 612]"},
      {"note statusdict /pagetype get b5 currentpagedevice /PageSize get", "1 [501 709]"},
      {"1183615869 internaldict length", "0"},
      {"1 internaldict", "1 !invalidaccess"},
      {"1.5 setcachelimit", "1.5 !typecheck"},
  });
}

TEST(UserObjects, GrowOnDemand) {
  ExpectResults({
      {"0 (x) defineuserobject UserObjects length 100 {7} defineuserobject UserObjects length "
       "0 execuserobject 100 execuserobject 0 undefineuserobject 0 execuserobject",
       "100 200 (x) 7 null"},
      {"-1 (x) defineuserobject", "-1 (x) !rangecheck"},
  });
}

TEST(Printing, WritesToStandardOutput) {
  PsMachine machine;
  EXPECT_EQ(machine.Run("1 (a) /b stack pstack (c) =print 2.5 = [(\\n)] =="), "1 (a) /b");
  EXPECT_EQ(machine.TakeOutput(), "b\na\n1\n/b\n(a)\n1\nc2.5\n[(\\012)]\n");
}

TEST(Painting, ProceduresBuildOnTheOperators) {
  ExpectResults(
      {
          {"0 0 1 0 /Spot findcmykcustomcolor 0.5 setcustomcolor "
           "currentcolorspace 1 get currentcolor dup currentcolorspace 3 get exec",
           "/Spot 0.5 0.0 0.0 0.5 0.0"},
          {"<< /Matrix [2 0 0 2 0 0] /BBox [1 2 4 6] /PaintProc { pop clippath pathbbox } >> "
           "execform",
           "1.0 2.0 4.0 6.0"},
          {"/square load uappend false upath length 5 5 infill 50 5 infill", "18 true false"},
          {"5 5 /square load inufill 5 5 /square load inustroke 0 5 /square load matrix inustroke",
           "true false true"},
          {"/square load uappend { 0 0 20 20 setbbox 5 5 moveto 6 6 lineto } infill", "true"},
          {"/square load [4 0 0 4 0 0] ustrokepath pathbbox pop pop pop matrix currentmatrix 0 get",
           "-2.0 1.0"},
          {"[1 2.0 3 4 5 6] @ismatrix [1 2 3 4 5 (x)] @ismatrix 5 @ismatrix", "true false false"},
          {"5 uappend", "5 !typecheck"},
      },
      "/square { 0 0 10 10 setbbox 0 0 moveto 10 0 lineto 10 10 lineto 0 10 lineto closepath } "
      "def");
}

TEST(Idioms, ReplaceWhatBindIsGiven) {
  ExpectResults(
      {
          {"/bold load bind 0 get", "@gxc_want_textmode"},
          {"[/bold load] bind 0 get 0 get", "1"},
          {"<< /IdiomRecognition false >> setuserparams /bold load bind 0 get", "1"},
          {"/I << /x [{1 add} bind {2 add}] /y 5 >> /IdiomSet defineresource pop {1 add} bind",
           "{2 add}"},
          {"/a 1 array def a 0 a put /b 1 array def b 0 b put "
           "/I << /x [a {}] >> /IdiomSet defineresource pop b bind length",
           "1"},
      },
      "/bold { 1 copy 2 copy gsave sBdx 0 rmoveto show grestore gsave 0 sBdx rmoveto show grestore "
      "gsave sBdx sBdx rmoveto show grestore show } def");
}

}  // namespace
}  // namespace veltrip
