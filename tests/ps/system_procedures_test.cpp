/*
 * Checks what the interpreter offers a job beyond its basic operators: the names in its
 * dictionaries, resources, parameters, user objects, printing, painting procedures and the
 * replacement of idioms by bind. Nearly every case is a PostScript program paired with the operand
 * stack it must leave. Programs often turn a state that cannot be seen, such as the dictionary
 * stack or the allocation mode, into an operand so that it shows up in that text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "ps/ps_machine.h"

namespace veltrip {
namespace {

TEST(SystemDict, IsReadyForAJob) {
  // The job starts with an empty operand stack, three dictionaries and local allocation. The
  // second row tells a procedure, whose type is arraytype, from a built-in operator.
  ExpectResults({
      {"count countdictstack currentglobal systemdict wcheck", "0 3 false false"},
      {"/findfont load type /definefont load type /setimagefill where",
       "arraytype operatortype false"},
      {"version languagelevel revision", "(3010) 3 677"},
      {"systemdict /PSI_PrintObjectProc known", "false"},
  });
}

// Every operator, procedure and value that a job may name, and what errordict and statusdict hold.
// Each case answers the names that are missing.
TEST(SystemDict, DefinesEveryNameAJobMayUse) {
  // Adjoining literals join into one string, so a space has to end every line, or the names on
  // both sides of the break would merge into one.
  const std::string names =
      "$error 11x17 << = == =print =string >> DriverEscape FontDirectory GlobalFontDirectory "
      "ISOLatin1Encoding LocalFontDirectory SharedFontDirectory StandardEncoding "
      "SymbolEncoding Type1BuildChar WinAnsiEncoding ZapfDingbatsEncoding [ ] a0 a1 a10 a2 "
      "a3 a4 a4small a5 a6 a7 a8 a9 abs add aload anchorsearch and archA archB archC archD "
      "archE array astore atan b0 b6 begin bind bitshift bytesavailable c0 c1 c2 c3 c4 c5 c6 "
      "cachestatus callCeeProc ceiling clear cleardictstack cleartomark closefile "
      "composefont concat concatmatrix copy copytoglobal cos count countdictstack "
      "countexecstack counttomark currentcacheparams currentdevparams currentdict "
      "currentfile currentglobal currentmatrix currentobjectformat currentpacking "
      "currentshared currentsystemparams currentuserparams cvi cvlit cvn cvr cvrs cvs cvx "
      "debug def defaultmatrix definefont defineresource defineuserobject deletefile dict "
      "dictstack div dtransform dup echo eexec end eq errordict errortrap exch exec execform "
      "execstack execuserobject executeonly exit exp false file filenameforall fileposition "
      "filter findcmykcustomcolor findcolorrendering findencoding findfont findresource "
      "floor flsa flse flush flushfile fontalias for forall gcheck ge get getinterval "
      "globaldict gt halfletter handleerror identmatrix idiv idtransform if ifelse index "
      "ineofill infill initgraphics initmatrix insidemacro instroke internaldict inueofill "
      "inufill inustroke invertmatrix isob0 isob1 isob2 isob3 isob4 isob5 isob6 itransform "
      "jisb0 jisb1 jisb2 jisb3 jisb4 jisb5 jisb6 known languagelevel le ledger legal length "
      "letter lettersmall limitaccess ln load log loop lt makepattern mark matrix maxlength "
      "mod mul ne neg noaccess noop not note null or packedarray pop print printobject "
      "product prompt pstack put putinterval quarkxupl quit rand rcheck read readhexstring "
      "readline readonly readstring realtime renamefile repeat resetfile resourceforall "
      "resourcestatus restore revision roll rootfont rotate round rrand run save scale "
      "scalefont scheck search selectfont serialnumber setcachelimit setcacheparams "
      "setcmykcolor setcustomcolor setdevparams setfileposition setglobal setgray setmatrix "
      "setobjectformat setpacking setpattern setrgbcolor setshared setsystemparams "
      "setucacheparams setuserparams shareddict signalerror sin sqrt srand stack start "
      "startjob status statusdict stop stopped store string sub sysstopped systemdict token "
      "transform translate true truncate type uappend ucache ucachestatus ueofill ufill "
      "undef undefinefont undefineresource undefineuserobject upath userdict usertime "
      "ustroke ustrokepath version wcheck where wild write writehexstring writeobject "
      "writestring xcheck xor ";
  const std::string errors =
      "configurationerror dictfull dictstackoverflow dictstackunderflow execstackoverflow "
      "interrupt invalidaccess invalidexit invalidfileaccess invalidfont invalidrestore ioerror "
      "limitcheck nocurrentpoint rangecheck stackoverflow stackunderflow syntaxerror timeout "
      "typecheck undefined undefinedfilename undefinedresource undefinedresult unmatchedmark "
      "unregistered VMerror handleerror @handleerror ";
  const std::string status_entries =
      "product printername pagecount processcolors papertray manualfeed setpage setpageparams "
      "setjobtimeout setduplexmode settumble setresolution duplexmode tumble setpapertray "
      "setpagetype lettertray legaltray executivetray a4tray a5tray b5tray ";
  // Cuts the string at its spaces into an array of names. With (abs add ), search yields the rest
  // and the part before the space, leaving /abs (add ), then /abs /add (). When no space is left,
  // the remaining string is popped, so a last name without a space after it would go unchecked.
  const std::string split = ") { ( ) search { exch pop cvn exch } { pop exit } ifelse } loop ] ";
  // Expects a dictionary below the array. A known name is popped; an unknown one is exchanged with
  // the dictionary and stays beneath it. The final pop removes the dictionary, so only missing
  // names remain and success is an empty stack.
  const std::string unknown_in = "{ dup 2 index exch known { pop } { exch } ifelse } forall pop";
  // The first row searches the whole dictionary stack with where, while the other two look only in
  // the one dictionary they name.
  ExpectResults({
      {"[ (" + names + split + "{ dup where { pop pop } if } forall", ""},
      {"errordict [ (" + errors + split + unknown_in, ""},
      {"statusdict [ (" + status_entries + split + unknown_in, ""},
  });
}

TEST(Resources, AreDefinedFoundAndForgotten) {
  // A local resource goes away with restore and is invisible in global mode, while a global one
  // outlives restore; its status is 0 with the unknown size -1. The stopped row checks the cleanup
  // after an error: three dictionaries are left, and [] is refused by globaldict because
  // allocation is local again. In the last row a category copied from Generic keeps instances of
  // its own, so Generic does not know /A.
  ExpectResults({
      {"/X [1] /Encoding defineresource /X findencoding", "[1] [1]"},
      {"save /X [1] /Encoding defineresource pop restore /X /Encoding resourcestatus", "false"},
      {"save true setglobal /X [1] /Encoding defineresource pop restore /X /Encoding "
       "resourcestatus",
       "0 -1 true"},
      {"/X [1] /Encoding defineresource pop true setglobal /X /Encoding resourcestatus", "false"},
      {"/X [1] /Encoding defineresource pop /X /Encoding undefineresource /X findencoding",
       "/X /Encoding !undefinedresource"},
      {"/X 5 /Encoding defineresource", "/X 5 !typecheck"},
      {"/Foo /NoSuchCategory findresource", "/Foo /NoSuchCategory !undefined"},
      {"/Foo /ProcSet findresource", "/Foo /ProcSet !undefinedresource"},
      {"/Foo /NoSuchCategory resourcestatus", "/Foo /NoSuchCategory !undefined"},
      {"/Foo 1 /NoSuchCategory defineresource", "/Foo 1 /NoSuchCategory !undefined"},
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
  // In the nested row the inner loop adds one per LZW name for each filter, so the total is a
  // product and would come out short if the inner enumeration disturbed the outer one. The last
  // row leaves by exit, and the dictionary stack must still return to three.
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
  // Cache parameters are matched from the top of the stack: a single 10 replaces the last value
  // and keeps 100000 and 25, while of 0 1 2 3 the surplus 0 at the bottom is dropped. User
  // parameters follow save and restore, so MaxOpStack is back at 50000.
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
  // Index 100 is the first that does not fit an array of 100, which then grows to 200 and keeps
  // (x). Undefining puts null in the slot, so executing it pushes null and raises no error.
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
  // Both listings run from the top of the stack down and leave it intact; stack writes plain text,
  // and pstack writes syntax such as /b and (a). As =print adds no newline, c and 2.5 share a
  // line.
  EXPECT_EQ(machine.TakeOutput(), "b\na\n1\n/b\n(a)\n1\nc2.5\n[(\\012)]\n");
}

TEST(Painting, ProceduresBuildOnTheOperators) {
  // The upath of the square has 5 + 3 + 3 * 3 + 1 = 18 elements. With a line width of 1, the point
  // (5, 5) misses its stroke and (0, 5) hits it. The matrix [4 0 0 4 0 0] widens the pen to 4,
  // hence the left edge at -2, and the 1.0 after it shows that the current matrix was put back.
  // The last argument defines the square that the rows use.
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
  // Only the procedure handed to bind is replaced, so /bold inside an array keeps its first
  // element, 1. An IdiomSet entry pairs a template with its replacement, and the entry 5 is passed
  // over. The arrays a and b contain themselves, so comparing them needs a bound; the length 1
  // shows that b was not exchanged for {}.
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
