#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <span>
#include <thread>
#include <tuple>

#include "api/test_host.h"
#include "codec/format/ffs_jpeg.h"
#include "pdf/content/pdf_draw.h"
#include "pdf/document_test_support.h"
#include "runtime/memory.h"
#include "runtime/scope.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"
#include "support/tiny_fonts.h"
#include "veltrip/color.h"

namespace veltrip {
namespace {

using Documents = ApiTest;
using Box = std::array<double, 4>;

const std::string kPdf =
    PdfOf({"1 0 0 rg 0 0 10 10 re f", "0 1 0 rg 0 0 10 10 re f", "0 0 1 rg 0 0 10 10 re f"});

// The second page has a box of its own, and the third holds a figure with another.
const std::string kPostScript = R"(%!PS-Adobe-3.0
%%BoundingBox: 100 200 140 230
%%Pages: 3
%%EndComments
/square { setrgbcolor 10 10 rectfill } def
%%Page: 1 1
save 100 200 1 0 0 square showpage restore
%%Page: 2 2
%%PageBoundingBox: 50 50 90 80
save 50 50 0 1 0 square showpage restore
%%Page: 3 3
%%BeginDocument: figure
%%BoundingBox: 7 7 9 9
%%EndDocument
100 200 0 0 1 square showpage
%%Trailer
)";

Box BoxOf(RipDocument* document, int page, int expected_answer = 1) {
  Box box{};
  EXPECT_EQ(VeltRIP_GetPageBBox(document, page, box.data()), expected_answer);
  return box;
}

// A stream that delivers its text once, and then fails if it is to.
class Pipe final : public FFs {
  GCO_CLASS(Pipe, FFs);

 public:
  Pipe(std::string_view text, bool fails) : FFs(FFS_READ), text_(text), fails_(fails) {}
  int Fill() override {
    if (text_.empty() && fails_) ERR_Raise(Error::IOError);
    return Deliver(AsBytes(std::exchange(text_, {})));
  }

 private:
  std::string_view text_;
  bool fails_;
};

TEST_F(Documents, EverySourceAndPageOrderGivesTheSamePages) {
  const ScratchDirectory directory;
  for (const std::string& text : {kPdf, kPostScript}) {
    const Ref<FFs> stream = StreamOf(text);
    for (RipDocument* document :
         {VeltRIP_OpenFile(directory.Write("in", text).c_str(), nullptr, nullptr),
          VeltRIP_OpenBuffer(text.data(), text.size(), nullptr),
          VeltRIP_OpenFFs(ToHost(stream.get()), nullptr)}) {
      Job job(document, SpecOf(40, 30));
      EXPECT_EQ(VeltRIP_IsPDF(document), text == kPdf);
      for (const int page : {0, 1, 2, 2, 1, 0, 2}) {
        const Picture picture = job.Draw(page);
        EXPECT_EQ(picture.At(0, 0), (std::array{kRed, kGreen, kBlue}[page])) << page;
        EXPECT_EQ(picture.At(9, 9), picture.At(0, 0));
        EXPECT_EQ(picture.At(10, 10), kWhite);
      }
      EXPECT_EQ(job.DrawNext(), VELTRIP_NO_MORE_PAGES);
      VeltRIP_SetNextPage(document, nullptr, INT32_MAX);
      EXPECT_EQ(job.DrawNext(), VELTRIP_NO_MORE_PAGES);
      VeltRIP_SetNextPage(document, nullptr, 0);
      EXPECT_EQ(VeltRIP_SkipNextPage(document, job.target), VELTRIP_OK);
      EXPECT_EQ(job.DrawNext(), VELTRIP_OK);
      EXPECT_EQ(Picture::Of(job.target).At(0, 0), kGreen);
    }
  }
}

TEST_F(Documents, ReportsPageCountsAndBoxes) {
  const ScratchDirectory directory;
  const auto open = [&](const std::string& text) {
    return VeltRIP_OpenFile(directory.Write("in", text).c_str(), nullptr, nullptr);
  };
  const Job pdf(open(kPdf), SpecOf(1, 1));
  EXPECT_EQ(VeltRIP_GetNPages(pdf.document), 3);
  EXPECT_EQ(BoxOf(pdf.document, 2), (Box{0, 0, 40, 30}));
  BoxOf(pdf.document, 3, 0);
  BoxOf(pdf.document, -1, 0);

  const Job indexed(open(kPostScript), SpecOf(1, 1));
  EXPECT_EQ(VeltRIP_GetNPages(indexed.document), 3);
  EXPECT_EQ(BoxOf(indexed.document, 1), (Box{50, 50, 90, 80}));
  EXPECT_EQ(BoxOf(indexed.document, 2), (Box{100, 200, 140, 230}));

  const Job plain(open("%!\nshowpage"), SpecOf(1, 1));
  EXPECT_EQ(VeltRIP_GetNPages(plain.document), 0);
  EXPECT_EQ(BoxOf(plain.document, 0, 0), (Box{0, 0, 612, 792}));
  EXPECT_EQ(VeltRIP_OpenFile(directory.Path("none").c_str(), nullptr, nullptr), nullptr);
}

// Spoolers send a job behind control-D, job-language lines or the exit sequence, and after it.
TEST_F(Documents, ReadTheBoxOfAJobAsSpoolersSendIt) {
  const std::string exit = "\x1B%-12345X";
  const std::string figure = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 5 5 45 35\n%%EndComments\n";
  const std::string paper = "%!PS-Adobe-3.0\n%%DocumentMedia: A4 595 842 0 () ()\n%%EndComments\n";
  const ScratchDirectory directory;
  for (const auto& [before, after] : std::vector<std::pair<std::string, std::string>>{
           {"\x04", "\x04"},
           {"\x04\r\n", ""},
           {exit + "@PJL JOB\r\n@PJL SET RESOLUTION=600\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n",
            exit + "@PJL EOJ\r\n" + exit},
           {"\x04" + exit + "@PJL ENTER LANGUAGE = POSTSCRIPT\n", "\x04" + exit},
           {exit + "@PJL JOB\n@PJL ENTER LANGUAGE=POSTSCRIPT\n\x04", "\x04" + exit},
           {"\x01M", "\x04"},
       }) {
    for (const auto& [job, box, answer] :
         {std::tuple{figure, Box{5, 5, 45, 35}, 1}, std::tuple{paper, Box{0, 0, 595, 842}, 1}}) {
      const std::string text = before + job + "0 0 9 9 rectfill showpage\n" + after;
      for (RipDocument* document :
           {VeltRIP_OpenFile(directory.Write("in", text).c_str(), nullptr, nullptr),
            VeltRIP_OpenBuffer(text.data(), text.size(), nullptr)}) {
        const Job opened(document, SpecOf(1, 1));
        EXPECT_EQ(BoxOf(document, 0, answer), box) << text;
      }
    }
  }
}

// A locked file opens, and so does one that begins as PDF but cannot be read; but no page is drawn,
// and each says why. None is taken for PostScript.
TEST_F(Documents, APdfThatCannotBeReadAnswersWhyForEveryPage) {
  const std::string locked = EncryptedPdfText(0x106, "owner", "user", -4);
  // Its page tree is in an enciphered object stream, so its pages cannot even be counted.
  const std::string sealed =
      locked + "7 0 obj" +
      PdfStreamText(Format("/Type /XRef /Size 1 /W [1 1 1] /Root 1 0 R /Encrypt 6 0 R /ID [(id)] "
                           "/Prev %d",
                           static_cast<int>(locked.rfind("xref\n0"))),
                    "") +
      Format("\nstartxref\n%d\n%%%%EOF", static_cast<int>(locked.size()));
  const std::string plain = PdfOnePageText("/MediaBox [0 0 40 30]");
  const struct {
    std::string text;
    int pages;
    int result;
  } cases[] = {
      {locked, 1, VELTRIP_ERROR_PASSWORD_REQUIRED},
      {sealed, 0, VELTRIP_ERROR_PASSWORD_REQUIRED},
      {Replaced(locked, "/R 4", "/R 6"), 0, VELTRIP_ERROR_VERSION},
      {Replaced(plain, "%PDF-1.6", "%PDF-2.0"), 0, VELTRIP_ERROR_VERSION},
      {"\n%PDF-1.4\nshowpage nothing else", 0, VELTRIP_ERROR_DATA},
  };
  const ScratchDirectory directory;
  for (const auto& [text, pages, result] : cases) {
    const Ref<FFs> stream = StreamOf(text);
    for (RipDocument* document :
         {VeltRIP_OpenFile(directory.Write("in", text).c_str(), nullptr, nullptr),
          VeltRIP_OpenBuffer(text.data(), static_cast<int32_t>(text.size()), nullptr),
          VeltRIP_OpenFFs(ToHost(stream.get()), nullptr)}) {
      Job job(document, SpecOf(40, 30));
      ASSERT_TRUE(document) << text;
      EXPECT_EQ(VeltRIP_IsPDF(document), 1);
      EXPECT_EQ(VeltRIP_GetNPages(document), pages);
      BoxOf(document, 0, pages);
      EXPECT_EQ(job.DrawNext(), result) << text;
      EXPECT_EQ(job.DrawNext(), pages == 0 ? result : VELTRIP_NO_MORE_PAGES);
      VeltRIP_SetNextPage(document, nullptr, 0);
      EXPECT_EQ(VeltRIP_DrawFirstBand(document, job.target), result);
    }
  }
}

// A print job is on the paper that it names, whatever its box comments say of its marks; an EPS
// file and a job that names no paper are on their box; a job without either is on Letter. Each
// reads the same comments with a page index as without one.
TEST_F(Documents, GiveThePaperThatAJobNames) {
  const std::string header = "%!PS-Adobe-3.0\n%%Creator: test\n";
  const std::string figure = "%!PS-Adobe-3.0 EPSF-3.0\n";
  const std::string page = "%%EndComments\n%%Page: 1 1\n";
  const std::string body = "0 0 9 9 rectfill showpage\n%%Trailer\n";
  const std::string a4 = "%%DocumentMedia: A4 595 842 0 () ()\n";
  const std::string tight = "%%BoundingBox: 100 700 194 712\n";
  const std::string plain = "%%DocumentMedia: Plain 612 792 75 white ()\n";
  const ScratchDirectory directory;
  for (const auto& [text, box, answer] : std::vector<std::tuple<std::string, Box, int>>{
           {header + "%%DocumentMedia: A4 595.28 841.89 80 () ()\n" + page + body,
            {0, 0, 595, 842},
            1},
           {header + "%%DocumentMedia: (atend)\n" + page + body +
                "%%DocumentMedia: Poster 1000 2000 0 () ()\n",
            {0, 0, 1000, 2000},
            1},
           {header +
                "%%DocumentMedia: Plain 612 792 75 white ()\n%%+ (Wide one) 842 595 75 () ()\n" +
                page + "%%PageMedia: (Wide one)\n" + body,
            {0, 0, 842, 595},
            1},
           {header + "%%DocumentMedia: Plain 612 792 75 white ()\n" + page + "%%PageMedia: a5\n" +
                body,
            {0, 0, 421, 595},
            1},
           {header + "%%DocumentPaperSizes: a4\n" + page + body, {0, 0, 595, 842}, 1},
           {header + "%%DocumentPaperSizes: (atend)\n" + page + body +
                "%%DocumentPaperSizes: Legal\n",
            {0, 0, 612, 1008},
            1},
           {header + "%%DocumentMedia: Broken x 842 0 () ()\n%%DocumentPaperSizes: nothing\n" +
                page + body,
            {0, 0, 612, 792},
            0},
           {header + page + "%%PaperSize: a4\n" + body, {0, 0, 595, 842}, 1},
           {header + page + "0 0 9 9 rectfill\n%%PaperSize: a4\n" + body, {0, 0, 612, 792}, 0},
           // Where the header names a medium, the first page's own comments may choose another;
           // only a line that begins with the comment is one.
           {header + plain + page + "0 0 9 9 rectfill\r%%PageMedia: a5\r" + body,
            {0, 0, 421, 595},
            1},
           {header + plain + page + "0 0 moveto\n(%%PageMedia: a5) pop %%PageMedia: a5\n" + body,
            {0, 0, 612, 792},
            1},
           {header + plain + page +
                "0 0 moveto\r\n%%BeginDocument: a\r\n%%PageMedia: a5\r\n%%EndDocument\r\n" + body,
            {0, 0, 612, 792},
            1},
           // The box says where the marks are, before or after the paper.
           {header + tight + a4 + page + body, {0, 0, 595, 842}, 1},
           {header + a4 + "%%BoundingBox: -180 0 612 612\n" + page + body, {0, 0, 595, 842}, 1},
           {header + "%%BoundingBox: (atend)\n" + a4 + page + body + tight, {0, 0, 595, 842}, 1},
           // A figure is cut to its box, and without one it names no paper.
           {figure + tight + a4 + page + body, {100, 700, 194, 712}, 1},
           {figure + a4 + page + body, {0, 0, 612, 792}, 0},
           // Of two boxes in the header, the first is the job's; a tool that rewrote it may have
           // put its own before or after the one it had.
           {header + tight + "%%BoundingBox: 0 0 612 792\n" + page + body, {100, 700, 194, 712}, 1},
           {header + "%%BoundingBox: 0 0 612 792\n" + tight + page + body, {0, 0, 612, 792}, 1},
           {header + "%%BoundingBox: (atend)\n" + page + body + tight, {100, 700, 194, 712}, 1},
       }) {
    for (const bool indexed : {false, true}) {
      const std::string job = Replaced(text, page, indexed ? "%%Pages: 1\n" + page : page);
      const Job opened(VeltRIP_OpenFile(directory.Write("in", job).c_str(), nullptr, nullptr),
                       SpecOf(1, 1));
      ASSERT_EQ(VeltRIP_GetNPages(opened.document), indexed ? 1 : 0) << job;
      EXPECT_EQ(BoxOf(opened.document, 0, answer), box) << job;
    }
  }
}

// A print job's marks land on its paper where the job puts them, not at the corner of its box, and
// the page device starts with the sheet that the host gives the page: a converter's page set-up
// that asks for that sheet changes nothing, so the transformation that a spooler put before it
// (pages two to a sheet, fitted or mirrored) holds.
TEST_F(Documents, PrintAJobOnItsPaperWithItsMarksWhereItPutsThem) {
  const std::string header =
      "%!PS-Adobe-3.0\n%%DocumentMedia: Card 40 30 0 () ()\n%%BoundingBox: 20 10 26 15\n"
      "%%Pages: 1\n%%EndComments\n%%Page: 1 1\n1 0 0 setrgbcolor\n";
  const std::string setup =
      "currentpagedevice /PageSize get aload pop 30 sub abs 1 gt exch 40 sub abs 1 gt or\n"
      "{ << /PageSize [40 30] >> setpagedevice } if\n";
  const std::string marks = "20 10 6 5 rectfill showpage\n%%Trailer\n";
  const std::string placed = header + "10 5 translate\n" + setup + "-10 -5 translate\n" + marks;
  const Picture expected = Job(header + marks).Draw();
  EXPECT_EQ(expected.At(20, 10), kRed);
  EXPECT_EQ(expected.At(25, 14), kRed);
  EXPECT_EQ(expected.At(0, 0), kWhite);
  EXPECT_EQ(expected.At(26, 15), kWhite);
  EXPECT_EQ(Job(placed).Draw(), expected);

  TargetSpec banded = SpecOf(40, 30);
  banded.Info.Height = 7;
  EXPECT_EQ(Job(placed, banded).DrawBands(), expected);
  // At another resolution, and turned, the sheet is the same.
  TargetSpec fine = SpecOf(80, 60);
  fine.XResolution = fine.YResolution = 144;
  TargetSpec turned = SpecOf(30, 40);
  turned.Rotation = 90;
  for (const TargetSpec& spec : {fine, turned}) {
    EXPECT_EQ(Job(placed, spec).Draw(), Job(header + marks, spec).Draw()) << spec.Rotation;
  }
}

// A picture or a letter given as a document fails at the first name that it runs, or before; a
// program without a header does not. An empty file is no document.
TEST_F(Documents, AFileThatIsNeitherPdfNorPostScriptSaysSo) {
  static std::vector<std::string> logged;
  const ERR_LogHandler previous =
      ERR_SetLogHandler([](uint32_t, const char* text) { logged.emplace_back(text); });
  const uint32_t level = ERR_SetLogLevel(ERR_LOG_GENERAL);
  const ScopeExit restore([&] {
    ERR_SetLogHandler(previous);
    ERR_SetLogLevel(level);
  });
  const struct {
    std::string text;
    bool is_document;
  } cases[] = {
      {"Dear John,\nthank you for your letter.\n", false},
      {"1) Introduction\n", false},
      {"1. Introduction\n", false},
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x14", 20), false},
      {std::string("\xff\xd8\xff\xe0\0\x10JFIF\0\x01", 13), false},
      {std::string("GIF89a\x14\0\x14\0\xf7\0\0", 13), false},
      {"%%Title: no header\n/square { 0 0 9 9 rectfill } def square showpage\n", true},
      {"\n(text) pop 0 0 9 9 rectfill showpage", true},
  };
  const ScratchDirectory directory;
  for (const auto& [text, is_document] : cases) {
    const Ref<FFs> stream = StreamOf(text);
    for (RipDocument* document :
         {VeltRIP_OpenFile(directory.Write("in", text).c_str(), nullptr, nullptr),
          VeltRIP_OpenBuffer(text.data(), static_cast<int32_t>(text.size()), nullptr),
          VeltRIP_OpenFFs(ToHost(stream.get()), nullptr)}) {
      logged.clear();
      Job job(document, SpecOf(9, 9));
      EXPECT_EQ(job.DrawNext(), is_document ? VELTRIP_OK : VELTRIP_ERROR_DATA) << text;
      EXPECT_EQ(logged, (is_document ? std::vector<std::string>{}
                                     : std::vector<std::string>{"Not a document: the file is "
                                                                "neither PDF nor PostScript\n"}));
    }
  }
  EXPECT_EQ(VeltRIP_OpenFile(directory.Write("empty", "").c_str(), nullptr, nullptr), nullptr);
}

TEST_F(Documents, RunsWrappedPostScriptFromEverySource) {
  const std::string figure = "%!PS\n%%BoundingBox: 5 5 45 35\n1 0 0 setrgbcolor 5 5 9 9 rectfill\n";
  std::string dos = std::string("\xC5\xD0\xD3\xC6\x1E\0\0\0", 8) + static_cast<char>(figure.size());
  dos.resize(30);
  const std::string exit = "\x1B%-12345X";
  const ScratchDirectory directory;
  for (const std::string& text :
       {figure, dos + figure + "preview", "\xEF\xBB\xBF\n" + figure,
        exit + "@PJL JOB\r\n" + figure + exit + "@PJL EOJ\r\n", "\x01M" + figure + "\x04"}) {
    const Ref<FFs> stream = StreamOf(text);
    for (RipDocument* document :
         {VeltRIP_OpenFile(directory.Write("in", text).c_str(), nullptr, nullptr),
          VeltRIP_OpenBuffer(text.data(), text.size(), nullptr),
          VeltRIP_OpenFFs(ToHost(stream.get()), nullptr)}) {
      Job job(document, SpecOf(40, 30));
      EXPECT_EQ(job.Draw().At(0, 0), kRed) << text;
      EXPECT_EQ(job.Draw().At(9, 9), kWhite) << text;
    }
  }
}

// A figure or a page that paints nothing, perhaps beside a preview, is a page all the same.
TEST_F(Documents, APageThatPaintsNothingIsBlank) {
  const std::string figure =
      "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 30\n%%EndComments\n/unused 1 def\n";
  const std::string preview = "%%BeginPreview: 8 1 1 1\n% FF\n%%EndPreview\n";
  std::string dos = std::string("\xC5\xD0\xD3\xC6\x1E\0\0\0", 8) + char(figure.size());
  dos.resize(30);
  const std::string two_pages =
      "%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n%%Page: 1 1\n0 0 9 9 rectfill showpage\n"
      "%%Page: 2 2\n%%Trailer\n";
  TargetSpec band = SpecOf(40, 30);
  band.Info.Height = 16;
  for (const auto& [text, page] :
       std::vector<std::pair<std::string, int>>{{figure, 0},
                                                {figure + preview, 0},
                                                {dos + figure + "II*\0 a preview", 0},
                                                {two_pages, 1}}) {
    Job job(text);
    EXPECT_EQ(job.Draw(page).At(0, 0), kWhite) << text;
    EXPECT_EQ(job.DrawNext(), VELTRIP_NO_MORE_PAGES);
    Job bands(text, band);
    EXPECT_EQ(bands.DrawBands(page).At(0, 0), kWhite);
  }
}

TEST_F(Documents, ExtraSourceRunsBeforeTheFile) {
  const ScratchDirectory directory;
  const std::string path = directory.Write("in", "tint 0 0 9 9 rectfill showpage");
  Job job(VeltRIP_OpenFile(path.c_str(), "/tint { 0 1 0 setrgbcolor } def", nullptr), SpecOf(9, 9));
  EXPECT_EQ(job.Draw().At(4, 4), kGreen);
}

TEST_F(Documents, AStreamThatCannotSeekIsReadOnce) {
  const Ref<FFs> pipe = Make<Pipe>("showpage 0 0 9 9 rectfill showpage ", true);
  Job job(VeltRIP_OpenFFs(ToHost(pipe.get()), nullptr), SpecOf(9, 9));
  EXPECT_EQ(job.Draw(1).At(4, 4), kBlack);
  EXPECT_EQ(job.DrawNext(), VELTRIP_ERROR_IO);
  VeltRIP_SetNextPage(job.document, nullptr, 0);
  EXPECT_EQ(job.DrawNext(), VELTRIP_ERROR_IO);
}

TEST_F(Documents, StaysUsableAfterAnError) {
  for (const char* broken : {
           "nonsense",
           "true true 0 0 9 9 beginxpcgroup 0 0 0 9 9 beginsoftmask 1 0 div",
           "1 1 3 [1 0 0 1 0 0] (x) image",
           "<< /ShadingType 2 >> shfill",
           "<< /FontType 3 /FontMatrix [1 0 0 1 0 0] /FontBBox [0 0 1 1] /Encoding StandardEncoding"
           " /BuildChar { oops } >> /F exch definefont setfont 0 0 moveto (a) show",
           "<< /FontType 42 /FontMatrix [1 0 0 1 0 0] /Encoding StandardEncoding /sfnts [(junk)]"
           " /CharStrings << /a 1 >> >> /F exch definefont 9 scalefont setfont 0 0 moveto (a) show",
       }) {
    Job job(std::string("1 0 0 setrgbcolor 0 0 9 9 rectfill showpage ") + broken + " showpage");
    const Picture first = job.Draw();
    const int result = job.DrawNext();
    EXPECT_GT(result, 0) << broken;
    EXPECT_EQ(job.DrawNext(), result);
    EXPECT_EQ(job.Draw(), first);
  }
}

TEST_F(Documents, TheProgressCallbackCanAbortAPage) {
  for (const std::string& text : {kPdf, kPostScript}) {
    bool abort = true;
    TargetSpec spec = SpecOf(40, 30);
    spec.ProgressInterval = 1;
    spec.ProgressData = &abort;
    spec.ProgressCallback = [](int32_t, void* data, RipDocument* document) -> int32_t {
      EXPECT_NE(document, nullptr);
      return *static_cast<bool*>(data);
    };
    Job job(text, spec);
    EXPECT_EQ(job.DrawNext(), VELTRIP_ERROR_ABORTED);
    abort = false;
    EXPECT_EQ(job.Draw(0).At(0, 0), kRed);

    // A band drawn from what the first one kept.
    spec.Info.Height = 7;
    Job bands(text, spec);
    EXPECT_EQ(VeltRIP_DrawFirstBand(bands.document, bands.target), VELTRIP_OK);
    abort = true;
    EXPECT_EQ(VeltRIP_DrawNextBand(bands.document, bands.target), VELTRIP_ERROR_ABORTED);
  }
}

// Forms, from object 3 on, that each draw the next `fanout` times, `depth` deep, the last drawing
// `leaf`: a few bytes that ask for fanout to the power of depth leaves.
std::vector<std::string> NestedForms(int fanout, int depth, const std::string& leaf) {
  std::vector<std::string> forms;
  for (int level = 0; level < depth; ++level) {
    std::string content = leaf, resources;
    if (level + 1 < depth) {
      content.clear();
      for (int i = 0; i < fanout; ++i) content += "/X Do ";
      resources = "/Resources << /XObject << /X " + std::to_string(level + 4) + " 0 R >> >>";
    }
    forms.push_back("<< /Subtype /Form /BBox [0 0 40 30] " + resources + " /Length " +
                    std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  return forms;
}

// Shadings, as object 3 and what follows it, whose painting alone is a great deal of work: a patch
// mesh and a triangle mesh that cover the page thousands of times, and a function of many
// operators evaluated in each cell of the page, in the shading's function or in the tint transform
// of its colour space. What each paints last, if it gets so far, is
// middle gray at the top of the page.
std::vector<std::vector<std::string>> CostlyShadings() {
  const auto repeated = [](std::string_view element, int count) {
    std::string data;
    for (int i = 0; i < count; ++i) data += element;
    return data;
  };
  const std::string mesh_keys =
      "/ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
      "/Decode [0 40 0 30 0 1]";
  // Over the page, its lower curve bowed inward, and black to white across it; then in gray.
  const std::string patch_points =
      BytesFromHex("000000005500AA00FF55FFAAFFFFFFFFAAFF55FF00AA405540");
  const std::string patch = patch_points + BytesFromHex("00FF00FF");
  const std::string gray_patch = patch_points + BytesFromHex("80808080");
  // Over the lower left half of the page; then over the whole page in gray.
  const std::string triangle = BytesFromHex("0000000000FF00FF0000FF80");
  const std::string gray_triangles =
      BytesFromHex("0000008000FF00800000FF8000FF008000FFFF800000FF80");
  // Tall and thin, each across the page's rows: they cost by their rows, not their area.
  std::string thin_triangles;
  for (int i = 0; i < 12000; ++i) {
    const int x = i * 37 % 250;
    thin_triangles += Format(
        "00%02X0000"
        "00%02X00FF"
        "00%02XFF00",
        x, x + 1, x);
  }
  std::string program = "{ ";
  for (int i = 0; i < 8000; ++i) program += "dup mul 0.5 add ";
  program += "pop 0.5 }";
  return {
      {PdfStreamText("/ShadingType 6 " + mesh_keys, repeated(patch, 4000) + gray_patch)},
      {PdfStreamText("/ShadingType 4 " + mesh_keys, repeated(triangle, 40000) + gray_triangles)},
      {"<< /ShadingType 1 /ColorSpace /DeviceGray /Matrix [40 0 0 30 0 0] /Function 4 0 R >>",
       PdfStreamText("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", program)},
      {"<< /ShadingType 1 /ColorSpace [/DeviceN [/A] /DeviceGray 4 0 R] /Matrix [40 0 0 30 0 0] "
       "/Function << /FunctionType 2 /Domain [0 1] /N 1 >> >>",
       PdfStreamText("/FunctionType 4 /Domain [0 1] /Range [0 1]", program)},
      {PdfStreamText("/ShadingType 4 " + mesh_keys,
                     BytesFromHex(thin_triangles) + gray_triangles)}};
}

// Run-length data of `rows` rows, each of bytes 0xFF and then 0x00, `opaque` and `clear` of them.
std::string StripedRows(int rows, int opaque, int clear) {
  constexpr int kLongestRun = 128;
  std::string row;
  for (const auto& [byte, count] : {std::pair{'\xff', opaque}, {'\0', clear}}) {
    for (int left = count; left > 0; left -= kLongestRun) {
      row += static_cast<char>(257 - std::min(left, kLongestRun));
      row += byte;
    }
  }
  std::string data;
  for (int i = 0; i < rows; ++i) data += row;
  return data + "\x80";
}

// Red images of one sample, each with a soft mask of bits `width` by `height`, whose left half
// shows: the objects from number 3 on, an image and its mask in turn. `image_names` lists their
// names for the resources.
std::vector<std::string> MaskedImages(int count, int width, int height, std::string& image_names) {
  const std::string mask = StripedRows(height, width / 16, width / 16);
  std::vector<std::string> objects;
  for (int i = 0; i < count; ++i) {
    const int number = 3 + 2 * i;
    image_names += Format("/I%d %d 0 R ", i, number);
    objects.push_back(Format("<< /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
                             "/BitsPerComponent 8 /SMask %d 0 R /Length 3 >>\nstream\n",
                             number + 1) +
                      std::string("\xff\0\0", 3) + "\nendstream");
    objects.push_back(Format("<< /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                             "/BitsPerComponent 1 /Filter /RunLengthDecode /Length %d >>\nstream\n",
                             width, height, static_cast<int>(mask.size())) +
                      mask + "\nendstream");
  }
  return objects;
}

// Work that draws nothing, or draws thousands of glyphs or shading pieces in one operator, must
// still reach the callback, so that the host can stop it, even where no limit would.
TEST_F(Documents, TheProgressCallbackHearsOfWorkThatDrawsNothing) {
  constexpr int kCallsBeforeStopping = 1000;
  ini_SetInt("PdfPageWorkLimit", 0);
  const ScopeExit restore([] { ini_SetInt("PdfPageWorkLimit", PdfDraw::kDefaultPageWorkLimit); });
  std::vector<std::string> texts = {
      PdfOf({"/X Do"}, "/XObject << /X 3 0 R >>", NestedForms(8, 8, "q Q")),
      PdfOf({"BT /F 1 Tf (" + std::string(2000, 'a') + ") Tj ET"},
            "/Font << /F << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"),
      std::string("{ } loop"), std::string("/again { again } def { 1 pop } loop")};
  // The meshes, whose pieces the driver may paint itself, in PDF and in PostScript.
  const std::vector<std::vector<std::string>> shadings = CostlyShadings();
  for (const std::vector<std::string>& mesh : std::span(shadings).first(2))
    texts.push_back(PdfOf({"/Sh sh"}, "/Shading << /Sh 3 0 R >>", mesh));
  // An image whose every pixel runs a long tint transform.
  std::string pixels;
  for (int i = 0; i < 40 * 40; ++i)
    pixels += {static_cast<char>(i % 256), static_cast<char>(i / 256)};
  texts.push_back(PdfOf({"q 40 0 0 30 0 0 cm /I Do Q"}, "/XObject << /I 3 0 R >>",
                        {PdfStreamText("/Subtype /Image /Width 40 /Height 40 /BitsPerComponent 8 "
                                       "/ColorSpace [/DeviceN [/A /B] /DeviceGray 4 0 R]",
                                       pixels),
                         shadings[2][1]}));
  std::string triangles;
  for (int i = 0; i < 5000; ++i) triangles += "0000000000FF00FF0000FF80";
  texts.push_back(
      "<< /ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
      "/BitsPerFlag 8 /Decode [0 40 0 30 0 1] /DataSource <" +
      triangles + "> >> shfill");
  for (const std::string& text : texts) {
    int calls = 0;
    TargetSpec spec = SpecOf(40, 30);
    spec.ProgressInterval = 1;
    spec.ProgressData = &calls;
    spec.ProgressCallback = [](int32_t, void* data, RipDocument*) -> int32_t {
      return ++*static_cast<int*>(data) >= kCallsBeforeStopping;
    };
    Job job(text, spec);
    EXPECT_EQ(job.DrawNext(), VELTRIP_ERROR_ABORTED) << text;
    EXPECT_EQ(calls, kCallsBeforeStopping);
  }
}

// An image drawn again at the same size on a page is drawn as at first, from its mask decoded and
// reduced once; as many distinct masks are decoded each, and end the page at its limit.
TEST_F(Documents, AMaskDrawnAgainIsDecodedOnce) {
  constexpr int kCopies = 3;
  constexpr int kDraws = 40;
  ini_SetInt("PdfPageWorkLimit", 2000000);
  const ScopeExit restore([] { ini_SetInt("PdfPageWorkLimit", PdfDraw::kDefaultPageWorkLimit); });
  for (const auto& [masks, ends] : {std::pair{1, false}, {10, true}}) {
    std::string names;
    const std::vector<std::string> images = MaskedImages(masks, 4000, 1000, names);
    std::string drawn;
    for (int i = 0; i < kDraws; ++i) {
      drawn += Format("q 12 0 0 10 %d 10 cm /I%d Do Q ", i % kCopies * 14, i % masks);
    }
    drawn += "0 0 1 rg 39 29 1 1 re f";
    const WarningLog log;
    Job job(PdfOf({drawn}, "/XObject << " + names + ">>", images));
    const Picture page = job.Draw();
    EXPECT_EQ(page.At(39, 29), ends ? kWhite : kBlue) << masks;
    EXPECT_EQ(log.messages.empty(), !ends) << masks;
    if (ends) continue;
    for (int copy = 0; copy < kCopies; ++copy) {
      for (int x = 0; x < 12; ++x) EXPECT_EQ(page.At(copy * 14 + x, 15), page.At(x, 15)) << x;
    }
    EXPECT_EQ(page.At(2, 15), kRed);
    EXPECT_EQ(page.At(10, 15), kWhite);
  }
}

// One image whose data takes long to decode reaches the callback as it decodes.
TEST_F(Documents, TheProgressCallbackHearsOfALongDecode) {
  constexpr int kSide = 2048;
  constexpr int kCallsBeforeStopping = 50;
  std::string runs;  // of 128 white samples each, in hexadecimal
  for (int i = 0; i < kSide * kSide / 128; ++i) runs += "81FF";
  const std::string image = "<< /Subtype /Image /Width " + std::to_string(kSide) + " /Height " +
                            std::to_string(kSide) +
                            " /ColorSpace /DeviceGray /BitsPerComponent 8"
                            " /Filter [/ASCIIHexDecode /RunLengthDecode] /Length " +
                            std::to_string(runs.size()) + " >>\nstream\n" + runs + "\nendstream";
  int calls = 0;
  TargetSpec spec = SpecOf(40, 30);
  spec.ProgressInterval = 1;
  spec.ProgressData = &calls;
  spec.ProgressCallback = [](int32_t, void* data, RipDocument*) -> int32_t {
    return ++*static_cast<int*>(data) >= kCallsBeforeStopping;
  };
  Job job(PdfOf({"40 0 0 30 0 0 cm /X Do"}, "/XObject << /X 3 0 R >>", {image}), spec);
  EXPECT_EQ(job.DrawNext(), VELTRIP_ERROR_ABORTED);
  EXPECT_EQ(calls, kCallsBeforeStopping);
}

// A shape that takes long to draw is heard of strip by strip as its rows are drawn: a triangle over
// a page of 400 by 300 pixels is many strips.
TEST_F(Documents, TheProgressCallbackHearsOfAShapeWhileItIsDrawn) {
  const auto calls = [](const std::string& content) {
    int count = 0;
    TargetSpec spec = SpecOf(400, 300);
    spec.XResolution = spec.YResolution = 720;
    spec.ProgressInterval = 1;
    spec.ProgressData = &count;
    spec.ProgressCallback = [](int32_t, void* data, RipDocument*) -> int32_t {
      ++*static_cast<int*>(data);
      return 0;
    };
    Job job(PdfOf({content}), spec);
    EXPECT_EQ(job.DrawNext(), VELTRIP_OK) << content;
    return count;
  };
  constexpr int kStrips = 10;
  EXPECT_GT(calls("0 0 m 40 0 l 20 30 l f"), calls("0 0 m 40 0 l 20 30 l n") + kStrips);
}

// An image of few samples over many pixels is heard of row by row as it is painted, and so is one
// whose data ends long before its rows do.
TEST_F(Documents, TheProgressCallbackHearsOfAnImageWhileItIsPainted) {
  const auto calls = [](const std::string& content, const std::vector<std::string>& images) {
    int count = 0;
    TargetSpec spec = SpecOf(400, 300);
    spec.XResolution = spec.YResolution = 720;
    spec.ProgressInterval = 1;
    spec.ProgressData = &count;
    spec.ProgressCallback = [](int32_t, void* data, RipDocument*) -> int32_t {
      ++*static_cast<int*>(data);
      return 0;
    };
    Job job(PdfOf({content}, "/XObject << /I 3 0 R >>", images), spec);
    EXPECT_EQ(job.DrawNext(), VELTRIP_OK) << content;
    return count;
  };
  const std::vector<std::string> images[] = {
      {PdfStreamText(
          "/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
          "\x10\x80\x80\x10")},
      {PdfStreamText("/Subtype /Image /Width 1048576 /Height 1048576 /BitsPerComponent 1 "
                     "/ColorSpace /DeviceGray",
                     std::string(1000, '\x55'))},
  };
  constexpr int kRows = 100;
  for (const std::vector<std::string>& image : images) {
    EXPECT_GT(calls("q 40 0 0 30 0 0 cm /I Do Q", image), calls("", image) + kRows);
  }
}

// The rows of one shape count by the edges that cross them, so a host that asks to hear only now
// and then still hears of a wide stroke of many curves while it is drawn.
TEST_F(Documents, TheProgressCallbackHearsOfAShapeByItsEdges) {
  const auto calls = [](const std::string& paint) {
    int count = 0;
    TargetSpec spec = SpecOf(1000, 750);
    spec.XResolution = spec.YResolution = 1800;
    spec.ProgressInterval = 1000;
    spec.ProgressData = &count;
    spec.ProgressCallback = [](int32_t interval, void* data, RipDocument*) -> int32_t {
      if (interval == 1000) ++*static_cast<int*>(data);
      return 0;
    };
    std::string content = "12 w 1 j 0 0 m";
    for (int i = 0; i < 40; ++i) content += " 40 0 0 30 40 30 c 0 30 40 0 0 0 c";
    Job job(PdfOf({content + paint}), spec);
    EXPECT_EQ(job.DrawNext(), VELTRIP_OK) << paint;
    return count;
  };
  EXPECT_GT(calls(" S"), calls(" n") + 5);
}

TEST_F(Documents, ARunawayPageEndsAtItsWorkLimitAndKeepsWhatItDrew) {
  const std::string runaway =
      PdfOf({"1 0 0 rg 0 0 10 10 re f /X Do 0 0 1 rg 20 0 10 10 re f"}, "/XObject << /X 3 0 R >>",
            NestedForms(10, 12, "0 0 0 rg 30 20 1 1 re f"));
  ini_SetInt("PdfPageWorkLimit", 1000000);
  const ScopeExit restore([] { ini_SetInt("PdfPageWorkLimit", PdfDraw::kDefaultPageWorkLimit); });
  const WarningLog log;
  Job job(runaway);
  const Picture page = job.Draw();
  EXPECT_EQ(page.At(5, 5), kRed);
  EXPECT_EQ(page.At(30, 20), kBlack);
  EXPECT_EQ(page.At(25, 5), kWhite);
  EXPECT_THAT(log.messages, testing::Contains(testing::HasSubstr("PdfPageWorkLimit")));
}

TEST_F(Documents, AShadingThatTakesTooMuchWorkEndsThePageAndKeepsWhatWasDrawn) {
  ini_SetInt("PdfPageWorkLimit", 1000000);
  const ScopeExit restore([] { ini_SetInt("PdfPageWorkLimit", PdfDraw::kDefaultPageWorkLimit); });
  for (const std::vector<std::string>& shading : CostlyShadings()) {
    const WarningLog log;
    Job job(PdfOf({"1 0 0 rg 0 0 10 10 re f q 20 0 20 30 re W n /Sh sh Q 0 0 1 rg 0 20 10 10 re f"},
                  "/Shading << /Sh 3 0 R >>", shading));
    const Picture page = job.Draw();
    EXPECT_EQ(page.At(5, 5), kRed) << shading[0].substr(0, 20);
    EXPECT_NE(page.At(21, 8), kWhite);
    EXPECT_NE(page.At(25, 28), (Pixel{128, 128, 128})) << "the shading is not cut short";
    EXPECT_EQ(page.At(5, 25), kWhite);
    EXPECT_THAT(log.messages, testing::Contains(testing::HasSubstr("PdfPageWorkLimit")));
  }
}

// A mesh that the renderer shades itself is painted in each band from the triangles that meet the
// band, as the whole page paints it; where the page's work runs out within the mesh, every band
// stops at the same triangle as the page.
TEST_F(Documents, BandsShadeAMeshAsThePageDoesToWhereItsWorkRanOut) {
  std::string triangles;  // small ones all over the page, each across a band's edge or two
  for (int i = 0; i < 300; ++i) {
    const int x = i * 37 % 240;
    const int y = i * 53 % 230;
    for (const auto& [dx, dy] : {std::pair{0, 0}, {15, 4}, {6, 25}}) {
      triangles += Format("00%02X%02X%02X%02XFF", x + dx, y + dy, i % 256, dx * 9);
    }
  }
  std::string lattice;  // of 12 by 10 vertices
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 12; ++column)
      lattice += Format("%02X%02X%02X%02X00", column * 23, row * 28, column * 20, row * 25);
  }
  const std::string kinds[] = {
      PdfStreamText("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 "
                    "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 40 0 30 0 1 0 1 0 1] "
                    "/Filter /ASCIIHexDecode",
                    triangles + ">"),
      PdfStreamText("/ShadingType 5 /VerticesPerRow 12 /ColorSpace /DeviceRGB "
                    "/BitsPerCoordinate 8 /BitsPerComponent 8 /Decode [0 40 0 30 0 1 0 1 0 1] "
                    "/Filter /ASCIIHexDecode",
                    lattice + ">"),
  };
  const ScopeExit restore([] { ini_SetInt("PdfPageWorkLimit", PdfDraw::kDefaultPageWorkLimit); });
  for (const std::string& kind : kinds) {
    const std::string text = PdfOf({"/Sh sh"}, "/Shading << /Sh 3 0 R >>", {kind});
    TargetSpec band = SpecOf(40, 30);
    band.Info.Height = 7;
    ini_SetInt("PdfPageWorkLimit", PdfDraw::kDefaultPageWorkLimit);
    const Picture whole = Job(text).Draw();
    EXPECT_EQ(Job(text, band).DrawBands(), whole) << kind.substr(0, 16);
    ini_SetInt("PdfPageWorkLimit", 5000);
    const WarningLog log;
    const Picture cut = Job(text).Draw();
    EXPECT_NE(cut, whole) << "the limit ends the mesh";
    EXPECT_EQ(Job(text, band).DrawBands(), cut) << kind.substr(0, 16);
    EXPECT_THAT(log.messages, testing::Contains(testing::HasSubstr("PdfPageWorkLimit")));
  }
}

// An image of distinct pixels whose colours come through costly functions or an exact conversion,
// or whose samples are many, ends at the page's limit part way down, keeping its upper rows; the
// page ends after it.
TEST_F(Documents, AnImageThatTakesTooMuchWorkEndsThePageAndKeepsItsUpperRows) {
  const auto image = [](int width, int height, std::string_view entries, auto pixel) {
    std::string samples;
    for (int i = 0; i < width * height; ++i) samples += pixel(i);
    return PdfStreamText(
        Format("/Subtype /Image /Width %d /Height %d /BitsPerComponent 8 ", width, height) +
            std::string(entries),
        samples);
  };
  // Each function gives the first tint as gray; the others make each pixel unlike the rest.
  std::string program = "{ pop pop ";
  for (int i = 0; i < 25; ++i) program += "dup pop ";
  const std::string calculator =
      PdfStreamText("/FunctionType 4 /Domain [0 1 0 1 0 1] /Range [0 1]", program + "}");
  const std::string sampled = PdfStreamText(
      "/FunctionType 0 /Domain [0 1 0 1 0 1 0 1] /Range [0 1] /Size [2 2 2 2] /BitsPerSample 8",
      std::string(16, '\x40'));
  const auto three = [](int i) {
    return std::string{'\x40', static_cast<char>(i % 256), static_cast<char>(i / 256)};
  };
  const auto four = [](int i) {
    return std::string{static_cast<char>(i % 251), static_cast<char>(i / 251), '\x10', '\x20'};
  };
  const auto lab = [](int i) {
    return std::string{'\x80', static_cast<char>(i % 256), static_cast<char>(i / 256)};
  };
  std::string runs;  // of 128 samples each
  for (int i = 0; i < 1024 * 1000 / 128; ++i) runs += "\x81\x40";
  const std::vector<std::vector<std::string>> images = {
      {image(40, 40, "/ColorSpace [/DeviceN [/A /B /C] /DeviceGray 4 0 R]", three), calculator},
      {image(100, 100, "/ColorSpace [/DeviceN [/A /B /C /D] /DeviceGray 4 0 R]", four), sampled},
      {image(100, 100, "/ColorSpace [/Lab << /WhitePoint [0.95 1 1.09] >>]", lab)},
      {PdfStreamText("/Subtype /Image /Width 1024 /Height 1000 /BitsPerComponent 8 "
                     "/ColorSpace /DeviceGray /Filter /RunLengthDecode",
                     runs)},
  };
  ini_SetInt("PdfPageWorkLimit", 20000);
  const ScopeExit restore([] { ini_SetInt("PdfPageWorkLimit", PdfDraw::kDefaultPageWorkLimit); });
  for (const std::vector<std::string>& objects : images) {
    const WarningLog log;
    Job job(PdfOf({"1 0 0 rg 0 0 40 30 re f q 40 0 0 30 0 0 cm /I Do Q 0 0 1 rg 0 0 10 10 re f"},
                  "/XObject << /I 3 0 R >>", objects));
    const Picture page = job.Draw();
    const std::string kind = objects[0].substr(0, 80);
    EXPECT_NE(page.At(20, 29), kWhite) << kind;
    EXPECT_NE(page.At(20, 29), kRed) << kind;
    EXPECT_EQ(page.At(20, 0), kWhite) << kind;
    EXPECT_EQ(page.At(5, 5), kWhite) << kind;
    EXPECT_THAT(log.messages, testing::Contains(testing::HasSubstr("PdfPageWorkLimit"))) << kind;
  }
}

// An operator that fails costs far more than one that works, in raising and reporting its fault,
// whatever the fault, and so does an image, however small, in reading its dictionary and setting
// up its pipeline: as many of them end a page that as many other operators do not.
TEST_F(Documents, FailingOperatorsCostWhatTheirFaultsTake) {
  constexpr int kOperators = 100;
  const std::string kEnded = "page ended: it takes more work than PdfPageWorkLimit allows";
  ini_SetInt("PdfPageWorkLimit", 20000);
  const ScopeExit restore([] { ini_SetInt("PdfPageWorkLimit", PdfDraw::kDefaultPageWorkLimit); });
  for (const char* repeated : {"/CS0 cs", "/Missing cs", "/Missing sh", "/Missing scn", "1 1 l",
                               "1.0 J", "BI /W 0 ID x EI", "BI /W 1 /H 1 /IM true ID x EI"}) {
    std::string content = "q";
    for (int i = 0; i < kOperators; ++i) content += std::string(" ") + repeated;
    content += " Q 1 0 0 rg 0 0 40 30 re f";
    const WarningLog log;
    Job job(PdfOf({content}, "/ColorSpace << /CS0 /DeviceGray >>"));
    const bool ends = repeated != std::string_view("/CS0 cs");
    EXPECT_EQ(job.Draw().At(20, 15), ends ? kWhite : kRed) << repeated;
    EXPECT_EQ(log.messages.empty(), !ends) << repeated;
    EXPECT_EQ(std::ranges::count(log.messages, kEnded), ends ? 1 : 0) << repeated;
  }
}

// What the filters of a content stream decode counts, however little of it reaches the
// interpreter: spaces that run-length data makes, read as they are or taken up by a hexadecimal
// decoder, end the page before its last fill.
TEST_F(Documents, ContentCostsWhatItsFiltersDecode) {
  constexpr int kRuns = 8192;  // of 128 spaces each
  std::string spaces;
  for (int i = 0; i < kRuns; ++i) spaces += "\x81 ";
  spaces += '\x80';
  const std::string fill = "1 0 0 rg 0 0 40 30 re f";
  std::string fill_in_hex;
  for (const char c : fill) fill_in_hex += Format("%02X", c);
  struct Case {
    std::string filters, data;
    bool ends;
  };
  const Case kCases[] = {
      {"/RunLengthDecode", spaces, true},
      {"[/RunLengthDecode /ASCIIHexDecode]", spaces, true},
      {"/ASCIIHexDecode", fill_in_hex + ">", false},
  };
  ini_SetInt("PdfPageWorkLimit", 100000);
  const ScopeExit restore([] { ini_SetInt("PdfPageWorkLimit", PdfDraw::kDefaultPageWorkLimit); });
  for (const Case& test : kCases) {
    // Run-length data of the fill itself, in one literal run, after the spaces.
    std::string data = test.data;
    if (test.filters.starts_with("/Run")) {
      const std::string text = test.filters == "/RunLengthDecode" ? " " + fill : fill_in_hex + ">";
      data.pop_back();
      data += static_cast<char>(text.size() - 1) + text + '\x80';
    }
    const WarningLog log;
    Job job(PdfFileText({"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 30] /Contents 4 0 R >>",
                         PdfStreamText("/Filter " + test.filters, data)}));
    EXPECT_EQ(job.Draw().At(20, 15), test.ends ? kWhite : kRed) << test.filters;
    EXPECT_EQ(log.messages.empty(), !test.ends) << test.filters;
  }
}

// Run-length data of `count` copies of `byte`, and of bytes as they are.
std::string RunsOf(char byte, size_t count) {
  constexpr size_t kLongestRun = 128;
  std::string runs;
  for (; count > 1; count -= std::min(count, kLongestRun)) {
    runs += static_cast<char>(257 - std::min(count, kLongestRun));
    runs += byte;
  }
  return count == 1 ? runs + '\0' + byte : runs;
}

std::string LiteralRunsOf(std::string_view bytes) {
  constexpr size_t kLongestRun = 128;
  std::string runs;
  for (; !bytes.empty(); bytes.remove_prefix(std::min(bytes.size(), kLongestRun))) {
    const std::string_view run = bytes.substr(0, kLongestRun);
    runs += static_cast<char>(run.size() - 1);
    runs += run;
  }
  return runs;
}

// What the filters of an image decode counts as that of content does, however little of it
// reaches the image: a JPEG image behind megabytes of fill bytes or application segments, which
// run-length data makes of a few kilobytes, ends the page, and the image alone does not.
TEST_F(Documents, AnImageCostsWhatItsFiltersDecode) {
  constexpr int kSide = 16;
  const Ref<FFsBuf> file = FFsBuf::NewOwnedWriter();
  const Ref<FFs> encoder = FFsJpeg::Open(file, kSide, kSide, 1, FFS_WRITE);
  encoder->PutString(std::string(kSide * kSide, '\x80'));
  encoder->Close();
  const std::string_view jpeg = AsText(file->GetBuffer());
  const std::string start = LiteralRunsOf(jpeg.substr(0, 2));
  const std::string rest = LiteralRunsOf(jpeg.substr(2)) + '\x80';
  constexpr size_t kMegabyte = size_t{1} << 20;
  std::string segments;
  for (int i = 0; i < 64; ++i)  // of 64 kilobytes each
    segments += LiteralRunsOf("\xFF\xE5\xFF\xFF") + RunsOf('\0', 0xFFFF - 2);
  struct Case {
    const char* name;
    std::string data;
    bool ends;
  };
  const Case kCases[] = {
      {"fill bytes", start + RunsOf('\xFF', 4 * kMegabyte) + rest, true},
      {"application segments", start + segments + rest, true},
      {"the image alone", start + rest, false},
  };
  ini_SetInt("PdfPageWorkLimit", 100000);
  const ScopeExit restore([] { ini_SetInt("PdfPageWorkLimit", PdfDraw::kDefaultPageWorkLimit); });
  for (const Case& test : kCases) {
    const WarningLog log;
    Job job(PdfOf({"q 40 0 0 30 0 0 cm /I Do Q 1 0 0 rg 0 0 10 10 re f"}, "/XObject << /I 3 0 R >>",
                  {PdfStreamText(Format("/Subtype /Image /Width %d /Height %d /BitsPerComponent 8 "
                                        "/ColorSpace /DeviceGray "
                                        "/Filter [/RunLengthDecode /DCTDecode]",
                                        kSide, kSide),
                                 test.data)}));
    const Picture page = job.Draw();
    EXPECT_EQ(page.At(5, 5) == kRed, !test.ends) << test.name;
    if (!test.ends) {
      EXPECT_NEAR(page.At(20, 20)[0], 0x80, 2) << test.name;
    }
    EXPECT_EQ(log.messages.empty(), !test.ends) << test.name;
  }
}

// What a fill or a mesh paints counts by the pixels of the device: work that a page affords at
// 72 dpi ends it at 288, where it covers sixteen times the pixels.
TEST_F(Documents, PaintingCostsThePixelsOfTheDevice) {
  constexpr int kTimes = 100;
  std::string fills;
  for (int i = 0; i < kTimes; ++i) fills += Format("%d g 0 0 40 30 re f ", i % 2);
  std::string triangles;  // each of half the page
  for (int i = 0; i < kTimes; ++i) triangles += Format("000000%02X00FF00%02X0000FF%02X", i, i, i);
  const std::vector<std::string> pages = {
      PdfOf({fills + "0 0 1 rg 0 0 1 1 re f"}),
      PdfOf({"/Sh sh 0 0 1 rg 0 0 1 1 re f"}, "/Shading << /Sh 3 0 R >>",
            {PdfStreamText("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                           "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 40 0 30 0 1] "
                           "/Filter /ASCIIHexDecode",
                           triangles + ">")}),
  };
  ini_SetInt("PdfPageWorkLimit", 40000);
  const ScopeExit restore([] { ini_SetInt("PdfPageWorkLimit", PdfDraw::kDefaultPageWorkLimit); });
  for (const std::string& page : pages) {
    for (const int scale : {1, 4}) {
      TargetSpec spec = SpecOf(40 * scale, 30 * scale);
      spec.XResolution = spec.YResolution = 72 * scale;
      const WarningLog log;
      Job job(page, spec);
      const bool ends = scale > 1;
      EXPECT_EQ(job.Draw().At(0, 0) == kBlue, !ends) << scale;
      EXPECT_EQ(log.messages.empty(), !ends) << scale;
    }
  }
}

// A fill costs by the rows and columns that its edges cross, which the renderer spends most on:
// thin fills across the page cost far more than small rectangles of the same area.
TEST_F(Documents, AFillCostsByTheRowsAndColumnsThatItsEdgesCross) {
  constexpr int kTimes = 100;
  std::string tall, small;
  for (int i = 0; i < kTimes; ++i) {
    const double at = i % 30 + 0.5;
    tall += Format("%g 0 m %g 0 l %g 30 l f ", at, at + 0.1, at);
    small += Format("%g %g 2 1.5 re f ", at, at / 2);
  }
  ini_SetInt("PdfPageWorkLimit", 20000);
  const ScopeExit restore([] { ini_SetInt("PdfPageWorkLimit", PdfDraw::kDefaultPageWorkLimit); });
  for (const auto& [fills, ends] : {std::pair{tall, true}, {small, false}}) {
    TargetSpec spec = SpecOf(160, 120);
    spec.XResolution = spec.YResolution = 288;
    const WarningLog log;
    Job job(PdfOf({fills + "0 0 1 rg 0 0 1 1 re f"}), spec);
    EXPECT_EQ(job.Draw().At(0, 0) == kBlue, !ends) << fills.substr(0, 20);
    EXPECT_EQ(log.messages.empty(), !ends) << fills.substr(0, 20);
  }
}

// A sample of one bit costs a quarter of one of eight bits: a bitonal scan of a million samples
// fits in work that a gray one of as many samples ends.
TEST_F(Documents, ImageSamplesCostByTheirDepth) {
  constexpr int kWidth = 1024;
  constexpr int kHeight = 1000;
  ini_SetInt("PdfPageWorkLimit", 100000);
  const ScopeExit restore([] { ini_SetInt("PdfPageWorkLimit", PdfDraw::kDefaultPageWorkLimit); });
  for (const int bits : {1, 8}) {
    std::string runs;  // of 128 bytes each
    for (int i = 0; i < kWidth * kHeight * bits / 8 / 128; ++i) runs += "\x81\x55";
    const std::string image = PdfStreamText(
        Format("/Subtype /Image /Width %d /Height %d /BitsPerComponent %d /ColorSpace /DeviceGray "
               "/Filter /RunLengthDecode",
               kWidth, kHeight, bits),
        runs);
    const WarningLog log;
    Job job(PdfOf({"q 40 0 0 30 0 0 cm /I Do Q 0 0 1 rg 0 0 1 1 re f"}, "/XObject << /I 3 0 R >>",
                  {image}));
    const bool ends = bits == 8;
    EXPECT_EQ(job.Draw().At(0, 0) == kBlue, !ends) << bits;
    EXPECT_EQ(log.messages.empty(), !ends) << bits;
  }
}

// A stroke's outline crosses as many rows for each of its pieces as the stroke is wide, so the
// width counts: a thick one of many points ends a page that a thin one does not.
TEST_F(Documents, AStrokeCostsForItsWidth) {
  std::string zigzag = "0 0 m";
  for (int i = 0; i < 1000; ++i) zigzag += Format(" %d %d l", i % 40, i % 2 * 30);
  ini_SetInt("PdfPageWorkLimit", 20000);
  const ScopeExit restore([] { ini_SetInt("PdfPageWorkLimit", PdfDraw::kDefaultPageWorkLimit); });
  for (const auto& [width, ends] : {std::pair{"1", false}, {"30", true}}) {
    const WarningLog log;
    Job job(PdfOf({std::string(width) + " w " + zigzag + " S 1 0 0 rg 0 0 40 30 re f"}));
    EXPECT_EQ(job.Draw().At(20, 15), ends ? kBlack : kRed) << width;
    EXPECT_EQ(log.messages.empty(), !ends) << width;
  }
}

// The rows that a fill's edges cross are charged before it is drawn, and a shape that the page
// cannot afford is drawn only as far as its first strip of rows: one fill of many tall triangles
// ends the page at once, keeping what was drawn before it, and one triangle does not.
TEST_F(Documents, AFillWhoseEdgesCrossTooManyRowsEndsThePageInItsFirstStrip) {
  ini_SetInt("PdfPageWorkLimit", 20000);
  const ScopeExit restore([] { ini_SetInt("PdfPageWorkLimit", PdfDraw::kDefaultPageWorkLimit); });
  TargetSpec spec = SpecOf(400, 300);  // strips of 32 rows
  spec.XResolution = spec.YResolution = 720;
  for (const auto& [triangles, ends] : {std::pair{1, false}, {2000, true}}) {
    std::string content = "1 0 0 rg 0 0 10 10 re f 0 0 0 rg";
    for (int i = 0; i < triangles; ++i) content += " 10 0 m 40 0 l 25 30 l h";
    content += " f 0 0 1 rg 0 20 5 5 re f";
    const WarningLog log;
    Job job(PdfOf({content}), spec);
    const Picture page = job.Draw();
    EXPECT_EQ(page.At(50, 50), kRed) << triangles;
    EXPECT_EQ(page.At(250, 295), kBlack) << triangles;
    EXPECT_EQ(page.At(250, 100), ends ? kWhite : kBlack) << triangles;
    EXPECT_EQ(page.At(20, 220), ends ? kWhite : kBlue) << triangles;
    EXPECT_EQ(log.messages.empty(), !ends) << triangles;
  }
}

// A seekable stream that gives the first `good` bytes of its text and then fails, as a connection
// that breaks would.
class BreakingStream final : public FFs {
  GCO_CLASS(BreakingStream, FFs);

 public:
  BreakingStream(std::string_view text, size_t good)
      : FFs(FFS_READ | FFS_RANDOM, 0), text_(text), good_(good) {}
  int Fill() override {
    if (position_ >= text_.size()) return EndOfData();
    if (position_ >= good_) ERR_Raise(Error::IOError);
    const std::string_view chunk = text_.substr(position_, 64);
    position_ += chunk.size();
    return Deliver(AsBytes(chunk));
  }
  bool Seek(int64_t offset, SeekOrigin origin) override {
    const int64_t base = origin == FFS_END ? text_.size() : origin == FFS_CURRENT ? Tell() : 0;
    position_ = std::clamp<int64_t>(base + offset, 0, text_.size());
    DiscardInput();
    return true;
  }
  int64_t Tell() override { return position_ - Unread(); }

 private:
  std::string_view text_;
  size_t good_;
  size_t position_ = 0;
};

// Standard output goes to a device that is always full while this lives.
class FullStandardOutput {
 public:
  FullStandardOutput() {
    std::fflush(stdout);
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
    close(full);
  }
  ~FullStandardOutput() {
    std::clearerr(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_ = dup(STDOUT_FILENO);
};

TEST_F(Documents, AbortsBrokenStreamsAndFullDisksGiveTheirCodesAndLeakNothing) {
  const std::string pdf = PdfOf({"0 0 1 rg 0 0 10 10 re f"});
  const std::string postscript =
      "0 0 1 setrgbcolor 0 0 10 10 rectfill showpage" + std::string(400, ' ') + "showpage";
  const auto fail_in_every_way = [&] {
    for (const std::string* text : {&pdf, &postscript}) {
      TargetSpec aborting = SpecOf(9, 9);
      aborting.ProgressInterval = 1;
      aborting.ProgressCallback = [](int32_t, void*, RipDocument*) { return 1; };
      EXPECT_EQ(Job(*text, aborting).DrawNext(), VELTRIP_ERROR_ABORTED);

      const Ref<FFs> breaking = Make<BreakingStream>(*text, text->size() / 2);
      Job broken(VeltRIP_OpenFFs(ToHost(breaking.get()), nullptr), SpecOf(9, 9));
      EXPECT_EQ(broken.DrawNext(), VELTRIP_ERROR_IO);
    }
    const FullStandardOutput full;
    EXPECT_EQ(Job("100 { 999 string print } repeat flush").DrawNext(), VELTRIP_ERROR_DISK_FULL);
  };
  fail_in_every_way();  // fills the caches that outlive a document
  const int64_t blocks = LiveBlockCount();
  fail_in_every_way();
  EXPECT_EQ(LiveBlockCount(), blocks);
}

// A long job whose pages each have a link of their own, and whose fonts each serve ten pages in a
// row. Their widths weigh enough that the document trims its cache every hundred pages or so, so
// that a font may be loaded again.
std::string LongVariedPdf(int pages) {
  constexpr int kPagesPerFont = 10;
  constexpr int kWidths = 20000;
  std::vector<std::string> objects = {"<</Type /Catalog /Pages 2 0 R>>", ""};
  std::string widths = "[";
  for (int i = 0; i < kWidths; ++i) widths += "500 ";
  widths += "]";
  std::string kids;
  int font = 0;
  const auto last = [&] { return static_cast<int>(objects.size()); };
  for (int page = 0; page < pages; ++page) {
    if (page % kPagesPerFont == 0) {
      objects.push_back(widths);
      objects.push_back(
          Format("<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 0 "
                 "/LastChar %d /Widths %d 0 R>>",
                 kWidths - 1, last()));
      font = last();
    }
    objects.push_back(PdfStreamText("", "BT /F 8 Tf 2 2 Td (a) Tj ET"));
    objects.push_back(
        Format("<</Subtype /Link /F 4 /Rect [0 0 10 10] /Border [0 0 1] /A <</S /URI /URI "
               "(http://x/%d)>> >>",
               page));
    objects.push_back(
        Format("<</Type /Page /Parent 2 0 R /MediaBox [0 0 40 30] /Contents %d 0 R "
               "/Resources <</Font <</F %d 0 R>> >> /Annots [%d 0 R]>>",
               last() - 1, font, last()));
    kids += Format("%d 0 R ", last());
  }
  objects[1] = Format("<</Type /Pages /Kids [%s] /Count %d>>", kids, pages);
  return PdfFileText(objects);
}

// Pages that each embed a font of their own, whose faces cost the heap far more than the objects
// that they are read from weigh in the document's cache.
std::string PdfOfEmbeddedFonts(int pages) {
  std::vector<std::string> objects = {"<</Type /Catalog /Pages 2 0 R>>", ""};
  std::string kids;
  const auto last = [&] { return static_cast<int>(objects.size()); };
  for (int page = 0; page < pages; ++page) {
    objects.push_back(PdfStreamText("", TinyTrueType()));
    objects.push_back(Format(
        "<</Type /FontDescriptor /FontName /Tiny%d /Flags 32 /FontBBox [0 0 700 500] /ItalicAngle "
        "0 /Ascent 800 /Descent -200 /CapHeight 500 /StemV 80 /FontFile2 %d 0 R>>",
        page, last()));
    objects.push_back(
        Format("<</Type /Font /Subtype /TrueType /BaseFont /Tiny%d /FirstChar 65 "
               "/LastChar 65 /Widths [700] /FontDescriptor %d 0 R>>",
               page, last()));
    objects.push_back(PdfStreamText("", "BT /F 20 Tf 5 5 Td (A) Tj ET"));
    objects.push_back(
        Format("<</Type /Page /Parent 2 0 R /MediaBox [0 0 40 30] /Contents %d 0 R "
               "/Resources <</Font <</F %d 0 R>> >> >>",
               last(), last() - 1));
    kids += Format("%d 0 R ", last());
  }
  objects[1] = Format("<</Type /Pages /Kids [%s] /Count %d>>", kids, pages);
  return PdfFileText(objects);
}

TEST_F(Documents, ALongPdfJobHoldsNoMoreThanAfterItsFirstPages) {
  struct Case {
    std::string file;
    int pages;
    int window;    // more pages than come between two trims
    int per_page;  // the blocks that a page may leave: in the second, each has a font of its own
  };
  const Case kCases[] = {{LongVariedPdf(500), 500, 120, 0},
                         {PdfOfEmbeddedFonts(1500), 1500, 500, 2}};
  for (const auto& [file, pages, window, per_page] : kCases) {
    Job job(file);
    std::vector<int64_t> live;
    for (int page = 0; page < pages; ++page) {
      ASSERT_EQ(job.DrawNext(), VELTRIP_OK);
      live.push_back(LiveBlockCount());
    }
    const auto most = [&](int from) {
      return *std::max_element(live.begin() + from, live.begin() + from + window);
    };
    // A page drawn keeps nothing once the cache is trimmed, not even its dictionary: a link or a
    // font that it drew weighs hundreds of blocks, and the dictionary a dozen.
    const int pages_between = pages - 2 * window;
    EXPECT_LE(most(pages - window), most(window) + per_page * pages_between) << pages;
  }
}

// Standard output goes to a file while this lives.
class CapturedStandardOutput {
 public:
  CapturedStandardOutput() {
    std::fflush(stdout);
    dup2(fileno(file_), STDOUT_FILENO);
  }
  ~CapturedStandardOutput() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    std::fclose(file_);
  }
  std::string Text() const {
    std::fflush(stdout);
    std::string text(static_cast<size_t>(std::ftell(file_)), '\0');
    std::rewind(file_);
    text.resize(std::fread(text.data(), 1, text.size(), file_));
    return text;
  }

 private:
  int saved_ = dup(STDOUT_FILENO);
  FILE* file_ = std::tmpfile();
};

// The page runs once for all its bands, and the next page goes on from there.
TEST_F(Documents, BandsRunAPostScriptPageOnce) {
  const std::string text =
      "/Times-Roman 9 selectfont (one) print 3 4 moveto (Hi) show showpage"
      " (two) print 3 20 moveto (Ho) show showpage";
  std::string heard;
  TargetSpec spec = SpecOf(40, 30);
  spec.Info.Height = 7;
  spec.TextCallbackData = &heard;
  spec.TextCallback = [](void* data, const void* units, int32_t length, int32_t, double x, double y,
                         double, double) {
    *static_cast<std::string*>(data) +=
        Format("%s at %d %d ", std::string(static_cast<const char*>(units), length),
               static_cast<int>(x), static_cast<int>(y));
  };
  const CapturedStandardOutput output;
  Job job(text, spec);
  job.DrawBands(0);
  job.DrawBands(1);
  EXPECT_EQ(output.Text(), "onetwo");
  EXPECT_EQ(heard, "Hi at 3 4 Ho at 3 20 ");
}

TEST_F(Documents, TheTextCallbackHearsOfText) {
  for (const std::string& text :
       {std::string("/Times-Roman 9 selectfont 3 4 moveto (Hi) show"),
        PdfOf({"BT /F 9 Tf 3 4 Td (Hi) Tj ET"},
              "/Font << /F << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> >>")}) {
    std::string heard;
    TargetSpec spec = SpecOf(40, 30);
    spec.TextCallbackData = &heard;
    spec.TextCallback = [](void* data, const void* units, int32_t length, int32_t two_byte,
                           double x, double y, double, double) {
      auto& out = *static_cast<std::string*>(data);
      for (int i = 0; i < length; ++i) out += static_cast<const char*>(units)[two_byte ? 2 * i : i];
      out += Format(" at %d %d", static_cast<int>(x), static_cast<int>(y));
    };
    Job(text, spec).Draw();
    EXPECT_EQ(heard, "Hi at 3 4");
  }
}

TEST_F(Documents, DrawsTheSelectedLayers) {
  Job job(PdfOf({"0 0 1 1 re f /OC /A BDC 1 0 1 1 re f EMC /OC /B BDC 2 0 1 1 re f EMC"},
                "/Properties << /A 3 0 R /B 4 0 R >>",
                {"<< /Type /OCG /Name (A) >>", "<< /Type /OCG /Name <FEFF00C4> >>"},
                "/OCProperties << /OCGs [3 0 R 4 0 R] /D << /OFF [4 0 R] >> >>"));
  const auto drawn = [&] {
    const Picture picture = job.Draw();
    std::string marks;
    for (int x = 0; x < 3; ++x) marks += picture.At(x, 0) == kBlack ? '#' : '.';
    return marks;
  };
  EXPECT_EQ(drawn(), "##.");
  VeltRIP_SelectLayer(job.document, "Ä");
  EXPECT_EQ(drawn(), "..#");
  VeltRIP_SelectLayer(job.document, "");
  EXPECT_EQ(drawn(), "#.#");
  VeltRIP_SelectAllLayers(job.document);
  EXPECT_EQ(drawn(), "###");
  VeltRIP_SelectLayer(job.document, nullptr);
  EXPECT_EQ(drawn(), "##.");
}

TEST_F(Documents, TheScannerListsColorants) {
  const std::string tint = "<< /FunctionType 2 /N 1 /Domain [0 1] >>";
  for (const std::string& text :
       {PdfOf({"/G cs 0 0 1 1 re f", "/S cs 0 0 1 1 re f"},
              "/ColorSpace << /G [/Separation /Gold /DeviceGray " + tint +
                  "] /S [/Separation /Silver /DeviceGray " + tint + "] >>"),
        std::string("/ink { [/Separation 3 -1 roll /DeviceGray {}] setcolorspace 0 0 1 1 rectfill "
                    "showpage } def /Gold ink /Silver ink")}) {
    Job job(text);
    const Picture before = job.Draw();
    VeltRIP_SetNextPage(job.document, nullptr, 0);
    RipScanner* scanner = VeltRIP_CreateScanner(job.document);
    EXPECT_EQ(VeltRIP_CreateScanner(job.document), nullptr);
    for (const int expected : {VELTRIP_OK, VELTRIP_OK, VELTRIP_NO_MORE_PAGES}) {
      EXPECT_EQ(VeltRIP_ScanNextPage(job.document), expected);
    }
    EXPECT_EQ(job.DrawNext(), VELTRIP_FAILED);
    ObjectHeader* colorants = VeltRIP_GetScannerColorants(scanner);
    VeltRIP_ResetScanner(scanner);
    VeltRIP_CloseScanner(scanner);

    std::vector<std::string> names;
    using Count = int32_t (*)(ObjectHeader*);
    using Get = const char* (*)(ObjectHeader*, int32_t, double*, int32_t*);
    for (int i = 0; i < GCO_METHOD(Count, colorants, COLORANT_CAPTURE_COUNT)(colorants); ++i) {
      names.push_back(
          GCO_METHOD(Get, colorants, COLORANT_CAPTURE_GET)(colorants, i, nullptr, nullptr));
    }
    GCO_Discard(colorants);
    EXPECT_EQ(names, (std::vector<std::string>{"Gold", "Silver"}));
    EXPECT_EQ(job.Draw(), before);
  }
}

TEST_F(Documents, AreIndependentAcrossThreads) {
  const Picture expected = Job(kPostScript).Draw(2);
  std::vector<std::jthread> threads;
  for (const std::string* text : {&kPdf, &kPostScript, &kPdf, &kPostScript}) {
    threads.emplace_back([&expected, text] {
      for (int i = 0; i < 10; ++i) EXPECT_EQ(Job(*text).Draw(2), expected);
    });
  }
}

TEST_F(Documents, NullsAndCallsOutOfOrderGiveResultCodes) {
  Job job(kPdf);
  Job other(kPdf);
  const BandRect rect = {0, 0, 40, 30};
  for (const auto& [document, target] : std::vector<std::pair<RipDocument*, RipTarget*>>{
           {nullptr, job.target}, {job.document, nullptr}, {job.document, other.target}}) {
    EXPECT_EQ(VeltRIP_DrawNextPage(document, target), VELTRIP_FAILED);
    EXPECT_EQ(VeltRIP_SkipNextPage(document, target), VELTRIP_FAILED);
    EXPECT_EQ(VeltRIP_DrawFirstBand(document, target), VELTRIP_FAILED);
    EXPECT_EQ(VeltRIP_DrawRect(document, target, &rect), VELTRIP_FAILED);
  }
  EXPECT_EQ(VeltRIP_DrawNextBand(job.document, job.target), VELTRIP_FAILED);
  EXPECT_EQ(VeltRIP_ScanNextPage(job.document), VELTRIP_FAILED);
  EXPECT_EQ(VeltRIP_WritePPM(nullptr, nullptr), VELTRIP_FAILED);
  EXPECT_EQ(VeltRIP_OpenBuffer("x", 0, nullptr), nullptr);
  EXPECT_EQ(VeltRIP_ReTarget(nullptr, nullptr), nullptr);

  // A target and a scanner may outlive their document.
  job.Draw();
  RipScanner* scanner = VeltRIP_CreateScanner(job.document);
  VeltRIP_CloseFile(std::exchange(job.document, nullptr));
  VeltRIP_CloseScanner(scanner);
  EXPECT_EQ(Picture::Of(job.target).At(0, 0), kRed);
  EXPECT_EQ(VeltRIP_DrawNextPage(other.document, job.target), VELTRIP_FAILED);
}

}  // namespace
}  // namespace veltrip
