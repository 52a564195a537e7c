#include <gtest/gtest.h>

#include "font/fnt_files.h"
#include "ps/font/font_info.h"
#include "ps/ps_machine.h"
#include "support/test_support.h"
#include "support/tiny_fonts.h"

namespace veltrip {
namespace {

// `Box` gives the bounding box of a string's outline, and `Width` its advance, in whole units.
constexpr std::string_view kMeasures = R"(
  /Whole { round cvi } def
  /Box { newpath 0 0 moveto false charpath [ pathbbox ] { Whole } forall } def
  /Width { stringwidth pop Whole } def
  /Here { currentpoint Whole exch Whole exch } def
  /Copy { dup length dict copy dup /FID undef } def
  /Use { /F exch definefont 1000 scalefont setfont 0 0 moveto } def
)";

std::string Prolog(std::string_view more = "") { return std::string(kMeasures).append(more); }

std::string Hex(std::string_view bytes) {
  std::string text = "<";
  for (const uint8_t byte : AsBytes(bytes)) text += Format("%02x", byte);
  return text + ">";
}

TEST(PsFonts, EachStandardNameLoadsItsOwnFile) {
  ExpectResults({{R"(/seen 40 dict def
      [ /Times-Roman /Times-Italic /Times-Bold /Times-BoldItalic /Helvetica /Helvetica-Oblique
        /Helvetica-Bold /Helvetica-BoldOblique /Courier /Courier-Oblique /Courier-Bold
        /Courier-BoldOblique /Symbol /ZapfDingbats /AvantGarde-Book /AvantGarde-BookOblique
        /AvantGarde-Demi /AvantGarde-DemiOblique /Bookman-Light /Bookman-LightItalic /Bookman-Demi
        /Bookman-DemiItalic /Helvetica-Narrow /Helvetica-Narrow-Oblique /Helvetica-Narrow-Bold
        /Helvetica-Narrow-BoldOblique /NewCenturySchlbk-Roman /NewCenturySchlbk-Italic
        /NewCenturySchlbk-Bold /NewCenturySchlbk-BoldItalic /Palatino-Roman /Palatino-Italic
        /Palatino-Bold /Palatino-BoldItalic /ZapfChancery-MediumItalic ]
      { findfont dup setfont /FontName get seen exch true put
        currentfont /CharStrings get { pop 0 0 moveto glyphshow } forall } forall
      seen length)",
                  "35"}});
}

TEST(PsFonts, DirectoriesAndResources) {
  ExpectResults({
      {"/NoSuchFont findfont /Times-Roman findfont eq", "true"},
      {"1 true setglobal /Courier findfont gcheck", "1 true"},
      {"save /Courier findfont pop restore FontDirectory /Courier known", "false"},
      {"/Courier /Font resourcestatus /Courier findfont pop /Courier /Font resourcestatus",
       "2 -1 true 0 -1 true"},
      {"(F) 1 dict definefont dup /@name get exch dup /FID get exch wcheck GlobalFontDirectory /F "
       "known",
       "/F 1 false false"},
      {"/F 1 dict definefont pop /F undefinefont FontDirectory /F known", "false"},
      {"/Fa 0 dict definefont pop /G 0 dict definefont pop (F*) {} 9 string /Font resourceforall",
       "(Fa)"},
      {"/F 5 definefont", "... !typecheck"},
      {"/findfont { 0 dict definefont } def /F findfont type", "dicttype"},
      {"/F << /S (ab) dup /s exch def >> definefont s 0 0 put /S get", "(ab)"},
      {"/C << /CIDFontType 2 >> /CIDFont defineresource dup /FontType get exch /FontMatrix get 0 "
       "get",
       "11 0.001"},
      {"/C << /CIDFontType 5 >> /CIDFont defineresource", "... !rangecheck"},
      {"/Missing /CIDFont findresource", "/Missing /CIDFont !undefinedresource"},
      // A set of compact fonts is passed over, and its fonts are stood in for.
      {"countdictstack /FontSetInit /ProcSet findresource begin /Set 6 StartData \x01\x02)(}{ "
       "countdictstack /Set findfont /Times-Roman findfont eq",
       "3 3 true"},
      {"<< /A [ (s) { 1 } ] >> @copyl2g dup gcheck exch /A get currentglobal",
       "true [(s) {1}] false"},
      {"1 /F [.001 0 0 .001 0 0] 7 @fakefont /F findfont begin /FontBBox load { round cvi } forall "
       "Encoding 97 get end",
       "0 0 1000 1000 /alpha"},
      {"StandardEncoding 39 get ISOLatin1Encoding 45 get WinAnsiEncoding 129 get "
       "@FullStandardEncoding 256 get",
       "/quoteright /minus /.notdef /Aacute"},
  });
}

TEST(PsFonts, MakefontReusesOnlyTheSameFont) {
  ExpectResults(
      {
          {"f 2 scalefont f 2 scalefont eq f 2 scalefont .5 scalefont f eq", "true true"},
          {"f 2 scalefont pop f Copy dup /Mine 1 put 2 scalefont /Mine known", "true"},
          {"f .0001 scalefont f .0002 scalefont eq", "false"},
          {"1 1 40 { 1 add f exch scalefont pop } for f 99 scalefont f 99 scalefont eq", "false"},
          {"f /@Next f put f 3 scalefont /FontMatrix get 0 get", "0.003"},
          {"0 dict 2 scalefont", "... !invalidfont"},
          {"f setfont gsave f 2 scalefont setfont grestore rootfont f eq", "true"},
      },
      Prolog("/f /Courier findfont def"));
}

TEST(PsText, OperatorsMoveTheCurrentPoint) {
  ExpectResults(
      {
          {"(a b) show Here", "1800 0"},
          {"5 1 (ab) ashow Here", "1210 2"},
          {"7 0 32 1 0 (a b) awidthshow Here", "1810 0"},
          {"(abc) [10 20] xshow Here (ab) [1 2 3 4] xyshow Here (a) <95200001 0005> yshow Here",
           "50 0 54 6 54 11"},
          {"(ab) [1 2 3] xyshow", "(ab) [1 2 3] !rangecheck"},
          {"(a) [] xshow", "... !rangecheck"},
          {"{ 9 0 rmoveto } (abc) kshow Here", "97 98 98 99 1818 0"},
          {"{ pop Whole exit } (ab) cshow Here", "97 600 0 0"},
          {"/Aacute glyphshow /nonsense glyphshow Here", "1200 0"},
          {"2 3 scale 90 rotate (ab) Width", "1200"},
          {"newpath (a) show", "(a) !nocurrentpoint"},
          {"0 dict setfont (a) show", "(a) !invalidfont"},
      },
      Prolog("/Courier 1000 selectfont 0 0 moveto"));
}

// Glyphs are written as arrays of small numbers and hexadecimal commands.
constexpr std::string_view kType1Font = R"(
  /Compile {
    /out 200 string def /n 0 def
    { dup type /stringtype eq { out n 2 index putinterval length } { 139 add out n 3 -1 roll put 1 } ifelse
      n add /n exch def } forall
    out 0 n getinterval
  } def
  /Square [ 0 70 <0D> 10 <16> 50 <06> 50 <07> -50 <06> <090E> ] Compile def
  /Font1 <<
    /FontType 1 /FontMatrix [.001 0 0 .001 0 0] /Encoding StandardEncoding 256 array copy
    /Private << /lenIV -1 /Subrs [ [ 0 <0A> ] Compile ] /OtherSubrs [ {} {} {} {} { add } ] >>
    /CharStrings << /.notdef <0E> /A Square /acute [ 5 20 <0D> 60 <04> 10 10 <05> <090E> ] Compile >>
  >> def
  /Glyph { Compile Font1 /CharStrings get /B 3 -1 roll put Font1 Use (B) } def
)";

TEST(PsText, Type1Charstrings) {
  ExpectResults(
      {
          {"Font1 Use (A) Box (A) Width (?) Width", "10 0 60 50 70 250"},
          {"[ 0 7 2 <0C0C> <0D0E> ] Glyph stringwidth", "3.5 0.0"},
          {"[ 3 90 <0D> 5 30 4 65 <F756> <0C06> ] Glyph dup Box 5 -1 roll Width", "10 0 60 74 90"},
          {"[ 0 9 <0D> 0 1 <0C10> 7 { 10 10 <15> 0 2 <0C10> } repeat 50 70 70 3 0 <0C10 0C11 0C11 "
           "0C21> 5 <06 0E> ] Glyph Box",
           "0 0 75 70"},
          {"[ 0 20 22 2 4 <0C10 0C11 0D> 9 1 3 <0C10 0C11 0A 0E> ] Glyph Width", "42"},
          {"Font1 Use (A) false charpath 0 { pop pop } { pop pop } {} { 1 add } pathforall", "1"},
          {"[ 0 <0A> ] Glyph show", "... !invalidfont"},
          {"[ 1 0 <0C0C> ] Glyph show", "... !invalidfont"},
          {"[ <FF00> ] Glyph show", "... !invalidfont"},
          {"[ 0 0 0 66 66 <0C06> ] Glyph show", "... !invalidfont"},
          {"Font1 /CharStrings get /A { pop 33 0 setcharwidth } put Font1 Use (A) Width", "33"},
          // Nothing stale is left in the caches.
          {"Font1 Use (A) Width Font1 /Encoding get 65 /acute put (A) Width", "70 20"},
          {"save [ 0 11 <0D> ] Glyph Width exch restore [ 0 12 <0D> ] Glyph Width", "11 12"},
      },
      Prolog(kType1Font));
}

TEST(PsText, CidFontOfCharstrings) {
  ExpectResults(
      {
          {"{ 1 0 0 1 0 0 } { .001 0 0 .001 0 0 } Cid", "10 0 60 50 250"},
          {"{ .001 0 0 .001 0 0 } dup Cid", "10 0 60 50 250"},
          {"{ .001 0 0 .001 0 0 } { 1 0 0 1 0 0 } Cid", "10 0 60 50 250"},
          {"/CIDInit /ProcSet findresource begin 9 dict begin /CIDFontName /C def /CIDFontType 0 "
           "def "
           "(Hex) 2 StartData 4142> /C /CIDFont findresource /GlyphData get",
           "(AB)"},
      },
      Prolog(kType1Font) + R"(
    /Cid {
      /outer exch def /inner exch def
      /data 99 string def data 0 <03 04 12 0E> putinterval data 4 Square putinterval
      /C << /CIDFontType 0 /FontMatrix /outer load /CIDCount 2 /GDBytes 1 /GlyphData data
            /FDArray [ << /FontMatrix /inner load /Private << /lenIV -1 >> >> ] >>
      /CIDFont defineresource pop
      /T /Identity-H [ /C ] composefont 1000 scalefont setfont <0001> Box <0007> Width
    } def)");
}

TEST(PsText, Type3Procedures) {
  ExpectResults(
      {
          {"{ exch pop 5 0 setcharwidth 0 0 moveto 2 3 lineto stroke } Font3 (AA) Box", "0 0 7 3"},
          {"{ exch pop /seen exch def 5 0 0 0 1 1 setcachedevice } Font3 (A) show seen Here",
           "/A 5 0"},
          {"{ pop pop 6 1 0 0 1 1 0 9 0 0 setcachedevice2 } Font3 (AA) show Here", "12 2"},
          {"{ pop pop 4 0 setcharwidth /Courier 9 selectfont 0 0 moveto (x) show } Font3 (A) show "
           "Here",
           "4 0"},
          {"{ pop pop 0 0 moveto (A) show } Font3 (A) show", "... !limitcheck"},
          {"{ 9 setlinewidth nonsense } Font3 { (A) show } stopped currentlinewidth",
           "(A) true 1.0"},
      },
      Prolog(R"(/Font3 { << /BuildGlyph 3 -1 roll /BuildChar { nonsense } /FontType 3
                          /FontMatrix [.001 0 0 .001 0 0] /Encoding StandardEncoding >> Use } def)"));
}

TEST(PsText, BitmapGlyphsAndWrappedFonts) {
  ExpectResults(
      {
          {"/B << /CIDFontType 4 /FontMatrix matrix >> /CIDFont defineresource /b exch def "
           "/BitmapFontInit /ProcSet findresource begin [9 0 0 0 8 2] <FFFF> 5 b addglyph end "
           "/T /Identity-H [ b ] composefont setfont 0 0 moveto <0005 0006> show Here",
           "9 0"},
          {"<< /FontType 3 /FontMatrix [.001 0 0 .001 0 0] "
           "/BuildChar { exch pop /Courier findfont exch Type1BuildChar } >> Use (ab) show Here",
           "1200 0"},
      },
      Prolog());
}

TEST(PsText, TrueTypePrograms) {
  const ScratchDirectory directory;
  FntFiles::AddEntry("TinyFile", directory.Write("tiny.ttf", TinyTrueType()));
  FntFiles::AddEntry("TinyGreek", directory.Write("greek.ttf", TinyTrueType(3, 1, u'α')));
  const std::string program = TinyTrueType();
  ExpectResults(
      {
          {"Font42 Use (A) Box (B) Width", "100 0 600 500 300"},
          {"/F Font42 definefont .1 scalefont setfont 10000 dup scale (A) stringwidth pop 1000 mul "
           "Whole",
           "70"},
          {"/TinyFile findfont Copy Use (A) Box", "100 0 600 500"},
          {"/TinyGreek findfont Use /alpha glyphshow Here", "700 0"},
          {"sfnts 1 get square search pop pop exch pop /glyph exch def glyph 0 34 string "
           "putinterval "
           "Font42 Use (B) show glyph 0 square putinterval (A) Box",
           "100 0 600 500"},
          {"/TinyFile /CIDFont findresource /FontType get FontDirectory /TinyFile known",
           "11 false"},
          {"Font42 dup /CIDMap <000000000001> put Cid <0002> Box", "100 0 600 500"},
          {"Font42 dup /GlyphDirectory 1 dict dup /d exch def put Cid <0001> show d 1 square put "
           "<0001> Box",
           "100 0 600 500"},
          {"Font42 dup /sfnts [ (junk) ] put Use (A) show Here", "(A) !invalidfont"},
      },
      Prolog("/sfnts [" + Hex(program.substr(0, 12) + '\0') + Hex(program.substr(12)) +
             "] def /square " + Hex(TrueTypeSquareGlyph()) + R"( def
    /Font42 << /FontType 42 /FontMatrix matrix /Encoding StandardEncoding /sfnts sfnts
               /CharStrings << /.notdef 0 /A 1 >> >> def
    /Cid { dup /CIDFontType 2 put /C exch /CIDFont defineresource
           /T /Identity-H [ 4 -1 roll ] composefont 1000 scalefont setfont 0 0 moveto } def)"));
}

// `Decode` gives the descendant's number and the code of each character.
constexpr std::string_view kComposites = R"(
  /Base { << /Number 3 -1 roll /FontType 3 /FontMatrix matrix /Encoding []
             /BuildChar { 0 setcharwidth pop } >> } def
  /Composite {
    begin /FontType 0 def /FontMatrix [2 0 0 2 0 0] def /Encoding [ 0 1 299 { } for ] def
    currentdict /FDepVector known not { /FDepVector [ 0 1 299 { Base } for ] def } if
    currentdict end
  } def
  /Decode { exch Composite setfont { pop pop currentfont /Number get exch } exch cshow } def
  /Map { /CIDInit /ProcSet findresource begin 9 dict begin begincmap exec endcmap
         << /FMapType 9 /CMap currentdict end end >> } def
)";

TEST(PsText, CompositeFontsDecodeEachMappingType) {
  ExpectResults(
      {
          {"<< /FMapType 2 >> <0341 0042> Decode", "3 65 0 66"},
          {"<< /FMapType 3 /EscChar 255 >> <41 FF02 42 43 FF01> Decode", "0 65 2 66 2 67"},
          {"<< /FMapType 4 >> <41C2> Decode", "0 65 1 66"},
          {"<< /FMapType 5 >> <03C1> Decode", "7 65"},
          {"<< /FMapType 6 /SubsVector <00 10 20> >> <05 15 40> Decode", "0 5 1 5 2 16"},
          {"<< /FMapType 7 /EscChar 255 >> <FFFF0241> Decode", "258 65"},
          {"<< /FMapType 8 /ShiftOut 14 /ShiftIn 15 >> <41 0E 42 0F 43> Decode", "0 65 1 66 0 67"},
          {"<< /FMapType 3 /EscChar 255 /FDepVector [ 9 Base << /FMapType 2 >> Composite ] >> "
           "<FF01 0241 0342 FF00 43> Decode",
           "2 65 3 66 9 67"},
          {"{ 2 begincodespacerange <00><80> <8140><9FFC> endcodespacerange 1 begincidrange "
           "<8140><817E> 600 endcidrange "
           "2 usefont 2 beginbfchar <41><07> <42>/B endbfchar } Map <41 42 8141 9040> Decode",
           "2 7 0 601 0 1"},
          {"{ /90ms-RKSJ-H usecmap } Map <889F> Decode", "0 1125"},
          {"<< /FMapType 2 >> <03> Decode", "... !rangecheck"},
          {"<< /FMapType 1 >> <0303> Decode", "... !invalidfont"},
          {"<< /FMapType 4 >> dup /FDepVector [ 3 index ] put <00> Decode", "... !invalidfont"},
          {"<< /FMapType 9 /CMap << /CodeMap (forged) >> >> <0000> Decode", "... !invalidfont"},
          {"{ /.usesmap currentdict def } Map <0000> Decode", "... !invalidfont"},
          {"/T (../encoding/H) [ 0 Base ] composefont", "... !undefinedresource"},
      },
      Prolog(kComposites));
}

TEST(PsText, CompositeFontsAdvanceByTheirDescendants) {
  ExpectResults(
      {
          {"<0005 0107> dup show Here 3 -1 roll Width", "24 0 24"},
          {"<0005 0107> [1 2] xshow Here", "3 0"},
          {"{ pop pop pop (any) show rootfont /FontType get } <0005> cshow Here currentfont "
           "/FontType get",
           "0 10 0 0"},
          {"/T /H [ /Missing ] composefont /Times-Roman findfont eq", "true"},
      },
      Prolog(kComposites) + "<< /FMapType 2 >> Composite setfont 0 0 moveto");
}

TEST(FontInfo, ReadsTheCMapFromTheName) {
  const std::tuple<const char*, int, const char*> cases[] = {
      {"Ryumin-Light-83pv-RKSJ-H", 0x80, "Ryumin-Light"},
      {"HeiseiMin-W3-UniJIS-UCS2-V", -0x80, "HeiseiMin-W3"},
      {"pdf-MSGothic-WinCharSetFFFF-H-12", 0x2000, "MSGothic"},
      {"Plain-0", 0, "Plain-0"}};
  for (const auto& [name, code, base_name] : cases) {
    const FontCMap found = FontInfo::CMapForFont(name, false);
    EXPECT_EQ(std::pair(found.code, found.base_name), std::pair(code, std::string(base_name)));
  }
  EXPECT_EQ(FontInfo::CIDSystemInfo("Song-GBK-EUC-V", -0x86)->font_name, "Song-UniGB-UCS2-V");
}

}  // namespace
}  // namespace veltrip
