/*
 * Checks the lowest layers of the reader: tokens and numbers, parsed values and their written
 * form, typed getters, changes and purging, and the search for stream data. Most tests are tables
 * of input and expected text, in which an error stands by its name in place of a value. Values are
 * parsed either without a document or as object 4 of a one-page file, the first number free for a
 * test, so references in the inputs count from there.
 */
#include <bit>

#include "codec/filter_test_support.h"
#include "pdf/document_test_support.h"
#include "pdf/object/pdf_lexer.h"
#include "pdf/object/stream_extent.h"

namespace veltrip {
namespace {

using namespace std::string_literals;

// What the text parses to, written out again, or the error that it raises.
std::string Reparsed(std::string_view text) {
  // If parsing raises an error, this stays empty, so the sum below is either the text or the name
  // of the error.
  std::string written;
  const std::string error = RaisedBy([&] {
    // The stream hands out two bytes at a time, so tokens are cut at the edges of reads.
    written = Written(PdfItem::Parse(nullptr, nullptr, *Make<TrickleStream>(text, 2)).get());
  });
  return written + error;
}

TEST(PdfSyntax, ReadsAndWritesEveryKindOfValue) {
  // A second point or an inner minus is skipped, so 1.2.3 reads as 1.23 and 5-3 as 53. Octal
  // escapes take at most three digits: \1012 is 'A' and then '2'. The last of two equal keys wins
  // and null entries vanish. An operator inside an array is dropped together with the number
  // before it. 129 open brackets give SyntaxError and not EOFError, because the depth is checked
  // before the end is reached.
  const std::pair<std::string, std::string> cases[] = {
      {"[007 -.5 1.2.3 5-3 - 1e5 1.5e3 +2. --4]", "[ 7 -0.5 1.23 53 0 1 1500 2 -4 ] "},
      {"0.12345678901234567890", "0.1235 "},
      {"[true false null%comment\n/A#20b/a#23/]", "[ true false null /A#20b /a#23 / ] "},
      {"(a(b)\\)\\101\\1012\\n\\q\\\r\nz)", "(a\\(b\\)\\)AA2\\nqz) "},
      {"(" + std::string(65, 'x') + ")", "(" + std::string(64, 'x') + "\\\nx) "},
      {"<48 6f\n4>", "<486F40> "},
      {"<</B 1 /A null /C<</D[]>> /B 2>>", "<<\n/B 2 \n/C <<\n/D [ ] \n>> \n>> "},
      {"[Tc 1 0 Tc 2]", "[ 1 2 ] "},
      {"(open", "absent"},
      {"12a", "SyntaxError"},
      {"/A#2 ", "SyntaxError"},
      {"<4G>", "SyntaxError"},
      {"<41", "EOFError"},
      {"[1", "EOFError"},
      {"[1 0 R]", "SyntaxError"},
      {"Tc", "FOPWorkaround"},
      {std::string(129, '['), "SyntaxError"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Reparsed(text), expected) << text;
  // Exactly 128 levels are still allowed, one fewer than the failing row above.
  EXPECT_TRUE(PDF_ParseString(nullptr, nullptr, std::string(128, '[') + std::string(128, ']')));
}

TEST(PdfSyntax, TheLexerAlwaysMovesOnAndKeepsWideIntegers) {
  // A stray character must be consumed as a token of its own, or a caller's loop would never reach
  // the end. 4294967292 does not fit a signed 32-bit integer and so comes as a real.
  const Ref<FFs> text = StreamOf(") { \x80 4294967292");
  PdfTokenValue value;
  for (const PdfToken expected : {PdfToken::kKeyword, PdfToken::kKeyword, PdfToken::kError,
                                  PdfToken::kReal, PdfToken::kEnd}) {
    EXPECT_EQ(PDF_NextToken(*text, value), expected);
  }
  // Read after the end token, which leaves the last number in place.
  EXPECT_EQ(value.real, 4294967292.0);
}

// Numbers read from a whole buffer have the values and kinds that they have when read byte by byte.
TEST(PdfSyntax, ANumberIsTheSameHoweverItArrives) {
  // Covers 15 and 16 digits, 14 and 15 decimals and both sides of the signed 32-bit limits, where
  // a fast path is most likely to part from the slow one.
  const std::string numbers =
      "0 -0 +5 1. .5 -.5 -0.0 007 123456789012345 1234567890123456 0.00000000000001 "
      "0.000000000000001 99999999999999999999 2147483647 2147483648 -2147483648 -2147483649 "
      "3.14159265358979 1.5e3 5-3 1.2.3 --4 - . 12a 7";
  const Ref<FFs> whole = StreamOf(numbers);
  const Ref<FFs> trickled = Make<TrickleStream>(numbers, 1);
  for (int count = 1;; ++count) {
    PdfTokenValue from_whole;
    PdfTokenValue from_trickled;
    const PdfToken token = PDF_NextToken(*whole, from_whole);
    ASSERT_EQ(token, PDF_NextToken(*trickled, from_trickled)) << count;
    // Stops only after the tokens were compared, so both streams must end at the same count.
    if (token == PdfToken::kEnd) break;
    // Compares bits, because == would take -0.0 for 0.0.
    EXPECT_EQ(std::bit_cast<uint64_t>(from_whole.real), std::bit_cast<uint64_t>(from_trickled.real))
        << count;
    EXPECT_EQ(from_whole.integer, from_trickled.integer) << count;
  }
}

TEST(PdfSyntax, AStringEndsAtItsLimit) {
  // 64 MiB, or 67108864 bytes. The input is one byte longer and has no closing parenthesis, so the
  // limit alone stops the read, and what was read up to then stays in the buffer.
  constexpr size_t kLimit = 64 << 20;
  std::string bytes;
  EXPECT_EQ(
      RaisedBy([&] { PDF_ReadLiteralString(*StreamOf(std::string(kLimit + 1, 'x')), bytes); }),
      "LimitCheck");
  EXPECT_EQ(bytes.size(), kLimit);
}

TEST(PdfObjects, GettersResolveConvertAndComplain) {
  // Object 5 is a reference to 6, which holds 44, so one lookup has to follow two steps. Object 7
  // refers to itself.
  const Ref<PdfDoc> doc =
      DocOf(PdfOnePageText("", {"<</A [-1.0 2.5 5 0 R 99 0 R 2000000000 0 R] /BBox [10 20 0 5] "
                                "/Matrix [1] /x#2Fy 1 /Loop 7 0 R>>",
                                "6 0 R", "44", "7 0 R"}));
  PdfDictionary& dictionary = *doc->Get(4)->AsDictionary();
  PdfArray& array = *dictionary.GetArray("A");
  std::array<int, 3> values = {};
  EXPECT_EQ(array.GetIntsFrom(values, 0), 3);
  // -1.0 becomes -1, 2.5 is rounded to 3 and the double reference ends at 44.
  EXPECT_EQ(values, (std::array{-1, 3, 44}));
  // References to absent objects give a null object and not a null pointer, even for a number as
  // high as 2000000000.
  EXPECT_TRUE(array.Get(3)->IsNull() && array.Get(4)->IsNull());
  EXPECT_EQ(array.GetIntOr(5, 7), 7);
  // The array has five elements, so index 5 is outside it and raises RangeCheck. Index 3 exists
  // but holds null, which is an error of type.
  EXPECT_EQ(RaisedBy([&] { array.GetInt(5); }), "RangeCheck");
  EXPECT_EQ(RaisedBy([&] { array.GetNumber(3); }), "SyntaxError");
  EXPECT_EQ(RaisedBy([&] { dictionary.GetMatrix(); }), "RangeCheck");
  EXPECT_EQ(dictionary.GetInt("/A/2", 0), 44);
  // The corners [10 20 0 5] come back sorted, lower values first.
  EXPECT_EQ(dictionary.GetBBox(), (GxRect{0, 5, 10, 20}));
  // Get takes a slash as a step into a nested value, while Find looks for the name as a whole, and
  // here the key itself contains a slash. The self-reference ends in a null pointer.
  EXPECT_TRUE(dictionary.Find("/x/y") && !dictionary.Get("/x/y") && !dictionary.Get("/Loop"));
}

TEST(PdfObjects, TextComesInMachineOrderAndBytesAsTheyAre) {
  const Ref<PdfDoc> doc = DocOf(PdfOnePageText("", {"[<FEFF00E9>]"}));
  PdfString& string = *doc->Get(4)->AsArray()->Get(0)->AsString();
  // The s suffix is needed, since the text contains a zero byte at which a plain literal would
  // end.
  EXPECT_EQ(string.GetData(), "\xFF\xFE\xE9\0"s);
  EXPECT_EQ(string.GetBytes(), "\xFE\xFF\0\xE9"s);
  EXPECT_EQ(string.ToUtf8(), "\xC3\xA9");
  // The last field is the offset from UTC in hours, so -2 is written as -02'00'.
  EXPECT_EQ(PdfString::NewDate(doc.get(), {2014, 3, 3, 8, 4, 5, -2})->GetData(),
            "D:20140303080405-02'00'");
}

TEST(PdfObjects, ChangesReachTheNumberedObjectAndAreWritten) {
  const Ref<PdfDoc> doc = DocOf(PdfOnePageText("", {"<</A [1] /Gone 1>>", "<<>>"}));
  PdfDictionary& resources = *doc->Get(4)->AsDictionary();
  // Index 2 lies past the end of a one-element array. The name is appended without a gap, as the
  // written "[ 1 /N ]" shows.
  resources.GetArray("/A")->PutName(2, "N");
  EXPECT_TRUE(resources.IsChanged());
  // Putting a null pointer removes the key.
  resources.Put("Gone", nullptr);
  // The name is a letter with the object's number: object 5 becomes /F5, and the new dictionary
  // has the number 1073741824, which is 2 to the power of 30.
  EXPECT_EQ(resources.AddResource("/Font", *doc->Get(5)), "/F5");
  EXPECT_EQ(resources.AddResource("/XObject", *PdfDictionary::New(doc.get())), "/X1073741824");
  // An empty id makes a reference come out as null. That happens here to numbers above 5, which
  // include the new dictionary.
  doc->SetRenumberer(
      [](PdfDoc&, PdfItem*, PdfObjectId id) { return id.number > 5 ? PdfObjectId{} : id; });

  const Ref<FFsBuf> out = FFsBuf::NewOwnedWriter();
  resources.WriteObject(out.get());
  EXPECT_EQ(AsText(out->GetBuffer()),
            "4 0 obj\n<<\n/A [ 1 /N ] \n/Font <<\n/F5 5 0 R \n>> \n/XObject <<\n/X1073741824 null "
            "\n>> \n>> \nendobj\n\n");
  // Writing clears the mark that the changes had set.
  EXPECT_FALSE(resources.IsChanged());
}

TEST(PdfObjects, PurgingSparesWhatIsHeldOrWasNeededTwice) {
  // The array lists itself first, so a purge that follows its references comes back to it and must
  // still end.
  const Ref<PdfDoc> doc = DocOf(PdfOnePageText("", {"[4 0 R 5 0 R 6 0 R]", "<<>>", "<<>>"}));
  const Ref<PdfItem> held = doc->Get(5);
  doc->Get(6);
  doc->Get(4)->Purge();
  EXPECT_TRUE(!doc->GetLoaded(4) && doc->GetLoaded(5) && !doc->GetLoaded(6));
  // Object 6 was dropped once and is now loaded for the second time, which makes this purge spare
  // it.
  doc->Get(6)->Purge();
  EXPECT_TRUE(doc->GetLoaded(6));
}

TEST(PdfObjects, AContainerLeftOpenEndsWithItsObject) {
  // A key still waiting for its value, such as /C, is dropped when the object ends. In the last
  // row the word "stream" closes the dictionary.
  const std::pair<std::string, std::string> kCases[] = {
      {"<</Type /Page /A [1 2", "<<\n/A [ 1 2 ] \n/Type /Page \n>> "},
      {"<</A <</B 1 /C", "<<\n/A <<\n/B 1 \n>> \n>> "},
      {"<</Length 3 stream\nabc\nendstream", "abc"},
  };
  for (const auto& [object, expected] : kCases) {
    const Ref<PdfDoc> doc = DocOf(PdfOnePageText("", {object}));
    PdfItem* item = doc->Get(4);
    EXPECT_EQ(item && item->AsStream() ? DataOf(item) : Written(item), expected) << object;
  }
}

TEST(PdfStreams, FindTheirDataAndDecodeIt) {
  // A stated length holds only if endstream follows it. Otherwise the end is searched for, and the
  // line break before it stays in the data, as in "abc\n" for a length of 5 or 9. In that search
  // endstream must be a whole word outside parentheses, so "xendstream" and "(endstream)" are
  // passed over.
  const std::pair<std::string, std::string> cases[] = {
      {"<</Length 3>>stream\r\nabc\r\nendstream", "abc"},
      {"<</Length 5>>stream\nabc\nendstream", "abc\n"},
      {"<</Length 9>>stream\nabc\nendstream", "abc\n"},
      {"<</Length -7>>stream \rabcendstream", "abc"},
      {"<</Length 4 0 R>>stream\nabcendstream", "abc"},
      {"<</Length 3 /Filter /AHx>>stream\n41> junk", "A"},
      {"<</Length 3>>stream abc\nendstream", "SyntaxError"},
      {"<</Length 99>>stream\nabc", "abc\n"},
      {"<</Length 2>>stream\nab endstreamx xendstream\nendstream", "ab endstreamx xendstream\n"},
      {"<</Length 2>>stream\n(endobj) (endstream) Tj\nendstream", "(endobj) (endstream) Tj\n"},
      {PdfStreamText("/Filter [/AHx /RL] /DecodeParms [null]", "FE7880"), "xxx"},
      {PdfStreamText("/Filter /Fl /DecodeParms [<</Predictor 12>>]",
                     BytesFromHex("7801010400fbff02410201")),
       "AB"},
      {PdfStreamText("/Filter /Fl /DecodeParms <</Predictor 5>>", ""), "SyntaxError"},
      {PdfStreamText("/Filter /Crypt", ""), "SyntaxError"},
      {PdfStreamText("/F (other.bin)", ""), "SyntaxError"},
      {PdfStreamText("/Filter /JBIG2Decode /DecodeParms <</JBIG2Globals 4 0 R>>", ""),
       "SyntaxError"},
  };
  for (const auto& test : cases) {
    const Ref<PdfDoc> doc = DocOf(PdfOnePageText("", {test.first}));
    std::string data;
    const std::string error = RaisedBy([&] { data = DataOf(doc->Get(4)); });
    EXPECT_EQ(data + error, test.second) << test.first;
  }
  // With no end in sight, the data runs to the end of the file.
  const Ref<FFs> file = StreamOf("\nabc endstreamx");
  // The text has 15 bytes; the line break that opens the data is not counted, which leaves 14.
  // "endstreamx" does not end it.
  EXPECT_EQ(PDF_FindStreamExtent(*file, *PdfDictionary::New(nullptr)).length, 14);
}

TEST(PdfStreams, AnInlineImageReadsOnInItsContent) {
  // There is no length here, so the filter's end mark "~>" tells where the data stops. The parser
  // must leave the stream right behind it, because the content reader still needs the EI.
  const Ref<FFs> content = StreamOf("/W 1 /F /A85 ID 9jqo^~> EI");
  EXPECT_EQ(DataOf(PdfStream::ParseInline(nullptr, *content).get()), "Man ");
  EXPECT_EQ(ReadToEnd(*content), " EI");
}

}  // namespace
}  // namespace veltrip
