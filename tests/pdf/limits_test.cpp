/*
 * Runs files with loops, extreme nesting and absurd counts through the reading interface and
 * checks which error, if any, comes out. Walk opens a file and reads its pages, annotations,
 * layers, attachments, outline and objects in separate steps, so that an error in one does not
 * keep the later ones from running. WithObjectStream builds the files whose fault lies in an
 * object stream or in the entries that lead to it. The test pairs each file with the first error
 * that Walk should report.
 */
#include "pdf/document_test_support.h"
#include "pdf/file/pdf_layers.h"
#include "pdf/interactive/pdf_annot.h"
#include "pdf/interactive/pdf_attachments.h"
#include "pdf/interactive/pdf_collection.h"
#include "pdf/interactive/pdf_link.h"
#include "pdf/interactive/pdf_outline.h"

namespace veltrip {
namespace {

// Goes through the items under a parent, where null stands for the root, and down into their
// children. The count of levels bounds the descent, so 8 visits at most nine levels; along one
// level the walk ends only when GetNext gives null.
void WalkOutline(PdfOutline& outline, PdfDictionary* parent, int levels) {
  for (PdfDictionary* item = outline.GetFirst(parent); item; item = outline.GetNext(*item)) {
    PdfOutline::GetDestination(*item);
    if (levels > 0) WalkOutline(outline, item, levels - 1);
  }
}

// Reads all the file offers; answers the first error raised, or "" when there was none.
std::string Walk(const std::string& file) {
  std::string errors;
  // Only the first error is kept, as later steps often meet the same fault again.
  const auto step = [&](FunctionRef<void()> work) {
    const std::string error = RaisedBy(work);
    if (!error.empty() && errors.empty()) errors = error;
  };
  const Ref<Pdf> pdf = Pdf::Open(StreamOf(file));
  // A word of its own, so that an expected "" also proves that the file was opened.
  if (!pdf) return "unopened";
  PdfDoc& doc = *pdf->GetDoc();
  int pages = 0;
  step([&] { pages = pdf->GetPageCount(); });
  // The page count comes from the file and may be absurd, so four pages have to do. It stays 0 if
  // counting raised an error.
  for (int page = 0; page < std::min(pages, 4); ++page) {
    step([&] { pdf->GetPageBox(page, PgExtType::kTrimBox); });
    step([&] { pdf->GetPageRotation(page); });
    step([&] {
      PdfAnnots* annotations = pdf->GetAnnots(page);
      for (int i = 0; annotations && i < annotations->Count(); ++i) {
        PdfAnnot* annotation = annotations->Get(i);
        // A null annotation is passed over, and those after it are still read.
        if (!annotation) continue;
        annotation->GetPageRect();
        annotation->GetAppearance();
        if (annotation->AsLink()) annotation->AsLink()->GetDestination();
      }
    });
    step([&] {
      PdfPage* p = pdf->GetPage(page);
      // Reading to the end matters, since a fault in the data may show only when it is decoded.
      if (const Ref<FFs> contents = p ? p->OpenContents() : nullptr) ReadToEnd(*contents);
    });
  }
  step([&] {
    for (int i = 0; i < pdf->GetLayerCount(); ++i) pdf->GetLayerName(i);
  });
  step([&] {
    PdfLayers& layers = doc.GetLayers();
    for (int i = 0; i < layers.GetCount(); ++i)
      if (PdfLayer* layer = layers.GetEntry(i).layer) layer->IsVisible();
  });
  step([&] { pdf->GetAttachments(); });
  step([&] { PdfCollection::New(doc); });
  step([&] { doc.FindName("/Dests", "x"); });
  step([&] {
    if (PdfOutline* outline = pdf->GetOutline()) WalkOutline(*outline, nullptr, 8);
  });
  // Object 0 heads the free list and is left out. The highest number also comes from the file,
  // hence the limit of 50.
  for (uint32_t number = 1; number <= std::min<uint32_t>(doc.GetMaxObjNum(), 50); ++number) {
    step([&] {
      PdfItem* object = doc.Get(number);
      if (const Ref<FFs> data =
              object && object->AsStream() ? object->AsStream()->OpenRead() : nullptr)
        ReadToEnd(*data);
      // Writing goes through the nested values; the text itself is dropped.
      if (object) Written(object);
    });
  }
  return errors;
}

// Appends object stream 6 and a cross-reference stream 7 whose entries for 4 to 6 are `hex`, where
// "%04x" stands for the offset of object 6. The older table stays in force for 1 to 3.
std::string WithObjectStream(std::string_view entries, std::string_view data,
                             std::string_view hex) {
  // Renaming the old startxref leaves the appended one as the only way in. Object 4 is "(old)" in
  // the older table, so a reader that missed the new entries would find that string.
  std::string file = Replaced(PdfOnePageText("", {"(old)"}), "startxref", "lost");
  const int start = static_cast<int>(file.size());
  file += Format("6 0 obj%s endobj\n", PdfStreamText(Format("/Type /ObjStm %s", entries), data));
  std::string xref_data(hex);
  // Entries are 1, 2 and 1 bytes wide. An offset of 500 turns "01%04x00" into "0101f400": in use,
  // at 0x01f4, generation 0. Two bytes keep the offsets below 65536. An entry such as "02000601"
  // places its object in stream 6 at index 1.
  if (const size_t at = xref_data.find("%04x"); at != std::string::npos)
    xref_data.replace(at, 4, Format("%04x", start));
  const int xref = static_cast<int>(file.size());
  // /Index [4 4] covers objects 4 to 7, so `hex` must give exactly three entries; the fourth, for
  // the stream itself, is added below.
  const std::string xref_entries =
      Format("/Type /XRef /Root 1 0 R /Filter /AHx /Prev %d /Size 8 /W [1 2 1] /Index [4 4]",
             static_cast<int>(file.rfind("xref\n0")));
  file += Format("7 0 obj%s endobj\n",
                 PdfStreamText(xref_entries, xref_data + Format("01%04x00", xref)));
  return file + Format("startxref\n%d\n%%%%EOF\n", xref);
}

// Each file loops back on itself, nests too deep or states an absurd size. Reading all of it ends
// with the error named, or with none where the loop is skipped.
TEST(PdfLimits, CyclesDepthsAndAbsurdSizesEndInAnErrorOrAreSkipped) {
  // Far deeper than a parser could follow by plain recursion without using up its stack. The
  // dictionaries match too: 50000 openings against 100000 '>' characters, two for each.
  const std::string deep_array = std::string(100000, '[') + std::string(100000, ']');
  std::string deep_dictionary;
  for (int i = 0; i < 50000; ++i) deep_dictionary += "<</A ";
  deep_dictionary += std::string(100000, '>');
  // Object 5 in turn names the widget, object 4, as both its parent and its kid.
  const std::string_view widget =
      "<</Subtype /Widget /Rect [0 0 9 9] /FT /Tx /V (a) /Parent 5 0 R>>";
  const std::string_view form = "/AcroForm <</NeedAppearances true /Fields [4 0 R] /DA (/F 9 Tf)>>";
  // The order is object 6, so that a case can make it a loop or the deep array.
  const std::string_view layers = "/OCProperties <</OCGs [4 0 R 5 0 R] /D <</Order 6 0 R>>>>";
  // Loops of references mostly end in "", as the reader drops the link that closes the circle. Too
  // much nesting, a JBIG2 stream that is its own globals and an object stream claiming 2000000000
  // objects raise SyntaxError instead.
  const std::pair<std::string, std::string_view> cases[] = {
      {PdfOnePageText("/Contents 4 0 R", {"<</Length 4 0 R>>\nstream\nabc\nendstream"}), ""},
      {PdfOnePageText("/Contents 4 0 R", {"<</Length 5 0 R>>\nstream\nabc\nendstream", "4 0 R"}),
       ""},
      {PdfOnePageText("", {deep_array}), "SyntaxError"},
      {PdfOnePageText("", {deep_dictionary}), "SyntaxError"},
      {PdfOnePageText("/Rotate 4 0 R /Parent 5 0 R", {"5 0 R", "<</Parent 3 0 R>>"}), ""},
      {PdfOnePageText("/Annots [4 0 R]", {std::string(widget), "<</Parent 4 0 R /Kids [4 0 R]>>"},
                      form),
       ""},
      {PdfOnePageText("", {"<</Kids [5 0 R]>>", "<</Kids [4 0 R]>>"},
                      "/Names <</Dests 4 0 R /EmbeddedFiles 4 0 R>>"),
       ""},
      {PdfOnePageText("", {deep_dictionary}, "/Names <</Dests 4 0 R>>"), "SyntaxError"},
      {PdfOnePageText("",
                      {"<</Type /OCMD /OCGs [4 0 R 5 0 R]>>", "<</Type /OCMD /OCGs 4 0 R>>",
                       "[4 0 R [6 0 R]]"},
                      layers),
       ""},
      {PdfOnePageText("", {"<</Type /OCG>>", "<</Type /OCG>>", deep_array}, layers), "SyntaxError"},
      {PdfOnePageText("/Annots [4 0 R]",
                      {"<</Subtype /Link /Rect [0 0 9 9] /A <</S /GoToE /T 5 0 R>>>>",
                       "<</R /C /N (a) /T 5 0 R>>"}),
       ""},
      {PdfOnePageText("/Annots [4 0 R]",
                      {"<</Subtype /Link /Rect [0 0 9 9] /Dest /x /A 5 0 R>>",
                       "<</S /GoTo /D /x /Next 5 0 R>>", "<</D 6 0 R>>"},
                      "/Names <</Dests <</Names [(x) 6 0 R]>>>>"),
       ""},
      {PdfOnePageText(
           "",
           {PdfStreamText("/Filter /JBIG2Decode /DecodeParms <</JBIG2Globals 4 0 R>>", "data")}),
       "SyntaxError"},
      // Placed inside itself, the stream is found again by repair.
      {WithObjectStream("/N 2 /First 8", "4 0 6 3 55 (x)", "02000600 00000000 02000601"), ""},
      {WithObjectStream("/N 2000000000 /First 4", "4 0 55", "02000600 00000000 01%04x00"),
       "SyntaxError"},
      {WithObjectStream("/N 1 /First 4 /Extends 6 0 R", "5 0 55", "02000600 02000600 01%04x00"),
       ""},
  };
  // Some of the files are hundreds of thousands of characters long, so a failure prints only the
  // beginning.
  for (const auto& [file, expected] : cases) EXPECT_EQ(Walk(file), expected) << file.substr(0, 300);
}

}  // namespace
}  // namespace veltrip
