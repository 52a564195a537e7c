/*
 * Builds small and large PDF files as text, varies or damages them, opens them and compares the
 * objects, pages, boxes and warnings that come out. Files are opened in two ways: without repair,
 * to show that the cross-reference alone was enough or was not, and through DocOf, which may
 * rebuild it by a scan. Cross-references hold byte offsets, so the helpers append objects first,
 * then the section that lists them, then startxref; a later change in the text must keep its
 * length or lie behind what the offsets point to.
 */
#include <gmock/gmock.h>

#include <functional>

#include "graphics/recording_device.h"
#include "pdf/document_test_support.h"
#include "pdf/file/ffs_pdf_page.h"
#include "pdf/pdf_multi.h"
#include "runtime/method_tables.h"
#include "runtime/scope.h"
#include "stream/ffs_os.h"

namespace veltrip {
namespace {

// Whether the file opens on the strength of its cross-reference alone.
Ref<PdfDoc> OpenWithoutRepair(std::string_view file) {
  // Refuses when asked for leave to repair, so the result is null for a file that DocOf might
  // still open.
  return PdfDoc::Open(StreamOf(file), {.may_repair = [](FFs&) { return false; }});
}

// Finds the last occurrence, so that an object appended later is found before an older one of the
// same number. The text must be there, or the result is -1. Callers search for "xref" with its
// line end and first digit, which tells a table from the word in "startxref".
int OffsetOf(const std::string& file, std::string_view text) {
  return static_cast<int>(file.rfind(text));
}

// Appends object stream 6 with new objects 4 and 5, and cross-reference stream 7 that lists them.
std::string WithObjectStream(std::string file, std::string_view xref_entries) {
  // Object 6 starts where the file ended until now; its own entry below needs this offset.
  const int start = static_cast<int>(file.size());
  // The header "5 0 4 3 " is 8 bytes long, hence /First 8. Counted from there, object 5 is the 55
  // at 0 and object 4 the array at 3.
  file +=
      "6 0 obj" + PdfStreamText("/Type /ObjStm /N 2 /First 8", "5 0 4 3 55 [5 0 R]") + " endobj\n";
  const std::string entries =
      Format("/Type /XRef /Size 8 /W [1 2 1] /Index [4 3] /Filter /AHx %s", xref_entries);
  // Each record has 1 + 2 + 1 bytes, here eight hex digits, for objects 4, 5 and 6. Object 4 is in
  // stream 6 at index 1; object 5 claims index 9, which the stream does not have; object 6 lies at
  // the offset. Two bytes hold that offset, so the file before it must be shorter than 65536
  // bytes.
  return file + "7 0 obj" + PdfStreamText(entries, Format("02000601 02000609 01%04x00", start)) +
         " endobj\n";
}

// The section must already be in the file, and the last one that matches is the one startxref
// points to.
std::string Ended(const std::string& file, std::string_view section) {
  return file + Format("startxref\n%d\n%%%%EOF\n", OffsetOf(file, section));
}

// In turn: the file as it is, one byte or 200 before the header, which shifts every offset, 9000
// bytes after the end, a table that starts at 1 instead of 0, one that counts 2 of its 5 entries,
// and a trailer without /Size whose /Prev leads back to its own table. The last must not loop. It
// changes text behind the table, so the offsets stay right.
TEST(PdfCrossReference, ToleratesCommonFlawsWithoutRepair) {
  const std::string file = PdfOnePageText("", {"44"});
  for (const std::string& variant :
       {file, "\n" + file, std::string(200, 'j') + file, file + std::string(9000, 'j'),
        Replaced(file, "xref\n0 5", "xref\n1 5"), Replaced(file, "xref\n0 5", "xref\n0 2"),
        Replaced(file, "/Size 5", Format("/Prev %d", OffsetOf(file, "xref\n0")))}) {
    const Ref<PdfDoc> doc = OpenWithoutRepair(variant);
    ASSERT_TRUE(doc) << variant;
    EXPECT_EQ(Written(doc->Get(4)), "44 ");
  }
}

// Entries laid out as the format says are read straight from the buffer and the others token by
// token; a table of both, long enough to cross many buffers, gives every object as it was.
TEST(PdfCrossReference, ReadsEntriesOfEveryLayout) {
  constexpr int kObjects = 40000;
  constexpr int kFree = 1234;
  // The last layout has the regular length of 20 bytes, but two blanks move its later fields by
  // one column: length alone does not prove that an entry can be read by position.
  const char* const kLayouts[] = {"%010d 00000 n \n", "%010d 00000 n\r\n", "%010d 00000 n\n",
                                  "%d 0 n\n",         "%010d 00000 n \r",  "%010d  00000 n\n"};
  std::string file = "%PDF-1.6\n";
  std::string table = Format("xref\n0 %d\n0000000000 65535 f \n", kObjects + 1);
  for (int number = 1; number <= kObjects; ++number) {
    const std::string object = number == 1   ? "<</Type /Catalog /Pages 2 0 R>>"
                               : number == 2 ? "<</Type /Pages /Kids [3 0 R] /Count 1>>"
                               : number == 3 ? "<</Type /Page /Parent 2 0 R>>"
                                             : Format("%d", number * 7);
    // Neighbours differ in layout, so the reader has to switch between its two ways again and
    // again.
    const std::string_view layout = kLayouts[number % std::size(kLayouts)];
    // The size is taken before the object is appended and is therefore the object's offset.
    table += number == kFree ? "0000000000 65535 f\r\n"
                             : Format(std::string(layout).c_str(), static_cast<int>(file.size()));
    file += Format("%d 0 obj\n%s\nendobj\n", number, object);
  }
  // The size of the file is taken before the table is appended, so it is the offset of the table.
  file += table + Format("trailer\n<</Size %d /Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n",
                         kObjects + 1, static_cast<int>(file.size()));
  const Ref<PdfDoc> doc = OpenWithoutRepair(file);
  ASSERT_TRUE(doc);
  // Objects 1 to 3 are the catalog, the page tree and the page; from 4 on each holds seven times
  // its number, so an entry read from the wrong place shows up at once.
  for (int number = 4; number <= kObjects; ++number) {
    PdfItem* object = doc->Get(number);
    if (number == kFree) {
      EXPECT_FALSE(object);
    } else {
      ASSERT_TRUE(object && object->AsInteger()) << number;
      EXPECT_EQ(object->AsInteger()->GetValue(), number * 7) << number;
    }
  }
}

// A table this long is read only as its objects are asked for: alone, under a newer section, over
// an older one, as a stream, and damaged where its layout is checked at open and elsewhere.
TEST(PdfCrossReference, ALongTableIsReadAsItsObjectsAreNeeded) {
  constexpr int kObjects = 40000;
  constexpr int kBeyond = kObjects + 1;  // listed by the older section alone
  std::vector<std::string> integers;
  for (int number = 4; number <= kObjects; ++number) integers.push_back(Format("%d", number * 7));
  // The ten zeros reserve room for an offset that is filled in later without changing the length
  // of the file.
  const std::string whole = PdfOnePageText("", integers, "", "/Prev 0000000000");
  const int table = OffsetOf(whole, "xref\n0");
  // Spoils the fourth digit of an entry's offset. The search starts behind "xref" and its line
  // end, finds the end of the line that gives the range, and from there each entry takes 20 bytes.
  const auto damaged = [&](int number) {
    std::string file = whole;
    file[whole.find("\n", table + 5) + 1 + number * 20 + 3] = 'x';
    return file;
  };
  // An update that gives object 5000 a new value and frees 6000. Its section lists just these two
  // and leaves the rest to the long table through /Prev.
  std::string updated = whole + "5000 0 obj (new) endobj\n";
  updated += Format("xref\n5000 1\n%010d 00000 n \n6000 1\n0000000007 00001 f \n",
                    OffsetOf(updated, "5000 0 obj"));
  updated = Ended(updated + Format("trailer\n<</Root 1 0 R /Prev %d>>\n", table), "xref\n5000");
  // Here the long table is the newer one. The older section lists an object 10 that must stay
  // hidden behind the newer entry, and one number beyond the long table that must be found through
  // it.
  std::string behind =
      whole + Format("%d 0 obj (beyond) endobj\n10 0 obj (older) endobj\n", kBeyond);
  const std::string older =
      Format("xref\n10 1\n%010d 00000 n \n%d 1\n%010d 00000 n \ntrailer <<>>\n",
             OffsetOf(behind, "10 0 obj"), kBeyond, OffsetOf(behind, Format("%d 0 obj", kBeyond)));
  // The older section is appended right after this, so the present size is its offset. That holds
  // because the new text is as long as the one it replaces.
  behind =
      Replaced(behind, "/Prev 0000000000", Format("/Prev %010d", static_cast<int>(behind.size())));
  behind = Ended(behind + older, "xref\n0");
  const auto value = [](PdfDoc& doc, int number) { return Written(doc.Get(number)); };

  for (const std::string* file :
       std::initializer_list<const std::string*>{&whole, &updated, &behind}) {
    const Ref<PdfDoc> doc = OpenWithoutRepair(*file);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetPageCount(), 1);
    // Numbers at both ends, on either side of 256, and next to the objects that the update
    // changes.
    for (const int number : {4, 10, 255, 256, 4999, 5001, 5999, 6001, 39999, kObjects}) {
      EXPECT_EQ(value(*doc, number), Format("%d ", number * 7)) << number;
    }
    EXPECT_EQ(value(*doc, 5000), file == &updated ? "(new) " : "35000 ");
    EXPECT_EQ(value(*doc, 6000), file == &updated ? "absent" : "42000 ");
    EXPECT_EQ(value(*doc, kBeyond), file == &behind ? "(beyond) " : "absent");
    EXPECT_EQ(doc->GetMaxObjNum(), file == &behind ? kBeyond : kObjects);
  }
  // The same objects listed by a stream, in which 5000 is free and 6000 packed in an object
  // stream; a stream whose records end early gives those it has.
  std::string streamed = whole.substr(0, table);
  // The object stream takes the first number after the integers, and the cross-reference stream
  // the one after that.
  const int packed = kObjects + 1;
  // The header "6000 0 " has 7 bytes, which is the /First below.
  const std::string in_stream = "6000 0 (packed)";
  streamed += Format("%d 0 obj", packed) + PdfStreamText("/Type /ObjStm /N 1 /First 7", in_stream) +
              " endobj\n";
  std::string records;
  // A record of 1 + 4 + 1 bytes, as /W [1 4 1] says, with the highest byte of the middle field
  // first.
  const auto record = [&records](int type, int second, int third) {
    records += static_cast<char>(type);
    for (const int shift : {24, 16, 8, 0}) records += static_cast<char>(second >> shift);
    records += static_cast<char>(third);
  };
  record(0, 0, 255);
  size_t offset = 0;
  for (int number = 1; number <= packed + 1; ++number) {
    // The search goes on from the object before, so the loop passes over the file once. The line
    // end in front keeps "5 0 obj" from matching inside "15 0 obj", and the 1 added steps over it.
    // The last number is the cross-reference stream itself, which will start where the text ends.
    offset =
        number > packed ? streamed.size() : streamed.find(Format("\n%d 0 obj", number), offset) + 1;
    // Type 0 is a free object, 1 an object at an offset, and 2 an object in the stream named by
    // the second field. The integer 6000 is still in the file, but this entry passes it by.
    const auto [type, second] = number == 5000   ? std::pair(0, 7)
                                : number == 6000 ? std::pair(2, packed)
                                                 : std::pair(1, static_cast<int>(offset));
    record(type, second, number == 5000 ? 1 : 0);
  }
  const std::string entries = Format("/Type /XRef /Size %d /W [1 4 1] /Root 1 0 R", packed + 2);
  const auto ended = [&](size_t kept) {
    return Ended(streamed + Format("%d 0 obj", packed + 1) +
                     PdfStreamText(entries, std::string_view(records).substr(0, kept)) +
                     " endobj\n",
                 Format("%d 0 obj", packed + 1));
  };
  const Ref<PdfDoc> listed = OpenWithoutRepair(ended(records.size()));
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->GetPageCount(), 1);
  for (const int number : {4, 255, 256, 4999, 5001, 39999, kObjects}) {
    EXPECT_EQ(value(*listed, number), Format("%d ", number * 7)) << number;
  }
  EXPECT_EQ(value(*listed, 5000), "absent");
  EXPECT_EQ(value(*listed, 6000), "(packed) ");
  EXPECT_EQ(listed->GetMaxObjNum(), packed + 1);
  // 30000 records of 6 bytes cover objects 0 to 29999, so 29999 is the last to be found, with
  // 29999 x 7 = 209993.
  const Ref<PdfDoc> cut = OpenWithoutRepair(ended(30000 * 6));
  ASSERT_TRUE(cut);
  EXPECT_EQ(value(*cut, 29999), "209993 ");
  EXPECT_EQ(value(*cut, 30000), "absent");

  // The middle entry is one of those read at open; another damaged entry costs its object only.
  EXPECT_FALSE(OpenWithoutRepair(damaged(kObjects / 2)));
  // With repair allowed, the scan finds the object by its own "obj" line and the damaged entry no
  // longer matters.
  EXPECT_EQ(value(*DocOf(damaged(kObjects / 2)), kObjects / 2), Format("%d ", kObjects / 2 * 7));
  const Ref<PdfDoc> doc = OpenWithoutRepair(damaged(5000));
  ASSERT_TRUE(doc);
  EXPECT_EQ(value(*doc, 5000), "absent");
  EXPECT_EQ(value(*doc, 5001), "35007 ");
}

TEST(PdfCrossReference, AStreamUpdatesAnOlderTable) {
  const std::string old = PdfOnePageText("", {"(old)"});
  // The offset stays right because the helper only appends to the old file.
  const std::string entries = Format("/Root 1 0 R /Prev %d", OffsetOf(old, "xref\n0"));
  const Ref<PdfDoc> doc = OpenWithoutRepair(Ended(WithObjectStream(old, entries), "7 0 obj"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Get(4)->AsArray()->GetInt(0), 55);  // though its index is wrong
  EXPECT_EQ(doc->GetPageCount(), 1);
}

TEST(PdfCrossReference, AHybridTableHidesObjectsInItsStream) {
  const std::string old = PdfOnePageText("");
  std::string file = WithObjectStream(old, "");
  // The table calls object 4 free, while the stream named by /XRefStm lists it as packed. The
  // stream's entry must win over the free one, and the catalog still comes from the old table
  // through /Prev.
  file += Format("xref\n4 1\n0000000005 00001 f \ntrailer <</Root 1 0 R /Prev %d /XRefStm %d>>\n",
                 OffsetOf(old, "xref\n0"), OffsetOf(file, "7 0 obj"));
  EXPECT_EQ(Written(OpenWithoutRepair(Ended(file, "xref\n4"))->Get(4)), "[ 5 0 R ] ");
}

TEST(PdfRepair, TheLatestDefinitionWins) {
  // Without the word startxref no section can be found, so these files open by a scan alone.
  const std::string file = Replaced(PdfOnePageText("", {"(old)"}), "startxref", "lost");
  const std::string table = Replaced(file, "lost", "startxref");
  // The stream's own entry places it inside itself.
  const std::string inside_itself = Ended(
      Replaced(WithObjectStream(table, Format("/Root 1 0 R /Prev %d", OffsetOf(table, "xref\n0"))),
               Format("01%04x00", static_cast<int>(table.size())), "02000600"),
      "7 0 obj");
  // Of several definitions the last one counts, also when it is empty or stands in an object
  // stream. One inside an unclosed string is found, but "4 0 obj" within the data of a stream is
  // not a definition. A trailer cut short gives way to the one before it, and where there is none,
  // the dictionary of the cross-reference stream supplies the /Root. Records of no width with a
  // range of 2000000000 must not keep the reader busy.
  const std::pair<std::string, std::string_view> cases[] = {
      {file, "(old) "},
      {file + "4 0 obj 44 endobj", "44 "},
      {file + "4 0 obj\nendobj", "absent"},
      {file + "9 0 obj <</Broken ( 4 0 obj 44", "44 "},
      {file + "9 0 obj <<>> stream\n4 0 obj 44\nendstream", "(old) "},
      {file + "trailer <</Root 1 0 R /Size", "(old) "},
      {WithObjectStream(file, ""), "[ 5 0 R ] "},
      {WithObjectStream(file, "") + "4 0 obj 44 endobj", "44 "},
      {WithObjectStream(Replaced(file, "trailer", ""), "/Root 1 0 R"), "[ 5 0 R ] "},
      {Ended(WithObjectStream(file, "/Root 1 0 R /W [0 0 0] /Index [0 2000000000]"), "7 0 obj"),
       "[ 5 0 R ] "},
      {inside_itself, "[ 5 0 R ] "},
  };
  for (const auto& [variant, expected] : cases) {
    // Shows that the variant does need repair; otherwise the second half would prove nothing.
    EXPECT_FALSE(OpenWithoutRepair(variant));
    const Ref<PdfDoc> doc = DocOf(variant);
    ASSERT_TRUE(doc) << variant;
    EXPECT_EQ(Written(doc->Get(4)), expected) << variant;
  }
}

// A file cut after its last object, or saved half-way, has every object but no trailer.
TEST(PdfRepair, ALostTrailerIsFoundAgainByItsCatalog) {
  const std::string whole = PdfOnePageText("", {"(old)"});
  // The first "xref" starts the table, so what is left ends with the last object.
  const std::string cut = whole.substr(0, whole.find("xref"));
  const std::string pages =
      "%PDF-1.6\n2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj\n"
      "3 0 obj <</Type /Page /Parent 2 0 R>> endobj\n";
  // The cases lose the table and trailer, cut the trailer in its middle, or name a /Root that does
  // not exist. Of two catalogs the later one is taken if its page tree exists, and the earlier one
  // if it does not. In the last case the only catalog is packed in an object stream, behind a
  // header "7 0 " of 4 bytes.
  const struct {
    std::string file;
    int catalog;
  } cases[] = {
      {cut, 1},
      {whole.substr(0, whole.find("trailer") + 12), 1},
      {Replaced(whole, "/Root 1 0 R", "/Root 9 0 R"), 1},
      {cut + "5 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n", 5},
      {cut + "5 0 obj <</Type /Catalog /Pages 9 0 R>> endobj\n", 1},
      {pages + "6 0 obj" +
           PdfStreamText("/Type /ObjStm /N 1 /First 4", "7 0 <</Type /Catalog /Pages 2 0 R>>") +
           " endobj\n",
       7},
  };
  for (const auto& [file, catalog] : cases) {
    const WarningLog log;
    const Ref<PdfDoc> doc = DocOf(file);
    ASSERT_TRUE(doc) << file;
    EXPECT_EQ(doc->GetCatalog()->GetObjNum(), catalog) << file;
    EXPECT_EQ(doc->GetPageCount(), 1);
    EXPECT_EQ(log.messages, std::vector<std::string>{Format(
                                "the file's trailer is lost: its catalog is object %d", catalog)});
  }
  // Without an object of type /Catalog there is nothing to start from, and the file is refused.
  EXPECT_FALSE(DocOf(Replaced(cut, "/Catalog", "/Catalogue")));
  // The key of an encrypted file cannot be made without its trailer.
  const std::string encrypted = EncryptedPdfText(0x104, "owner", "", -4);
  // Checked first, so that the refusal below is due to the cut and not to the encryption itself.
  ASSERT_TRUE(DocOf(encrypted));
  EXPECT_FALSE(DocOf(encrypted.substr(0, encrypted.find("xref"))));
}

TEST(PdfDoc, RefusesWhatItCannotRead) {
  const std::string file = PdfOnePageText("");
  // An empty file, a major version of 2, a file with neither /Root nor catalog, and a header that
  // starts only after 1100 bytes, where 200 were still accepted above.
  for (const std::string& variant :
       {std::string(), Replaced(file, "-1.6", "-2.0"),
        Replaced(Replaced(file, "/Root", "/Leaf"), "/Catalog", "/Catalogue"),
        std::string(1100, ' ') + file}) {
    EXPECT_FALSE(DocOf(variant));
  }
  // The version is held as major times 256 plus minor, so 1.3 is 0x103; a PostScript-like header
  // that names a PDF version is accepted too.
  EXPECT_EQ(DocOf(Replaced(file, "%PDF-1.6", "%!PS-Adobe-3.0 PDF-1.3"))->GetVersion(), 0x103);
  // The new number has the same length, so the table still leads to the right place, but finds an
  // object 9 there. The file opens, and the mismatch is raised when object 4 is asked for.
  const Ref<PdfDoc> doc = DocOf(Replaced(PdfOnePageText("", {"4", "5"}), "4 0 obj", "9 0 obj"));
  EXPECT_EQ(RaisedBy([&] { doc->Get(4); }), "SyntaxError");
}

TEST(PdfDoc, FindsMetadataAndPrivateData) {
  // The three sources lie apart: private data in the page, the metadata stream in object 4 under
  // the catalog, and /Info as a direct dictionary in the trailer.
  const Ref<Pdf> pdf = Pdf::Open(StreamOf(
      PdfOnePageText("/PieceInfo <</App <</Private <</N 7>>>>>>",
                     {PdfStreamText("", "<dc:format> application/PDF </dc:format>")},
                     "/Metadata 4 0 R", "/Info <</Trapped /True /Producer (Mac OS X 10.6.8)>>")));
  PdfDoc& doc = *pdf->GetDoc();
  EXPECT_EQ(doc.IsPdfMetadata(), true);
  EXPECT_EQ(doc.GetPagePrivateData(0, "App")->GetInt("N", 0), 7);
  EXPECT_EQ(doc.NewPagePieceInfoIterator(0)->Key(), "/App");
  EXPECT_EQ(doc.GetProducerFlag(), -1);
  // A name is given with its slash, and an entry that is not there gives nothing instead of an
  // error.
  EXPECT_EQ(pdf->GetInfo(PdfInfoKey::kTrapped), "/True");
  EXPECT_FALSE(pdf->GetInfo(PdfInfoKey::kTitle));
}

// One letter for each page promised: 'p' for a page and '-' for none. Or the error raised.
std::string PagesOf(std::string_view root, std::string_view node) {
  // The root of the tree is object 2, a page object 3, and the node under test object 4. The
  // lower-case /page is accepted as a page.
  const Ref<PdfDoc> doc = DocOf(
      PdfFileText({"<</Pages 2 0 R>>", std::string(root), "<</Type /page>>", std::string(node)}));
  std::string pages;
  const std::string error = RaisedBy([&] {
    for (int i = 0; i < doc->GetPageCount(); ++i) pages += doc->GetPage(i) ? 'p' : '-';
  });
  return pages + error;
}

TEST(PdfPages, TheCountDecidesAndABadNodeCostsOnlyItself) {
  const WarningLog log;
  // Node 4 claims one page and holds two, and object 9 does not exist. Both pages are found, and
  // the third of the three promised is shown as none.
  EXPECT_EQ(PagesOf("<</Count 3 /Kids [4 0 R 9 0 R]>>", "<</Count 1 /Kids [3 0 R 3 0 R]>>"), "pp-");
  EXPECT_EQ(log.messages, std::vector<std::string>{"missing page 1"});
  EXPECT_EQ(PagesOf("<</Count 1 /Kids>>", "null"), "SyntaxError");

  // Nested deeply enough that a page dictionary holding it is reported as damaged.
  const std::string nested = std::string(200, '[') + std::string(200, ']');
  constexpr std::string_view kLeftOut =
      "a page tree node that lies too deep, or lists itself or a node above it, is left out";
  // A root or a node that lists the root again must end the walk, not repeat it. A page whose
  // dictionary is damaged or of another type still counts as a page, so the ones after it keep
  // their index. A count of 2000000000 is lowered to the one page that is there, or the loop over
  // the pages would run on.
  const struct {
    std::string root;
    std::string node;
    std::string_view pages;
    std::string_view warning;
  } cases[] = {
      {"<</Count 2 /Kids [3 0 R 2 0 R]>>", "null", "p-", kLeftOut},
      {"<</Count 2 /Kids [4 0 R 3 0 R]>>", "<</Count 2 /Kids [2 0 R 3 0 R]>>", "pp", kLeftOut},
      {"<</Count 2 /Kids [4 0 R 3 0 R]>>", "<</Type /Font>>", "pp", "damaged page 0"},
      {"<</Count 2 /Kids [3 0 R 4 0 R]>>", "<</Type /Page /Deep " + nested + ">>", "pp",
       "damaged page 1"},
      {"<</Count 2000000000 /Kids [3 0 R]>>", "null", "p",
       "the page tree promises 2000000000 pages and holds 1"},
  };
  for (const auto& [root, node, pages, warning] : cases) {
    const WarningLog warnings;
    EXPECT_EQ(PagesOf(root, node), pages) << root;
    EXPECT_EQ(warnings.messages, std::vector<std::string>{std::string(warning)}) << root;
  }

  // Objects 4 on form a chain of nodes too long to follow.
  std::vector<std::string> objects = {"<</Pages 2 0 R>>", "<</Count 2 /Kids [3 0 R 4 0 R]>>",
                                      "<</Type /Page>>"};
  // Objects 4 to 1099 each have the next one as their single kid, and object 1100 is the page at
  // the end. The node that starts the chain is given up with one warning, while the page beside it
  // is still found and the count stays 2.
  for (int number = 4; number < 1100; ++number) {
    objects.push_back(Format("<</Count 1 /Kids [%d 0 R]>>", number + 1));
  }
  objects.push_back("<</Type /Page>>");
  const WarningLog warnings;
  const Ref<PdfDoc> deep = DocOf(PdfFileText(objects));
  EXPECT_EQ(deep->GetPageCount(), 2);
  EXPECT_TRUE(deep->GetPage(0));
  EXPECT_FALSE(deep->GetPage(1));
  EXPECT_EQ(warnings.messages, std::vector<std::string>{std::string(kLeftOut)});
}

// A tree of `levels` levels below the root, `fan` kids a node, whose pages hold /N, their index.
// Objects are numbered as they are met, depth first; `claimed` changes a node's /Count.
std::vector<std::string> PageTree(int fan, int levels,
                                  std::function<int(int number, int count)> claimed = nullptr) {
  std::vector<std::string> objects = {"<</Type /Catalog /Pages 2 0 R>>"};
  int next_page = 0;
  // Receives itself as the first argument, since a lambda cannot name itself in its own body.
  const auto node = [&](const auto& self, int parent, int level) -> int {
    const int number = static_cast<int>(objects.size()) + 1;
    // Takes the number before the kids are made, so a node comes before its kids. With three kids
    // a node the root is object 2, its first kid 3, the first kid of that 4, and the first page 5.
    objects.emplace_back();
    if (level == levels) {
      objects.back() = Format("<</Type /Page /Parent %d 0 R /N %d>>", parent, next_page++);
      return number;
    }
    std::string kids;
    const int first_page = next_page;
    for (int i = 0; i < fan; ++i) kids += Format("%d 0 R ", self(self, number, level + 1));
    // The pages made while the kids were built are those below this node, at whatever depth.
    const int count = next_page - first_page;
    // Written by index and not through a reference, because the kids have added to the vector and
    // may have moved its elements.
    objects[number - 1] = Format("<</Type /Pages /Kids [%s] /Count %d %s>>", kids,
                                 claimed ? claimed(number, count) : count,
                                 parent ? Format("/Parent %d 0 R", parent) : std::string());
    return number;
  };
  node(node, 0, 0);
  return objects;
}

// Gives -1 both for no page and for a page without /N, so a failed look-up cannot pass for page 0.
int PageNumberOf(PdfDoc& doc, int index) {
  PdfPage* page = doc.GetPage(index);
  return page ? page->GetDictionary()->GetInt("/N", -1) : -1;
}

TEST(PdfPages, AreFoundByTheCountsOfTheNodesOnTheWay) {
  constexpr int kFan = 6;
  constexpr int kPages = kFan * kFan * kFan;
  const Ref<PdfDoc> doc = DocOf(PdfFileText(PageTree(kFan, 3)));
  EXPECT_EQ(doc->GetPageCount(), kPages);
  // The last page comes first, before any other look-up could have read nodes on the way. The last
  // index, 179, is the final page of the root's fifth kid: 5 x 36 - 1.
  for (const int index : {kPages - 1, 0, 7, 100, 101, 6 * 36 - 37}) {
    EXPECT_EQ(PageNumberOf(*doc, index), index);
    EXPECT_EQ(doc->FindPage(*doc->GetPage(index)->GetDictionary()), index);
    EXPECT_EQ(doc->FindPageByObjNum(doc->GetPage(index)->GetDictionary()->GetObjNum()), index);
  }
  EXPECT_EQ(doc->FindPageByObjNum(3), -1);  // a node, not a page
  EXPECT_FALSE(doc->GetPage(kPages));
  // Of the nodes that lead to no page asked for, none was read.
  const auto loaded = [](PdfDoc& of) {
    // Counts the objects that are in memory already. GetLoaded is used and not Get, which would
    // read each object and spoil the count.
    int count = 0;
    for (uint32_t number = 1; number <= of.GetMaxObjNum(); ++number)
      count += !!of.GetLoaded(number);
    return count;
  };
  EXPECT_LT(loaded(*doc), kPages / 3);

  // Nor the pages of a flat tree that come after the one asked for.
  constexpr int kFlatPages = 5000;
  // Here all pages hang directly on the root, so there are no counts of nodes to go by, and page 2
  // must be found by reading few of the kids.
  const Ref<PdfDoc> flat = DocOf(PdfFileText(PageTree(kFlatPages, 1)));
  EXPECT_EQ(PageNumberOf(*flat, 2), 2);
  EXPECT_EQ(flat->FindPage(*flat->GetPage(2)->GetDictionary()), 2);
  EXPECT_LT(loaded(*flat), 10);
  EXPECT_EQ(PageNumberOf(*flat, kFlatPages - 1), kFlatPages - 1);
}

TEST(PdfPages, ANodeThatClaimsTooMuchMovesThePagesAfterItForward) {
  constexpr int kFan = 3;
  const auto claimed = [](int number, int count) { return number == 3 ? count + 5 : count; };
  // Node 3, the first below the root, holds 9 pages and claims 14; the root claims 27.
  std::vector<std::string> objects = PageTree(kFan, 3, claimed);
  const Ref<PdfDoc> doc = DocOf(PdfFileText(objects));
  EXPECT_EQ(doc->GetPageCount(), 27);
  // The last page is asked for first, and found where the pages lie, not where the counts say.
  EXPECT_EQ(PageNumberOf(*doc, 26), 26);
  std::string order;
  // Asking for every page afterwards shows that the order found stays the same, without gaps or
  // repeats.
  for (int index = 0; index < 27; ++index) {
    order += Format("%d ", PageNumberOf(*doc, index));
  }
  EXPECT_EQ(order, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 ");
}

TEST(PdfPages, ChooseAndTurnTheirBoxes) {
  // The first page is its own parent, so the search for inherited boxes must end and give the
  // default of 612 x 792. Corners may come in any order. A crop box reaching beyond the media box
  // is cut when asked for itself, but widens the media box. A media box of 0.2 is too small and
  // gives way to the default, doubled by /UserUnit. A turn of 450 counts as 90: x runs from 20 to
  // 400, and y from 612 - 300 = 312 to 612 - 10 = 602. A turn of -90 counts as 270.
  const struct {
    std::string_view entries;
    PgExtType kind;
    GxRect expected;
  } cases[] = {
      {"/Parent 3 0 R", PgExtType::kTrimBox, {0, 0, 612, 792}},
      {"/MediaBox [595 842 0 0] /CropBox [10 10 700 800]", PgExtType::kArtBox, {10, 10, 700, 800}},
      {"/MediaBox [0 0 595 842] /CropBox [-1 -1 700 900]", PgExtType::kCropBox, {0, 0, 595, 842}},
      {"/MediaBox [0 0 595 842] /CropBox [-1 -1 700 900]",
       PgExtType::kMediaBox,
       {-1, -1, 700, 900}},
      {"/MediaBox [0 0 0.2 0.2] /UserUnit 2", PgExtType::kMediaBox, {0, 0, 1224, 1584}},
      {"/CropBox [10 20 300 400] /Rotate 450", PgExtType::kCropBox, {20, 312, 400, 602}},
      {"/CropBox [10 20 300 400] /Rotate -90", PgExtType::kCropBox, {392, 10, 772, 300}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(Pdf::Open(StreamOf(PdfOnePageText(test.entries)))->GetPageBox(0, test.kind),
              test.expected)
        << test.entries;
  }
  const Ref<PdfDoc> doc = DocOf(PdfOnePageText("/MediaBox [10 20 110 220] /Rotate 90"));
  // The lower left corner of a page 100 wide and 200 high becomes the upper left one when the page
  // is turned by 90 degrees, and the page 200 x 100, hence (0, 100).
  EXPECT_TRUE(doc->GetPage(0)->GetDefaultMatrix().matrix.Transform({10, 20}).IsNear({0, 100}));
}

TEST(PdfPages, JoinTheirContentAndReportProgress) {
  // The 7 is no stream and is passed over, object 4 is used twice, and the empty object 5 adds
  // nothing.
  const Ref<PdfDoc> doc = DocOf(PdfOnePageText("/Contents [4 0 R 5 0 R 7 4 0 R]",
                                               {PdfStreamText("", "q"), PdfStreamText("", "")}));
  PdfPage& page = *doc->GetPage(0);
  page.AppendContents(PdfPage::Compression::kFlate)->PutString("last");
  page.PrependContents()->PutString("first");
  // The parts are joined with white space, so that the last operator of one and the first of the
  // next do not run together.
  EXPECT_EQ(ReadToEnd(*page.OpenContents()), "first q q last");

  const Ref<FFsPdfPage> contents = FFsPdfPage::OpenPage(page);
  // A result other than 0 stops the reading, here once more than half of the content has been
  // read.
  contents->SetProgress([](int32_t percent, void*) -> int32_t { return percent > 50; }, nullptr);
  EXPECT_EQ(RaisedBy([&] { ReadToEnd(*contents); }), "Abort");

  page.ReplaceContents()->PutString("only");
  page.GetDictionary()->Get("/Contents")->Purge();  // must not write to the file being read
  EXPECT_EQ(ReadToEnd(*page.OpenContents()), "only");
}

TEST(PdfPages, AContentStreamThatFailsGivesWayToTheNext) {
  // Objects 5, 6 and 7 have an unknown filter, data that does not decode, and no stream at all.
  // They add nothing, and the Q of object 8 still arrives, which keeps the q of object 4 balanced.
  const Ref<PdfDoc> doc = DocOf(PdfOnePageText(
      "/Contents [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R]",
      {PdfStreamText("", "q"), PdfStreamText("/Filter /Nope", "x"),
       PdfStreamText("/Filter /LZW", "junk"), "(no stream)", PdfStreamText("", "Q")}));
  const WarningLog log;
  EXPECT_EQ(ReadToEnd(*doc->GetPage(0)->OpenContents()), "q Q");
  EXPECT_EQ(log.messages.size(), 2u);
}

TEST(PdfPages, KeepCompanionsUntilTheCacheIsFull) {
  const Ref<PdfDoc> doc =
      DocOf(PdfFileText({"<</Pages 2 0 R>>", "<</Count 6 /Kids [3 0 R]>>", "<<>>", "<<>>",
                         PdfStreamText("", std::string(16 << 20, 'f'))}));
  // The companion hangs on the loaded object, so finding it again after the unloading shows that
  // the object was kept in between.
  doc->Get(4)->AsSmart()->SetCompanion(StreamOf(""));
  doc->GetPage(0)->Unload();
  EXPECT_TRUE(doc->Get(4)->AsSmart()->GetCompanion<FFs>());
  // Reading this stream of 16 MiB fills the cache, so the next unloading drops objects 4 and 5 and
  // keeps the page itself.
  doc->Get(5);
  doc->GetPage(0)->Unload();
  EXPECT_TRUE(doc->GetLoaded(3) && !doc->GetLoaded(4) && !doc->GetLoaded(5));
}

TEST(PdfWriting, AStreamIsAppendedWithItsLength) {
  const ScratchDirectory directory;
  const std::string file = PdfOnePageText("");
  const Ref<PdfDoc> doc =
      PdfDoc::Open(FFsBase::Open(directory.Write("a.pdf", file), FFS_READ | FFS_WRITE));
  ASSERT_TRUE(doc);
  // Brings the number of a new object into a small fixed range, so that the text expected below
  // can name 10 and 11.
  doc->SetRenumberer(
      [](PdfDoc&, PdfItem*, PdfObjectId id) { return PdfObjectId{id.number % 256 + 10}; });
  const Ref<PdfStream> stream = PdfDeferredStream::New(doc.get());
  stream->OpenWrite()->PutString("AB");
  // The filter is named after the data was put in and still applies to it: what was written is
  // held back until Purge.
  stream->PutName("/Filter", "/ASCIIHexDecode");
  stream->Purge();
  // The length is an object of its own, written after the stream it measures. It is 5, the size of
  // the encoded "4142>", not of the two bytes put in.
  EXPECT_EQ(directory.Read("a.pdf").substr(file.size()),
            "\n10 0 obj\n<<\n/Filter /ASCIIHexDecode \n/Length 11 0 R \n>> "
            "stream\r\n4142>\nendstream\nendobj\n\n"
            "11 0 obj\n5 \nendobj\n\n");
  EXPECT_EQ(DataOf(stream.get()), "AB");
}

TEST(PdfMulti, NumbersThePagesOfAllFiles) {
  const std::string one = PdfOnePageText("/Rotate 90");
  const std::string two = PdfOnePageText("/Rotate 180 /Filler (" + std::string(2000, ' ') + ")");
  // Without the switch two files in a row are read as one, and just one page is seen.
  EXPECT_EQ(Pdf::Open(StreamOf(one + two))->GetPageCount(), 1);
  Pdf::SetMultiFile(true);
  // The switch is shared by the whole process, so it is reset however this test ends.
  const ScopeExit restore([] { Pdf::SetMultiFile(std::nullopt); });
  const Ref<Pdf> pdf = Pdf::Open(StreamOf(one + two));
  EXPECT_EQ(pdf->GetPageCount(), 2);
  EXPECT_EQ(pdf->GetPageRotation(1), 180);
  // Page numbers run on through the files, so 1 is the first page of the second file and 2 is out
  // of range.
  EXPECT_EQ(RaisedBy([&] { pdf->GetPage(2); }), "RangeCheck");
  EXPECT_FALSE(Cast<PdfMulti>(Pdf::Open(StreamOf(one))));
  // The middle file has lost its end marker, and two pages are counted from the three texts.
  EXPECT_EQ(PdfMulti::Open(StreamOf(one + Replaced(two, "%%EOF", "") + one))->GetPageCount(), 2);
}

TEST(PdfMulti, DrawsEachPageFromItsOwnFile) {
  const auto file = [](int size) {
    return PdfOnePageText("/MediaBox [0 0 9 9] /Contents 4 0 R",
                          {PdfStreamText("", Format("0 0 %d %d re f", size, size))});
  };
  const std::string both = file(2) + file(3);
  const Ref<Pdf> pdf = PdfMulti::Open(StreamOf(both));
  ASSERT_EQ(pdf->GetPageCount(), 2);
  const Ref<RecordingDevice> device = Make<RecordingDevice>();
  // Goes back and forth between the files. Each file fills a square of its own size from an object
  // 4, so content taken from the wrong file would show at once.
  for (const int page : {1, 0, 1}) {
    pdf->DrawPage(page, *device);
    const Calls calls = device->Take();
    EXPECT_THAT(calls, testing::Contains(page == 0 ? "fill 0 0 2 2" : "fill 0 0 3 3"));
    EXPECT_THAT(calls,
                testing::Not(testing::Contains(page == 0 ? "fill 0 0 3 3" : "fill 0 0 2 2")));
  }
}

TEST(Pdf, IsReachedThroughItsSlots) {
  // The slots take and give plain headers, not references that count, so the reference to the
  // stream is let go of here.
  ObjectHeader* stream = ToHeader(StreamOf(PdfOnePageText("/MediaBox [0 0 7 9]")).Leak());
  const Pdf& pdf = *FromHeader<Pdf>(CallClassSlot<ObjectHeader*>(Pdf::Class(), 10, stream));
  GxRect box;
  CallSlot(pdf, 13, 0, PgExtType::kMediaBox, &box);
  EXPECT_EQ(box.y1, 9);
  EXPECT_EQ(CallSlot<int32_t>(pdf, 8), 1);
  EXPECT_EQ(CallSlot<int32_t>(pdf, 17, PdfSecurityQuery::kPermissions, static_cast<void*>(nullptr)),
            -4);
  EXPECT_EQ(CallSlot<int32_t>(pdf, 142), 0);
  // Set to values that the calls would not give, so that a variable left alone can be told from
  // one that was written. The permissions stay 7, and the label flag becomes 1.
  int32_t permissions = 7, is_label = 0;
  EXPECT_EQ(CallSlot<int32_t>(pdf, 16, PdfSecurityQuery::kPermissions, &permissions), 0);
  EXPECT_EQ(permissions, 7);
  EXPECT_FALSE(CallSlot<const char*>(pdf, 143, 0, &is_label));
  EXPECT_EQ(is_label, 1);
  EXPECT_FALSE(CallSlot<const char*>(pdf, 6, PdfInfoKey{5}));
  EXPECT_EQ(CallSlot<double>(pdf, 83), 0.0);
  CallSlot(pdf, 4);

  const ScratchDirectory directory;
  const std::string path = directory.Write("page.pdf", PdfOnePageText("/MediaBox [0 0 5 6]"));
  EXPECT_EQ(CallClassSlot<int32_t>(Pdf::Class(), 7, path.c_str()), 1);
  // A file that cannot be opened counts 0 pages here, and no error is raised through the slot.
  EXPECT_EQ(CallClassSlot<int32_t>(Pdf::Class(), 7, directory.Path("absent").c_str()), 0);
  // The page has no /CropBox, so its crop box is the media box.
  EXPECT_EQ(CallClassSlot<int32_t>(Pdf::Class(), 8, path.c_str(), 0, &box, PgExtType::kCropBox), 1);
  EXPECT_EQ(box, (GxRect{0, 0, 5, 6}));
}

}  // namespace
}  // namespace veltrip
