// XFA forms on their two roads to pixels: through the script plug-in, and laid out by the library.

#include "driver/dv_psi.h"
#include "driver/ps_dv_tk.h"
#include "graphics/gfx_dv.h"
#include "image/image_buffer.h"
#include "pdf/content/pdi_gfx.h"
#include "pdf/pdf.h"
#include "pdf/xfa/pdf_xfa.h"
#include "support/test_support.h"
#include "support/xfa_support.h"
#include "test_host.h"

namespace veltrip {
namespace {

class XfaPages : public ApiTest {};

Picture TextAt(int x, int y, const char* text) {
  return Job(PdfOf({Format("BT /F 10 Tf %d %d Td (%s) Tj ET", x, y, text)},
                   "/Font <</F <</Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>> "
                   ">>"))
      .Draw();
}

// A page of 40 by 30 points, drawn by the library's own layout on the renderer.
Picture DrawLaidOut(PdfXfa& form, int page) {
  const Job blank(PdfOf({""}));
  DvState state;
  DvContext context = {.state = &state};
  ImageBuffer& pixels = *FromHeader<ImageBuffer>(VeltRIP_GetTargetBuf(blank.target));
  const Ref<PsDvTk> driver = PsDvTk::New(context, pixels, 72, 72);
  DvOpenArgs open;
  open.caps = &context.caps;
  context.Send(DvRequest::kOpen, open);
  driver->EraseWhite();
  form.DrawPageOn(*PDiGfx::New(GfxDv::New(DvPsi::New(context))), page, 30);
  return Picture::Of(blank.target);
}

TEST_F(XfaPages, TheLibrarysLayoutDrawsBordersImagesAndData) {
  // The image is a red and a blue pixel.
  const Ref<Pdf> pdf = Pdf::Open(StreamOf(XfaFileText(
      XfaText("<pageSet><pageArea><contentArea w='40pt' h='30pt'/></pageArea></pageSet><subform "
              "layout='tb'>"
              "<draw w='40pt' h='18pt'><margin leftInset='20pt'/><border><edge thickness='4pt'/>"
              "<fill><color value='0,#FF,0'/></fill></border><value><image contentType='image/bmp'>"
              "Qk0+AAAAAAAAADYAAAAoAAAAAgAAAAEAAAABABgAAAAAAAgAAAAAAAAAAAAAAAAAAAAAAAAAAAD//wAAAAA="
              "</image></value></draw>"
              "<field name='n' w='40pt' h='18pt'><ui><textEdit/></ui><font typeface='Helvetica'/>"
              "<para hAlign='justify'/></field></subform>",
              "<n>Caf&#233;</n>"))));
  const Ref<PdfXfa> form = PdfXfa::New(*pdf->GetDoc());
  ASSERT_EQ(form->PageCount(), 2);
  const Picture first = DrawLaidOut(*form, 0);
  EXPECT_EQ(first.At(10, 12), kBlack);
  EXPECT_EQ(first.At(10, 20), kGreen);
  EXPECT_EQ(first.At(25, 20), kRed);
  EXPECT_EQ(first.At(35, 20), kBlue);
  EXPECT_EQ(DrawLaidOut(*form, 1), TextAt(0, 20, "Caf\351"));
}

TEST_F(XfaPages, ADynamicFormReplacesThePagesOnlyWithThePlugin) {
  const std::string file = XfaFileText(
      XfaText("<pageSet><pageArea><medium short='40pt' long='30pt'/></pageArea></pageSet>"
              "<subform><draw x='2pt'><value><text>One</text></value></draw></subform>"
              "<subform y='5pt'><field name='n' x='4pt'/></subform>",
              "<n>Two</n>", kDynamicConfig),
      "/Contents 6 0 R", {PdfStreamText("", "0 0 40 30 re f")});
  EXPECT_EQ(Job(file).Draw().At(5, 5), kBlack);
  const ScriptPlugin plugin;
  Job job(file);
  EXPECT_EQ(VeltRIP_GetNPages(job.document), 2);
  EXPECT_EQ(job.Draw(0), TextAt(2, 20, "One"));
  EXPECT_EQ(job.Draw(1), TextAt(4, 15, "Two"));
}

TEST_F(XfaPages, ThePluginDrawsStaticFieldsAndRichText) {
  const ScriptPlugin plugin;
  const std::string box = "/F 4 /Rect [2 2 38 22] /BS <</W 0>> /DA (/Helv 10 Tf)";
  const std::string field = "/Annots [<</Subtype /Widget /FT /Tx /T (n[0]) " + box + ">>]";
  EXPECT_EQ(Job(XfaFileText(XfaText("", "<n>Data</n>"), field)).Draw(), TextAt(2, 12, "Data"));
  const std::string note = "/Annots [<</Subtype /FreeText /NM (x) /RC (<p>Rich</p>) " + box + ">>]";
  EXPECT_EQ(Job(PdfOnePageText("/MediaBox [0 0 40 30] " + note)).Draw(), TextAt(2, 12, "Rich"));
}

}  // namespace
}  // namespace veltrip
