/*
 * Checks annotations, links, attachments and outlines on one-page documents written as text. The
 * appearance tests send their entries through one chain: a document with the annotation as object
 * 4 is built, its first annotation is asked for an appearance, and the stream's data is compared
 * with stored text or expected drawing operators. The link, attachment and outline tests read
 * their objects from such documents directly, and the last one builds an outline and checks the
 * counts and destination written for it.
 */
#include <gmock/gmock.h>

#include "pdf/document_test_support.h"
#include "pdf/interactive/pdf_collection.h"
#include "pdf/interactive/pdf_link.h"
#include "pdf/interactive/pdf_outline.h"

namespace veltrip {
namespace {

using testing::HasSubstr;

// The annotation is object 4, and `more` follow.
Ref<PdfDoc> AnnotatedDoc(std::string_view entries, std::string_view catalog = "",
                         std::vector<std::string> more = {}) {
  // The entries follow the default /Rect, so a case can give a second /Rect to replace it. The
  // rectangle is 100 by 20, and the coordinates expected below derive from that size.
  more.insert(more.begin(), Format("<</Rect [0 0 100 20] %s>>", entries));
  return DocOf(PdfOnePageText("/Annots [4 0 R]", more, catalog));
}

PdfAnnot& FirstAnnotation(PdfDoc& doc) { return *PdfAnnots::New(*doc.GetPage(0))->Get(0); }

// Objects 5 and 6 are the stored appearances, and `more` follow.
std::string AppearanceOf(std::string_view entries, std::string_view catalog = "",
                         std::vector<std::string> more = {}) {
  // The two streams go in front of `more`, so a caller's own objects start at number 7.
  more.insert(more.begin(), {PdfStreamText("", "stored on"), PdfStreamText("", "stored off")});
  const Ref<PdfDoc> doc = AnnotatedDoc(entries, catalog, std::move(more));
  const Ref<PdfStream> appearance = FirstAnnotation(*doc).GetAppearance();
  return appearance ? DataOf(appearance.get()) : "none";
}

TEST(PdfAnnotations, GetAStoredOrAGeneratedAppearance) {
  // The default link border of width 1 is drawn inside the rectangle, which leaves 98 by 18 from 1
  // 1. The /QuadPoints 5 5 9 8 give a box at 5 5 that is 9 - 5 = 4 wide and 8 - 5 = 3 high. For a
  // widget, /AS goes before /V, and a state without a stream of its own falls back to /Off.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/Subtype /Link", "[] 0 d 1 w  0 g 1 1 98 18 re S"},
      {"/Subtype /Link /Border [0 0 2 [3]] /C [1 0 0] /QuadPoints [5 5 9 8]",
       "[] 0 d 2 w 1 0 0 RG 1 0 0 rg 5 5 4 3 re S"},
      {"/Subtype /Link /Border [0 0 0 [3]]", "none"},
      {"/Subtype /Link /Rect [0 0 (x)]", "none"},
      {"/Subtype /Highlight /C [1]", "none"},
      {"/Subtype /Stamp /AP <</N 5 0 R>>", "stored on"},
      {"/Subtype /Widget /AP <</N <</On 5 0 R /Off 6 0 R>>>> /V /On", "stored on"},
      {"/Subtype /Widget /AP <</N <</On 5 0 R /Off 6 0 R>>>> /V /On /AS /Other", "stored off"},
  };
  for (const auto& [entries, expected] : cases)
    EXPECT_EQ(AppearanceOf(entries), expected) << entries;
}

TEST(PdfAnnotations, HighlightsAreFilledWhenASettingAsks) {
  ini_SetBool("PdfHighlightOver", true);
  EXPECT_EQ(AppearanceOf("/Subtype /Highlight /C [0.5]"), "/E0 gs 0.5 G 0.5 g 1 1 98 18 re f");
  // The setting is global, so it is turned off again for later tests, and the second check shows
  // that a new document follows the change.
  ini_SetBool("PdfHighlightOver", false);
  EXPECT_EQ(AppearanceOf("/Subtype /Highlight /C [0.5]"), "none");
}

// Every glyph of the font is 0.6 wide.
TEST(PdfAnnotations, FieldsAreLaidOutWhenTheFormAsks) {
  const std::string_view form =
      "/AcroForm <</NeedAppearances true /Fields [4 0 R] /DA (/C 10 Tf) /DR <</Font <</C "
      "<</Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding>>>>>>>>";
  // At size 10 a letter is 6 wide, so "one two three" takes 78 and fits, but adding "four" makes
  // 108 and breaks the line. Line steps are 1.2 times the size, 12. A single line sits at 20 / 2 -
  // 10 / 3 = 6.667, and size 0 becomes two thirds of the height, 13.33. The flags are 4096 for
  // multiline, 8192 for password, 65536 for a push button and 131072 for a combo box. The last
  // case is its own parent, so the search for a field type has to end.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/FT /Tx /V (ab)",
       "1 0 0 1 0 0 cm\n/Tx BMC q\n/C 10 Tf\nBT\n2.5 6.667 Td\n(ab)  Tj\nET\nQ EMC\n"},
      {"/FT /Tx /V (ab) /Q 2", "83 6.667 Td"},
      {"/FT /Tx /V (ab) /Q 9", "2.5 6.667 Td"},
      {"/FT /Tx /V (ab) /Ff 4096", "2.5 10 Td"},
      {"/FT /Ch /V (ab) /Ff 131072", "2.5 6.667 Td"},
      {"/FT /Ch /V (ab)", "2.5 10 Td"},
      {"/FT /Tx /V (one two three four\r\nfive)",
       "(one two three)  Tj\n0 -12 Td\n(four)  Tj\n0 -12 Td\n(five)"},
      {"/FT /Tx /V <FEFF00E020AC>", "(\xE0\x80)"},
      {"/FT /Tx /V (key) /Ff 8192", "(***)"},
      {"/FT /Ch /V (ab) /DA (/C 0 Tf)", "/C 13.33 Tf 0 g\n"},
      {"/FT /Tx /V (ab) /DA (/Missing 9 Tf) /AP <</N 5 0 R>>", "stored on"},
      {"/FT /Tx /MK <</BG [1] /BC [0 0 1 0]>> /Border [0 0 1]",
       "1 g 0 0 1 0 K 0 j 10 M [] 0 d 0 0 100 20 re b n /C 10 Tf\nQ"},
      {"/FT /Tx /MK <</BC [0]>>", "[] 0 d /C 10 Tf\nQ"},
      {"/FT /Tx /BS <</W 2>>", "0 0 100 20 re 2 2 96 16 re f* n"},
      {"/FT /Btn /V /Yes /MK <</CA (4)>>", "45.75 6.667 Td\n(4)"},
      {"/FT /Btn /V /Off /MK <</CA (4)>>", "/C 10 Tf\nQ"},
      {"/FT /Btn /Ff 65536 /MK <</I 6 0 R>>", "stored off"},
      {"/Parent 4 0 R", "none"},
  };
  for (const auto& [entries, expected] : cases) {
    // Cases with a short expectation check only the operators that matter to them, hence the
    // substring match.
    EXPECT_THAT(AppearanceOf(Format("/Subtype /Widget %s", entries), form),
                HasSubstr(std::string(expected)));
  }
}

// A widget with a field type of its own or of a parent belongs to a field, which the form may fail
// to list.
TEST(PdfAnnotations, WidgetsOfFieldsThatTheFormDoesNotListAreLaidOut) {
  const std::string_view form =
      "/AcroForm <</NeedAppearances true /Fields [] /DA (/C 10 Tf) /DR <</Font <</C <</Type /Font "
      "/Subtype /Type1 /BaseFont /Courier>>>>>>>>";
  // Object 7 is the parent that supplies /Btn in the second case. The third widget has no field
  // type at all and the fourth is no widget, so both keep their stored stream even though the form
  // asks for new appearances.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/Subtype /Widget /FT /Tx /V (ab) /AP <</N 5 0 R>>", "(ab)  Tj"},
      {"/Subtype /Widget /Parent 7 0 R /V /Yes /MK <</CA (4)>>", "(4)  Tj"},
      {"/Subtype /Widget /V (ab) /AP <</N 5 0 R>>", "stored on"},
      {"/Subtype /Stamp /FT /Tx /V (ab) /AP <</N 5 0 R>>", "stored on"},
  };
  for (const auto& [entries, expected] : cases) {
    EXPECT_THAT(AppearanceOf(entries, form, {"<</FT /Btn>>"}), HasSubstr(std::string(expected)))
        << entries;
  }
}

// Without /NeedAppearances a stored stream wins over the value, and a field with neither stays
// without an appearance.
TEST(PdfAnnotations, FieldsWithAValueButNoAppearanceAreLaidOut) {
  const std::string_view form =
      "/AcroForm <</Fields [4 0 R] /DA (/C 10 Tf) /DR <</Font <</C <</Type /Font /Subtype /Type1 "
      "/BaseFont /Courier>>>>>>>>";
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/FT /Tx /V (ab)", "(ab)  Tj"},
      {"/FT /Tx /V (ab) /AP <</N 5 0 R>>", "stored on"},
      {"/FT /Tx", "none"},
      {"/FT /Btn /V /Yes /MK <</CA (4)>>", "(4)  Tj"},
  };
  for (const auto& [entries, expected] : cases) {
    EXPECT_THAT(AppearanceOf(Format("/Subtype /Widget %s", entries), form),
                HasSubstr(std::string(expected)))
        << entries;
  }
}

TEST(PdfLinks, ResolveTheirDestinations) {
  // The name /old is looked up in the /Dests dictionary, but the strings (new) and (c) in the name
  // tree. (c) falls between the limits a to b and m to z, so no kid can hold it and the page is
  // -1.
  const std::string_view catalog =
      "/Dests <</old [3 0 R /FitH 9]>> /Names <</Dests <</Kids [<</Limits [(a) (b)] /Names [(a) "
      "1]>> "
      "<</Limits [(m) (z)] /Names [(m) 1 (new) <</D [3 0 R /FitR 1 2 3 4]>>]>>]>>>>";
  // A side of the rectangle that the destination leaves out is -1. The zoom is 0 for /XYZ without
  // one and -1 for the fitting kinds. A /GoToR page is a plain number for another file, so 5 is
  // kept although this document has one page.
  const std::tuple<std::string_view, int, GxRect, double> cases[] = {
      {"/Dest [3 0 R /XYZ 100 700]", 0, {100, -1, -1, 700}, 0},
      {"/Dest /old", 0, {-1, -1, -1, 9}, -1},
      {"/A <</S /GoTo /D (new)>>", 0, {1, 2, 3, 4}, -1},
      {"/A <</S /GoToR /F (other.pdf) /D [5 /Fit]>>", 5, {-1, -1, -1, -1}, -1},
      {"/Dest (c)", -1, {-1, -1, -1, -1}, -1},
  };
  for (const auto& [entries, page, rect, zoom] : cases) {
    const Ref<PdfDoc> doc = AnnotatedDoc(Format("/Subtype /Link %s", entries), catalog);
    const PdfDestination& destination = FirstAnnotation(*doc).AsLink()->GetDestination();
    EXPECT_EQ(std::tie(destination.page, destination.rect, destination.zoom),
              std::tie(page, rect, zoom))
        << entries;
  }
  const Ref<PdfDoc> doc =
      AnnotatedDoc("/Subtype /Link /A <</S /URI /URI (page.html)>>", "/URI <</Base (base/)>>");
  const PdfLink& link = *FirstAnnotation(*doc).AsLink();
  // The relative target and the base are reported apart; they are not joined here.
  EXPECT_EQ(link.GetTarget(), "page.html");
  EXPECT_EQ(link.GetURIBase(), "base/");
}

TEST(PdfAttachments, AreFoundByNameAndSortedIntoFolders) {
  // The name tree lists itself as a kid, and folder 8 names itself as next and its parent as
  // child, so both walks must stop at nodes already seen. The prefix <3> puts the file into the
  // folder with /ID 3, and the link finds it as NOTE.txt, ignoring prefix and case. The entry (x)
  // has no file and is not counted.
  const Ref<PdfDoc> doc =
      AnnotatedDoc("/Subtype /Link /A <</S /GoToE /T <</R /C /N (NOTE.txt)>>>>",
                   "/Names <</EmbeddedFiles 5 0 R>> /Collection <</Folders 7 0 R>>",
                   {"<</Kids [5 0 R <</Names [(<3>note.txt) <</Type /F /UF <FEFF00E9> /EF <</F 6 0 "
                    "R>>>> (x) <<>>]>>]>>",
                    PdfStreamText("", "data"), "<</ID 0 /Child 8 0 R>>",
                    "<</ID 3 /Name (docs) /Next 8 0 R /Child 7 0 R>>"});
  const PdfAttachments& attachments = *PdfAttachments::New(*doc);
  ASSERT_EQ(attachments.Count(), 1);
  // The /UF entry, U+00E9 in UTF-16, is preferred to the name in the tree and comes out as UTF-8.
  EXPECT_EQ(attachments.Get(0)->GetFileName(), "\xC3\xA9");
  EXPECT_EQ(ReadToEnd(*FirstAnnotation(*doc).AsLink()->OpenEmbeddedFile()), "data");
  const PdfFolder& folder = *PdfCollection::New(*doc)->GetRootFolder()->GetFirstChild();
  EXPECT_EQ(folder.GetPath(), "/docs");
  EXPECT_EQ(folder.GetFirstAttachment(), attachments.Get(0));
  EXPECT_FALSE(folder.GetNext() || folder.GetFirstChild());
}

// Writes an item with children as its title followed by its /Count and the children in brackets,
// so one string shows order, nesting and counts. The title is read unchecked, so each item visited
// needs one.
std::string Titles(PdfOutline& outline, PdfDictionary* parent = nullptr) {
  std::string text;
  for (PdfDictionary* item = outline.GetFirst(parent); item; item = outline.GetNext(*item)) {
    text.append(*item->GetString("/Title"));
    if (outline.GetFirst(item))
      text += Format("(%d %s)", item->GetInt("/Count", 0), Titles(outline, item));
  }
  return text;
}

TEST(PdfOutline, SkipsEmptyItemsAndLoops) {
  const WarningLog log;
  // Item b has no action or destination and its only child is itself, so it is skipped and the
  // walk goes on to c. The /Next of c leads back to a, where the walk has to end.
  Ref<PdfDoc> doc = DocOf(PdfOnePageText(
      "",
      {"<</Title (a) /A <<>> /Next 5 0 R>>", "<</Title (b) /First 5 0 R /Next 6 0 R>>",
       "<</Title (c) /Dest /x /Next 4 0 R>>"},
      "/Outlines <</First 4 0 R>>"));
  EXPECT_EQ(Titles(*PdfOutline::New(*doc)), "ac");
  // The document is released before the log is compared, so anything reported while it is torn
  // down is included.
  doc = nullptr;
  EXPECT_EQ(log.messages, std::vector<std::string>{"outline skipped 1 nodes"});
}

TEST(PdfOutline, CountsTheItemsAdded) {
  const Ref<PdfDoc> doc = DocOf(PdfOnePageText(""));
  PdfOutline& outline = *PdfOutline::Create(*doc);
  // The third argument is a step relative to the item before: 1 goes down to a child, 0 stays and
  // -2 climbs two levels, which takes e from beside d to the top. The second argument says whether
  // the item is open.
  outline.AppendAtLevel("a", true, 0, 0, 700);
  outline.AppendAtLevel("b", false, 1, 0, 0);
  outline.AppendAtLevel("c", true, 1, 0, 0);
  outline.AppendAtLevel("d", true, 0, 0, 0);
  outline.AppendAtLevel("e", true, -2, 0, 0);
  // The closed item b has -2 for its hidden children c and d, and the open item a counts only b.
  // The outline's total of 3 is thus a, b and e.
  EXPECT_EQ(Titles(outline), "a(1 b(-2 cd))e");
  EXPECT_EQ(doc->GetCatalog()->GetInt("/Outlines/Count", 0), 3);
  EXPECT_EQ(Written(outline.GetFirst(nullptr)->Get("/Dest")), "[ 3 0 R /XYZ null 700 null ] ");
}

}  // namespace
}  // namespace veltrip
