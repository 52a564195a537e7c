/*
 * Checks the form engine at its three stages: layout of a template with data, the driver that
 * loads the script plug-in, and the output object that turns drawing calls into PDF operators. The
 * layout tests draw through TextHost, which records text and position page by page instead of
 * painting. The driver tests depend on when a ScriptPlugin exists, as forms open only during its
 * lifetime. The output tests share the XfaOutput fixture, which opens a field before each test,
 * and compare the content stream with the operators expected.
 */
#include <gmock/gmock.h>

#include "document_test_support.h"
#include "pdf/content/pdi_out.h"
#include "pdf/xfa/pdf_xfa.h"
#include "pdf/xfa/pdf_xfa2.h"
#include "pdf/xfa/xfa_image.h"
#include "pdf/xfa/xfa_packets.h"
#include "runtime/method_tables.h"
#include "runtime/text.h"
#include "stream/services.h"
#include "support/test_images.h"
#include "support/xfa_support.h"

namespace veltrip {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Line breaks become blanks, so that one pattern can describe the whole content.
std::string OneLine(FFsBuf& stream) {
  std::string text(AsText(stream.GetBuffer()));
  std::ranges::replace(text, '\n', ' ');
  return text;
}

// Notes each text with its place. Every character is 5 points wide.
class TextHost final : public PdfXfaHost {
 public:
  // One line for each page.
  static std::vector<std::string> Pages(std::string_view content, std::string_view data = "") {
    // Bare numbers are inches, so the area is 648 by 216 points and holds three labels of 72
    // points, at 10, 82 and 154.
    const Ref<PdfDoc> doc = DocOf(XfaFileText(XfaText(
        Format("<pageSet><pageArea><contentArea w='9' h='3'/></pageArea></pageSet>%s", content),
        data)));
    const Ref<PdfXfa> xfa = PdfXfa::New(*doc);
    TextHost host;
    for (int page = 0; page < xfa->PageCount(); ++page) xfa->DrawPage(host, page, 0);
    return host.pages_;
  }

  // Called at the start of a page, it opens the entry that DrawText adds to. Text drawn before it
  // would have no last entry to go to.
  PDi& GetPDi(int, double) override {
    pages_.emplace_back();
    return *pdi_;
  }
  Ref<Fnt> FindFont(std::string_view) override { return nullptr; }
  void SetFont(Ref<Fnt>, double) override {}
  // Counts bytes, so the width is right only for ASCII text.
  double MeasureText(std::string_view text) override { return 5.0 * text.size(); }
  void DrawText(GxPoint at, std::string_view text) override {
    pages_.back() += Format("%s@%s,%s ", text, FormatDouble(at.x, 0), FormatDouble(at.y, 0));
  }

 private:
  Ref<PDi> pdi_ = Make<PDiImpl>();
  std::vector<std::string> pages_;
};

std::string Label(std::string_view text, std::string_view attributes = "h='1'") {
  return Format("<draw %s><ui><textEdit/></ui><value><text>%s</text></value></draw>", attributes,
                text);
}

std::string Flow(const std::string& content) {
  return "<subform layout='tb'>" + content + "</subform>";
}

TEST(XfaLayout, SplitsPagesWhereTheContentAreaIsFull) {
  // With this keep, the three labels may not be parted. They fit on one page but not below "a", so
  // the whole group moves on.
  const std::string kept =
      Flow("<keep intact='contentArea'/>" + Label("b") + Label("c") + Label("d"));
  EXPECT_THAT(
      TextHost::Pages(Flow(Label("a") + Flow(Label("b") + Label("c") + Label("d")) + Label("e"))),
      ElementsAre("a@2,10 b@2,82 c@2,154 ", "d@2,10 e@2,82 "));
  EXPECT_THAT(TextHost::Pages(Flow(Label("a") + kept)),
              ElementsAre("a@2,10 ", "b@2,10 c@2,82 d@2,154 "));
  // Each label is 504 points high, more than a page holds. It is placed anyway, one to a page, as
  // waiting for a page with enough room would never end.
  EXPECT_THAT(TextHost::Pages(Flow(Label("tall", "h='7'") + Label("tall", "h='7'"))),
              ElementsAre("tall@2,10 ", "tall@2,10 "));
  EXPECT_THAT(TextHost::Pages(Flow(Label("a")) + Flow(Label("b"))), ElementsAre("a@2,10 b@2,82 "));
}

TEST(XfaLayout, TablesRepeatTheirLeaderOnEachPage) {
  // The empty first cell gives the row its height of 72 points, while its column of 36 points
  // pushes the text to 38.
  const auto row = [](std::string_view attributes, std::string_view text) {
    return Format("<subform layout='row' %s>%s%s</subform>", attributes, Label("", "minH='1'"),
                  Label(text, ""));
  };
  // The break refers to the leader row by its id. With the leader repeated, a page of 216 points
  // has room for two more rows, so five rows need three pages.
  std::string table = "<break overflowLeader='#head'/>" + row("id='head'", "H");
  for (const char* text : {"1", "2", "3", "4", "5"}) table += row("", text);
  EXPECT_THAT(
      TextHost::Pages("<subform layout='table' columnWidths='36pt 1in'>" + table + "</subform>"),
      ElementsAre("H@38,10 1@38,82 2@38,154 ", "H@38,10 3@38,82 4@38,154 ", "H@38,10 5@38,82 "));
}

TEST(XfaLayout, RepeatsASubformForEachDataElement) {
  // The [*] in the reference matches both items, and each gets its own copy of the subform around
  // the field, 72 points below the last.
  const std::string item =
      "<subform h='1'><field><ui><textEdit/></ui>"
      "<bind match='dataRef' ref='$.item[*].name'/></field></subform>";
  EXPECT_THAT(TextHost::Pages(Flow(item), "<item><name>x</name></item><item><name>y</name></item>"),
              ElementsAre("x@2,10 y@2,82 "));
}

TEST(XfaLayout, PlacesValuesInTheirFields) {
  // The comb splits 100 points into two cells with their centres at 25 and 75; a character of 5
  // points starts 2.5 before that, at 22.5 and 72.5, printed as 23 and 73. Only as many characters
  // as cells are drawn. The caption reserves 30 points and moves the value from 2 to 32.
  const std::pair<const char*, const char*> kCases[] = {
      {"<ui><textEdit/></ui><para hAlign='right' vAlign='bottom'/>", "2024-03-09@47,17 "},
      {"<ui><dateTimeEdit/></ui><format><picture>date{DD.MM.YY}</picture></format>",
       "09.03.24@2,10 "},
      {"<ui><textEdit><comb numberOfCells='2'/></textEdit></ui>", "2@23,10 0@73,10 "},
      {"<ui><textEdit/></ui><caption reserve='30pt'><value><text>On</text></value></caption>",
       "2024-03-09@32,10 On@2,10 "},
  };
  for (const auto& [content, expected] : kCases) {
    const std::string field = Format("<field name='day' w='100pt' h='20pt'>%s</field>", content);
    EXPECT_THAT(TextHost::Pages(Flow(field), "<day>2024-03-09</day>"), ElementsAre(expected));
  }
  // The span goes on in the same line, at 5, right after one character. The break takes its height
  // from its own font size, so "c" is 20 points lower.
  EXPECT_THAT(
      TextHost::Pages(Flow("<draw><value><exData contentType='text/html'><body>a<span>b</span>"
                           "<br style='font-size:20pt'/>c</body></exData></value></draw>")),
      ElementsAre("a@0,10 b@5,10 c@0,30 "));
}

TEST(XfaLayout, DecodesImagesToRgb) {
  // Two pixels, red and blue, in a bottom-up file of 24 bits.
  const Ref<ImageSource> image = XFA_DecodeImage(
      "image/bmp",
      "Qk0+AAAAAAAAADYAAAAoAAAAAgAAAAEAAAABABgAAAAAAAgAAAAAAAAAAAAAAAAAAAAAAAAAAAD//wAAAAA=");
  ASSERT_TRUE(image);
  EXPECT_THAT(SamplesOf(*image), ElementsAre(255, 0, 0, 0, 0, 255));
  // Data that cannot be decoded gives a null image and raises nothing.
  EXPECT_FALSE(XFA_DecodeImage("image/png", "AAAA"));
}

TEST(XfaDriver, DescribesAFieldForTheScript) {
  // The two fields are each other's parent, so building the full name has to stop when it comes
  // round. The rectangle has its corners swapped and measures 30 by 20, which the rotation by 90
  // turns into 20 by 30.
  const Ref<PdfDoc> doc =
      DocOf(PdfOnePageText("", {"<</T (b<) /Parent 5 0 R /Rect [40 30 10 10] /Rotate 90>>",
                                "<</T (a) /Parent 4 0 R>>"}));
  EXPECT_EQ(XFA_DescribeField(*doc->Get(4)->AsDictionary(), 2, 1.5),
            "<draw name=\"a.b&lt;\" pageN0=\"2\" x=\"0pt\" y=\"0pt\" w=\"20pt\" h=\"30pt\" "
            "rotate=\"90\"><margin leftInset=\"3pt\" rightInset=\"3pt\" topInset=\"3pt\" "
            "bottomInset=\"3pt\" /></draw>");
}

TEST(XfaDriver, ReadsThePacketsThatFollowTheirNames) {
  // The array alternates names and packets. Stream 4 stands where a name belongs and is left out;
  // 5 and 6 are joined with a blank between them.
  const Ref<PdfDoc> doc = DocOf(PdfOnePageText(
      "", {PdfStreamText("", "stray"), PdfStreamText("", "<a>"), PdfStreamText("", "</a>")},
      "/AcroForm <</XFA [4 0 R 5 0 R (b) 6 0 R]>>"));
  EXPECT_EQ(AsText(FFS_ReadAll(*PdfXfa_OpenPackets(*doc))), "<a> </a>");
}

TEST(XfaDriver, LoadsAndUnloadsThePlugin) {
  const std::string file = XfaFileText(XfaText(""));
  // Must come before the plug-in is created: without it even a good form does not open.
  EXPECT_FALSE(PdfXfa2::Open(*DocOf(file)));
  const ScriptPlugin plugin;
  EXPECT_FALSE(PdfXfa2::Open(*DocOf(XfaFileText("<a><b>"))));
  // The broken form was refused, but the script class stays registered as long as the setting
  // below is off.
  EXPECT_TRUE(GCO_FindClass("JsVM"));
  ini_SetBool("UnloadJsvmDll", true);
  // The driver is a temporary that ends with its statement, and the class goes with it. The second
  // round shows that it can be loaded again.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(PdfXfa2::New(*DocOf(file)));
    EXPECT_FALSE(GCO_FindClass("JsVM"));
  }
  // The setting outlives this test, so it is put back for those that follow.
  ini_SetBool("UnloadJsvmDll", false);
}

TEST(XfaDriverDeathTest, APluginWithoutTheScriptClassIsFatal) {
  // The statement runs in a child process, so the plug-in with the wrong class does not affect
  // other tests.
  EXPECT_DEATH(
      {
        const ScriptPlugin plugin(WRONG_JSVM);
        JsVM_Create();
      },
      "JsVMBind");
}

// An output object with a field open.
class XfaOutput : public testing::Test {
 protected:
  XfaOutput() {
    out.SetField(*target, *content);
    out.BeginField();
  }

  // The order of these members matters: they are initialised from top to bottom and destroyed in
  // reverse, so the plug-in exists before the driver and outlives it, and `out` is bound only once
  // the driver is there.
  ScriptPlugin plugin;
  Ref<PdfDoc> doc = DocOf(PdfOnePageText(
      "/Resources <</Font <</F 4 0 R>> >>",
      {"<</Subtype /Type1 /BaseFont /Own-Bold /FirstChar 65 /LastChar 65 /Widths [700]>>"}));
  Ref<PdfXfa2> driver = PdfXfa2::New(*doc);
  PdfXfaOut& out = driver->GetOutput();
  Ref<PdfDictionary> target = PdfDictionary::New(doc.get());
  Ref<FFsBuf> content = FFsBuf::NewOwnedWriter();
};

TEST_F(XfaOutput, TurnsLayoutCoordinatesUpright) {
  out.Save();
  out.Translate(10, 20);
  // Layout counts y downwards and PDF upwards, so the lower edge at 2 + 4 becomes -6.
  out.Rectangle({1, 2, 3, 4});
  out.Restore();
  out.RoundedRectangle({0, -10, 10, 10}, 1);
  out.EndField();
  // With the field closed nothing is written, and the pattern below ends before any fill operator.
  out.Fill();
  EXPECT_THAT(OneLine(*content), testing::MatchesRegex("q 1 0 0 1 10 -20 cm 1 -6 3 4 re Q n 1 0 m "
                                                       "9 0 l .* 10 1 c 10 9 l .* 9 10 c 1 10 l "
                                                       ".* 0 9 c 0 1 l .* 1 0 c h "));
  out.BeginPage(10, 10);
  out.EndPage();
  // After one page has been begun and ended, a second is refused.
  EXPECT_EQ(RaisedBy([&] { out.BeginPage(10, 10); }), "RangeCheck");
}

// The script plug-in paints through the table, in which the operations follow those of Generic.
TEST_F(XfaOutput, PaintsThroughItsSlots) {
  const std::array<double, 2> dashes = {2, 1};
  const std::array<double, 3> red = {1, 0, 0};
  const std::array<double, 1> gray = {0.5};
  const XfaRect box = {0, -10, 4, 2};
  // Operations are counted from 1, so the first lies in the slot right after those of the
  // instance. Moving or inserting one shifts the rest, and the calls below would reach the wrong
  // operation.
  const auto position = [](int n) { return GCO_INSTANCE_SLOTS - 1 + n; };
  CallSlot(out, position(13), 1);
  CallSlot(out, position(14), 2);
  CallSlot(out, position(15), dashes.data(), 2);
  CallSlot(out, position(16), red.data(), 3);
  CallSlot(out, position(17), gray.data(), 1);
  // Two components fit no colour space used here, so the call writes nothing.
  CallSlot(out, position(17), red.data(), 2);
  // With y turned, the box runs from 8 to 10 and has its centre at (2, 9). Both shapes start at
  // (4, 9), and the quarter ends at the top, (2, 10).
  CallSlot(out, position(22), &box);
  CallSlot(out, position(23), &box, 0.0, 90.0);
  CallSlot(out, position(26));
  // Four quarters of the ellipse, closed, then one quarter that stays open.
  const std::string quarter = "([^ ]+ ){6}c ";
  EXPECT_THAT(OneLine(*content),
              testing::MatchesRegex("1 J 2 j \\[2 1 \\]0 d 1 0 0 rg 0.5 G n 4 9 m (" + quarter +
                                    "){4}h n 4 9 m 4 9.552 3.105 10 2 10 c S "));
}

TEST_F(XfaOutput, GivesOutCodesAndStartsAnotherFontWhenTheyRunOut) {
  out.SetFont("Helvetica", 9, false, true);
  // The same font again adds no second Tf to the content.
  out.SetFont("Helvetica", 9, false, true);
  out.ShowText("A\u00E9\u20AC\u00E9\u4E00");
  PdfDictionary& fonts = *target->GetDictionary("/Resources/Font");
  PdfDictionary& first = *fonts.Entries().front().value->Resolve()->AsDictionary();
  EXPECT_EQ(first.GetName("/BaseFont"), "/Helvetica-Oblique");
  EXPECT_THAT(Written(first.Get("/Encoding/Differences")), HasSubstr("1 /A /eacute /Euro /U4e00"));
  EXPECT_THAT(OneLine(*content), testing::MatchesRegex("/[^ ]* 9 Tf .\1\2\3\2\4.Tj "));

  // One font has the codes 1 to 255. Four are taken, so 251 of the 300 new characters still fit
  // and 49 go to a second font.
  std::string many;
  for (char32_t character = 0x4E01; character < 0x4E01 + 300; ++character)
    AppendUtf8(many, character);
  out.ShowText(many);
  ASSERT_EQ(fonts.Count(), 2);
  EXPECT_EQ(fonts.Entries().back().value->Resolve()->AsDictionary()->GetInt("/LastChar", 0), 49);
}

TEST_F(XfaOutput, UsesTheDocumentsOwnFontsAndWritesImages) {
  EXPECT_FALSE(out.GetFont("Other", false, false));
  // The family and the bold flag together find /Own-Bold, whose width of 700 thousandths is 0.7.
  EXPECT_DOUBLE_EQ(out.GetFont("Own", true, false)->GetWidth('A'), 0.7);
  out.SetFont("Own", 9, true, false);
  out.ShowText("A");
  // One row of two 8-bit samples makes two bytes. The image is scaled to 3 by 4 and, like the
  // rectangle above, placed at -6.
  out.DrawImage(*BufferOf(MakeImageInfo(2, 1, 1, 8), {'a', 'b'}), {1, 2, 3, 4});
  EXPECT_THAT(OneLine(*content), HasSubstr("(A)Tj q 3 0 0 4 1 -6 cm /"));
  EXPECT_EQ(DataOf(target->GetDictionary("/Resources/XObject")->Entries().front().value->Resolve()),
            "ab");
}

}  // namespace
}  // namespace veltrip
