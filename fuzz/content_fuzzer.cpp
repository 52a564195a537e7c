// The input is a page's content stream. The page has resources of every kind, under the names that
// content.dict lists.
#include "support.h"
#include "support/pdf_builder.h"

namespace veltrip::fuzz {
namespace {

constexpr std::string_view kPage = "/MediaBox [0 0 612 792] /Resources 4 0 R /Contents 5 0 R";

constexpr std::string_view kResources = R"(<<
  /Font <</F1 <</Type /Font /Subtype /Type1 /BaseFont /Times-Roman>>
          /F2 <</Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 900 900]
                /FirstChar 97 /LastChar 97 /Widths [900] /CharProcs <</a 6 0 R>>
                /Encoding <</Differences [97 /a]>>>>
          /F3 <</Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-V /DescendantFonts
                [<</Type /Font /Subtype /CIDFontType2 /BaseFont /Arial>>]>>>>
  /ColorSpace <</C1 [/Indexed /DeviceRGB 1 <ff000000ff00>] /C2 [/Separation /Spot /DeviceRGB 7 0 R]
                /C3 [/Lab <</WhitePoint [1 1 1]>>] /C4 [/Pattern /DeviceGray]>>
  /ExtGState <</G1 <</CA 0.5 /ca 0.5 /BM /Multiply>> /G2 <</SMask <</S /Luminosity /G 8 0 R>>>>
               /G3 <</OP true /OPM 1 /SMask /None /BM /Hue>>>>
  /XObject <</X1 8 0 R /X2 9 0 R>>
  /Shading <</S1 10 0 R /S2 <</ShadingType 3 /ColorSpace /DeviceRGB /Coords [9 9 0 90 90 300]
                              /Function 7 0 R /Extend [true true]>>>>
  /Pattern <</P1 11 0 R /P2 <</PatternType 2 /Shading 10 0 R>>>>
  /Properties <</O1 12 0 R>>>>)";

}  // namespace

void FuzzOne(std::string_view input) {
  DrawPages(PdfOnePageText(
      kPage,
      {std::string(kResources), PdfStreamText("", input),
       PdfStreamText("", "900 0 d0 0 0 800 800 re f"),
       "<</FunctionType 2 /Domain [0 1] /N 1 /C0 [1 0 0] /C1 [0 0 1]>>",
       PdfStreamText("/Subtype /Form /BBox [0 0 400 400] /Group <</S /Transparency /K true>>",
                     "0.5 g 10 10 300 300 re B"),
       PdfStreamText(
           "/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
           "0az~"),
       "<</ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 300 300] /Function 7 0 R>>",
       PdfStreamText(
           "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 40 40] /XStep 50 /YStep 50",
           "1 0 0 rg 0 0 30 30 re f"),
       "<</Type /OCG /Name (hidden)>>"},
      "/OCProperties <</OCGs [12 0 R] /D <</OFF [12 0 R]>>>>"));
}

}  // namespace veltrip::fuzz
