#include <gtest/gtest.h>

#include "color/color_mgr.h"
#include "ps/io/dsc_sniff.h"
#include "ps/io/ps_input.h"
#include "ps/io/ps_pag.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

using namespace std::string_literals;

std::string Unwrapped(const std::string& text, const PsInputOptions& options = {}) {
  std::string program = "null";
  const std::string error = RaisedBy([&] {
    if (const Ref<FFs> stream = PSIO_OpenInput(StreamOf(text), options))
      program = ReadToEnd(*stream);
  });
  return error.empty() ? program : "!" + error;
}

std::string PfbSegment(char type, const std::string& data) {
  return "\x80"s + type + static_cast<char>(data.size()) + "\0\0\0"s + data;
}

std::string Record(char kind, const std::string& body) {
  return "\xCD\xCA\x10"s + kind + "\0\x15\0\0\0"s + static_cast<char>(body.size()) + "\xFF\xFF" +
         std::string(8, '\0') + body;
}

TEST(PsInput, TakesWrappersOff) {
  const std::string exit = "\x1B%-12345X";
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"\xEF\xBB\xBF\n\n%!PS", "%!PS"},
      {"\xC5\xD0\xD3\xC6\x0E\0\0\0\x04\0\0\0..%!PSpreview"s, "%!PS"},
      {PfbSegment(1, "%!") + PfbSegment(2, "\x80\x81") + "\x80\x03", "%!\x80\x81"},
      {PfbSegment(1, "%!") + PfbSegment(5, "x") + "\x80\x03", "null"},
      {exit + "@PJL JOB\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\n%!PS @PJL" + exit + "@PJL EOJ",
       "%!PS @PJL"},
      {exit + "!R! RES; EX IT;\n%!PS", "%!PS"},
      {"\x1B%-12345Y@P", "\x1B%-12345Y@P"},
      {exit + "\x1B%-1@PJL\n", "\x1B%-1@PJL\n"},
      {"\x01M%!\x04PS\x01[", "%!PS\x1B"},
      {"\x01M\x01Z", "!IOError"},
      {Record(2, ".%!") + Record(9, "other") + Record(2, ".)"), "%!)"},
      {Record(2, ".) XL"), "@PJL ENTER LANGUAGE=PCLXL\r\n) XL"},
      {Record(2, ""), "!IOError"},
  };
  for (const auto& [text, program] : cases) EXPECT_EQ(Unwrapped(text), program) << text;

  int copies = 0;
  Unwrapped(Record(1, "\x07\xD7\0\3"s) + Record(1, "\x07\xD8\0\4"s),
            {.on_copies = [&](int count) { copies = count; }});
  EXPECT_EQ(copies, 3);
}

TEST(PsPag, IndexesOnlyDocumentsWhoseCommentsAddUp) {
  const std::string two_pages = "%%Page: 1\n%%Page: 2\n";
  const std::pair<std::string, int> cases[] = {
      {"%%Pages: 2\n" + two_pages, 2},
      {"%%Pages: 3\n" + two_pages, 0},
      {"%%Pages: (atend)\r" + two_pages + "%%PageTrailer\n%%Trailer\n%%Pages: 2", 2},
      {"%%Pages: 2\n%%PageOrder: Special\n" + two_pages, 0},
      {"%%Pages: 2\n%%EndSetup\n%%PageTrailer\n%%PageTrailer\n%%Trailer\n", 2},
      {"%%Pages: 2\n" + two_pages + "%%BeginDocument\n%%Pages: 1\n%%Page: 1\n%%EndDocument\n", 2},
      {"%%Pages: 2\n" + two_pages + "%%BeginDocument\n", 0},
      {"%%Pages: 2\n" + two_pages + "%%BeginResource\n", 0},
  };
  for (const auto& [comments, count] : cases) {
    const Ref<PsPag> index = PsPag::New(*StreamOf("%!PS-Adobe-3.0\n" + comments));
    EXPECT_EQ(index ? index->PageCount() : 0, count) << comments;
  }
}

TEST(PsPag, APageRunsWithThePrologAndEarlierResources) {
  const std::string document =
      "%!PS-Adobe-3.0\n%%Pages: 3\nprolog\n%%Page: 1\n%%BeginResource\nfont\n%%EndResource\none\n"
      "%%Page: 2\ntwo\n%%Page: 3\nthree\n%%Trailer\nend\n";
  std::string words;
  const std::string program = Unwrapped(document, {.page = 2});
  for (std::string_view rest = program; !rest.empty();) {
    if (const std::string_view line = TakeLine(rest); line[0] != '%') words.append(line) += ' ';
  }
  EXPECT_EQ(words, "prolog font two end ");
}

TEST(DscSniffing, FindsThePageBox) {
  const std::string at_end = "%!\n%%BoundingBox: (atend)\ncode\n";
  const std::pair<std::string, std::optional<GxRect>> cases[] = {
      {"%!\r\n%%BoundingBox: -1 2 30.5 40\r\n", GxRect{-1, 2, 30.5, 40}},
      {"%!\ncode\n%%BoundingBox: 0 0 9 9\n", std::nullopt},
      {"%!\n%ADO_ImageableArea: ( 1 2 3 4 )\n", GxRect{1, 2, 3, 4}},
      {at_end + "%%BoundingBox: 0 0 9 9\n%%BeginDocument\n%%BoundingBox: 1 1 2 2\n",
       GxRect{0, 0, 9, 9}},
      {at_end + "%%BoundingBox: 9 9 0 0\n", std::nullopt},
      {"%PDF-1.4\n%%BoundingBox: 0 0 9 9\n", std::nullopt},
  };
  for (const auto& [text, box] : cases) EXPECT_EQ(PSUTIL_GetPageBBox(StreamOf(text)), box) << text;
}

// A profile in the header's comments is read as the page's input profile, unless it would take
// more than a page may give: here, a table of 9 points for each of 8 inputs.
TEST(DscSniffing, ReadsAnEmbeddedProfileWithinBounds) {
  const Ref<ColorProfile> gray = ColorMgr::Current().LoadProfile("Gray 5000 2.2");
  std::string small(gray->GetDataSize(), '\0');
  ASSERT_TRUE(gray->SaveToMemory(AsWritableBytes(small)));
  std::string costly(144 + 12, '\0');  // a header, one tag, and the start of its table
  costly.replace(12, 12, "scnr8CLRLab ");
  costly.replace(36, 4, "acsp");
  costly[131] = 1;  // tags
  costly.replace(132, 4, "A2B0");
  costly[139] = static_cast<char>(144);  // where the table lies
  costly.replace(144, 4, "mft2");
  costly.replace(152, 3, "\x08\x03\x09");  // inputs, outputs and points
  const auto program = [](const std::string& profile) {
    std::string text = "%!PS-Adobe-3.0\n%%BeginICCProfile: (p) -1 Hex\n";
    for (size_t at = 0; at < profile.size(); at += 32) {
      text += "% ";
      for (const char byte : profile.substr(at, 32)) text += Format("%02X", byte & 0xFF);
      text += "\n";
    }
    return text + "%%EndICCProfile\n%%EndComments\nshowpage\n";
  };
  const WarningLog log;
  const Ref<ColorProfile> read = PSUTIL_ReadICCProfile(StreamOf(program(small)));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetNComponents(), 1);
  EXPECT_TRUE(log.messages.empty());
  EXPECT_FALSE(PSUTIL_ReadICCProfile(StreamOf(program(costly))));
  ASSERT_EQ(log.messages.size(), 1);
  EXPECT_TRUE(log.messages[0].starts_with("ICC profile refused: its table A2B0 of 129140163 "))
      << log.messages[0];
}

}  // namespace
}  // namespace veltrip
