// The interpreter, seen through the text that PDiOut writes, and the resources that it reads.

#include <gmock/gmock.h>

#include "color/color_mgr.h"
#include "color/profile_bounds.h"
#include "document_test_support.h"
#include "pdf/content/pdf_draw.h"
#include "pdf/content/pdf_image.h"
#include "pdf/content/pdf_shade.h"
#include "pdf/content/pdf_tile_pat.h"
#include "pdf/content/pdi_color_capture.h"
#include "pdf/content/pdi_out.h"

namespace veltrip {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;

// A document whose page has these resources; `objects` are numbered from 4.
class Content {
 public:
  // The entries go between the brackets of the page's /Resources, so a call without arguments
  // gives a page whose resource dictionary is there but empty.
  explicit Content(std::string_view resources = "", std::vector<std::string> objects = {})
      : doc_(DocOf(PdfOnePageText(Format("/Resources <<%s>>", resources), std::move(objects)))) {}

  // The object must exist: Get gives null for an object that is absent or free, and its result is
  // dereferenced here.
  PdfItem& Object(int number) const { return *doc_->Get(number); }
  PdfDictionary* Resources() const { return doc_->GetPage(0)->GetResources(); }

  // One interpreter serves for every run of a Content, each with its own output interface. A table
  // of cases run on one Content therefore also checks that the faults of one case leave nothing
  // behind for the next.
  void RunOn(PDi& pdi, std::string_view content) {
    draw_->SetPDi(&pdi);
    draw_->Run(Resources(), *StreamOf(content));
  }

  // What is written, on one line and without the stream's own "q" and "Q"; or the error's name.
  std::string Rewritten(std::string_view content) {
    // Lines become blanks, then the first two characters ("q ") and the last three (" Q ") go: "q
    // n Q " has 6 characters, so one is kept, the "n". With no operators between them "q Q " has
    // 4, and the max keeps the length at 0 where 4 - 5 would wrap around to a huge size.
    const Ref<FFsBuf> out = FFsBuf::NewOwnedWriter();
    const std::string error = RaisedBy([&] { RunOn(*PDiOut::New(out), content); });
    if (!error.empty()) return error;
    std::string text(AsText(out->GetBuffer()));
    std::ranges::replace(text, '\n', ' ');
    return text.substr(2, std::max<size_t>(text.size(), 5) - 5);
  }

 private:
  Ref<PdfDoc> doc_;
  // Must stay below doc_: members are initialised in the order of their declaration, and this
  // initialiser already uses the document.
  Ref<PdfDraw> draw_ = PdfDraw::New(doc_.get());
};

// Each text must come out exactly as it went in, so the texts are spelled the way PDiOut writes,
// as in "[3 2 ]1 d" or "/A#20B". The names used by gs, Do, sh, scn and DP need an entry in the
// resources, since an operator whose resource is not found is dropped.
TEST(Interpreter, EveryOperatorReachesTheInterface) {
  Content content(
      "/ExtGState <</G <<>> >> /XObject <</X 4 0 R>> /Pattern <</P 5 0 R>> /Shading <</S 6 0 R>> "
      "/Properties <</M 7 0 R>>",
      {PdfStreamText("/Subtype /Form", ""),
       PdfStreamText("/PatternType 1 /PaintType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1", ""),
       "<</ShadingType 2 /ColorSpace /DeviceGray /Function <</FunctionType 2 /Domain [0 1] /N 1>> "
       ">>",
       "<</OCGs 4 0 R>>"});
  // The last text is about the rounding of numbers: the matrix of cm keeps 1.2346, whereas a path
  // coordinate of 1.23456 is written as 1.235 in the next test.
  for (const char* text : {
           "q 1 0 0 2 3 4.5 cm 2 w 1 J 2 j 4 M [3 2 ]1 d 5 i /Saturation ri /G gs Q",
           "0.5 g 1 G 1 0 0 rg 0 1 0 RG 0 0 0 1 k 1 0 0 0 K",
           "/DeviceRGB cs 1 0 1 sc /Pattern CS /P SCN /DeviceGray CS 1 SC 0 1 0 scn",
           "1 2 m 3 4 l 1 2 3 4 5 6 c 1 2 3 4 v 1 2 3 4 y h 1 2 3 4 re W W* n S s f f* B B* b b*",
           "BT /A#20B 9 Tf 1 Tc 2 Tw 90 Tz 12 TL 3 Ts 7 Tr 1 0 0 1 2 3 Tm 1 2 Td 1 2 TD T* ET",
           R"x((a\(b\n)Tj (c)' 1 2 (d)" [(A)-120 (B)]TJ)x",
           "BX EX /T BMC EMC /T MP /X Do /S sh",
           "/T /M BDC EMC /T /M DP",
           "0.00025 -0.0123 0.1234 0.5 -0.000001 1.2346 cm 0.0123 1.235 m",
       }) {
    EXPECT_EQ(content.Rewritten(text), text);
  }
}

TEST(Interpreter, ForgivesSomeFaults) {
  struct Case {
    const char* content;
    const char* rewritten;
    // Left empty, this says that the fault is forgiven without a word.
    std::vector<std::string> warnings = {};
  };
  // Of too many operands the last ones count: the 9 goes and cm takes the six after it. An unknown
  // operator is silent between BX and EX. A Q without its q is dropped, and a q left open is
  // closed at the end. Values out of range, as in 7 J and 9 Tr, and names without a resource drop
  // their operator. In the text array /x, [1] and 3 Tc leave nothing behind, and <42> is the
  // string (B).
  const Case kCases[] = {
      {"9 1 0 0 1 0 0 cm", "1 0 0 1 0 0 cm", {"Syntax error: too many arguments"}},
      {"1 m BMC n", "n", std::vector<std::string>(2, "Syntax error: not enough arguments")},
      {"1 2 foo } n", "n", {"Syntax error on page", "Syntax error on page"}},
      {"BX 1 foo EX", "BX EX"},
      {"Q Q q n", "q n Q"},
      {"0 0 0 0 1 1 cm 7 J 9 Tr 1 0 d0 /Gone gs /Gone Do F", "f"},
      {"[1] 0 d 1.23456 2 m", "[]0 d 1.235 2 m"},
      {"[(a) /x [1] 3 Tc <42>] TJ (cut", "[(a)(B)]TJ"},
  };
  Content content;
  for (const Case& test : kCases) {
    // Made anew in each round, so that the messages compared are those of this case alone.
    const WarningLog log;
    EXPECT_EQ(content.Rewritten(test.content), test.rewritten);
    EXPECT_EQ(log.messages, test.warnings) << test.content;
  }
}

// Each fault costs only the operator, or the token, that meets it: what follows is drawn.
TEST(Interpreter, OtherFaultsCostOnlyWhatMeetsThem) {
  // Used by the last case, where 65 operands are more than are held. What was held is then still
  // too much for n, which takes none, hence two warnings; BX does not silence either of them.
  std::string too_many;
  for (int i = 0; i < 65; ++i) too_many += "1 ";
  const std::string malformed = "Syntax error: malformed token";
  const std::string wrong_type = "Syntax error: argument of the wrong type";
  struct Case {
    std::string content;
    const char* rewritten;
    std::vector<std::string> warnings;
  };
  // A malformed token also drops the operands before it: in "1 -inf 2 12m 9f c08. 3 4 m" the 1 and
  // the 2 are gone when m comes, or it would have warned of too many arguments. Inside an array it
  // costs just that element, so (a) and (b) around 1x are both drawn. An array that meets an
  // operator before its "]" is closed there and used. A lone "." reads as 0.
  const Case kCases[] = {
      {"1.0 J /A w 123 /oc1 BDC n", "n", {wrong_type, wrong_type, wrong_type}},
      {"1 -inf 2 12m 9f c08. 3 4 m", "3 4 m", {malformed, malformed, malformed, malformed}},
      {"] >> 1 0 R . 2 m", "0 2 m", {malformed, malformed, malformed}},
      {"/T <</A 1x>> BDC <4G> Tj n",
       "n",
       {malformed, malformed, "Syntax error: not enough arguments", malformed,
        "Syntax error: not enough arguments"}},
      {"[(a) 1x (b) <4G>] TJ [(c) TJ",
       "[(a)(b)]TJ [(c)]TJ",
       {malformed, malformed, "Syntax error: array without its end"}},
      {"[(a) <4G> (b) <4X> 2 (c)] TJ", "[(a)(b)2 (c)]TJ", {malformed, malformed}},
      {"ID n", "n", {"ignored exception SyntaxError:SyntaxError"}},
      {"/Gone cs /Gone sh /P scn n",
       "n",
       {"ignored exception SyntaxError:SyntaxError",
        "ignored exception invalidresource:invalidresource: Invalid Resource",
        "ignored exception invalidresource:invalidresource: Invalid Resource"}},
      {"BX q " + too_many + "n EX",
       "BX q n EX Q",
       {"Syntax error: too many operands", "Syntax error: too many arguments"}},
  };
  Content content;
  for (const Case& test : kCases) {
    const WarningLog log;
    EXPECT_EQ(content.Rewritten(test.content), test.rewritten) << test.content;
    EXPECT_EQ(log.messages, test.warnings) << test.content;
  }
}

// Each round holds two faults, a malformed token and a real number where J wants an integer, which
// makes 300. The log must stop at 100 of them and one closing message, 101 in all.
TEST(Interpreter, AFaultAgainAndAgainIsToldOnlySoOften) {
  std::string faults;
  for (int i = 0; i < 150; ++i) faults += "12m 1.0 J ";
  const WarningLog log;
  EXPECT_EQ(Content().Rewritten(faults + "n"), "n");
  ASSERT_EQ(log.messages.size(), 101u);
  EXPECT_EQ(log.messages.back(), "further faults of this page are not reported");
}

// Counting the letters leaves open how the output splits the strings into arrays; what matters is
// that none of the 600 is lost.
TEST(Interpreter, LongTextArraysArriveWhole) {
  std::string array = "[";
  for (int i = 0; i < 600; ++i) array += "(x)";
  EXPECT_EQ(std::ranges::count(Content().Rewritten(array + "] TJ"), 'x'), 600);
}

// Data that decodes may hold the end marker; data that does not, or that is not followed by one,
// ends at the first "EI" that stands as a word after white space, however far its decoder read,
// and costs only its image.
TEST(Interpreter, InlineImagesEndWhereTheirDataEnds) {
  // Holds "E", "EIx" and "xEI", none of which is the marker as a word of its own, so a search that
  // accepts any of them ends the image too early.
  const std::string junk = "\xff\xd8\xff\xe0 \x13 E EIx xEI \x80\x05";
  struct Case {
    std::string content;
    const char* rewritten;
    std::vector<std::string> warnings = {};
  };
  // The first image needs 4 x 1 bytes. One blank after ID separates, and the next four characters,
  // " EI ", are data, so the image ends at the second EI. In the DCT case the data is cut at the
  // first EI and the later one is then an unknown operator, which gives the third warning. An
  // image of 100 x 100 needs 10000 bytes; where no EI follows either, it swallows the rest of the
  // content, and "1 2 m" is lost.
  const Case kCases[] = {
      {"BI /W 4 /H 1 /BPC 8 /CS /G ID  EI \nEI n", "% /Image n"},
      {"BI /W 8 /H 8 /BPC 8 /CS /G /F /DCT ID " + junk + " EI 1 0 0 rg 1 2 m EI n",
       "% /Image 1 0 0 rg 1 2 m n",
       {"JPEG datastream contains no image", "inline image data cut at the first EI",
        "Syntax error on page"}},
      {"BI /W 100 /H 100 /BPC 8 /CS /G ID abc EI 1 2 m",
       "% /Image 1 2 m",
       {"inline image data cut at the first EI"}},
      {"BI /W 100 /H 100 /BPC 8 /CS /G ID abc 1 2 m",
       "% /Image",
       {"ignored exception IOError:IOError"}},
  };
  Content content;
  for (const Case& test : kCases) {
    const WarningLog log;
    EXPECT_EQ(content.Rewritten(test.content), test.rewritten) << test.content;
    EXPECT_EQ(log.messages, test.warnings) << test.content;
  }
}

TEST(ColorSpaces, AreReadOrRefused) {
  const std::string tint = "<</FunctionType 2 /Domain [0 1] /N 1 /C0 [1 1 1] /C1 [0 0 1]>>";
  // The space under test is object 4 and is named /C. Objects 5, 6 and 7 are profiles with
  // unreadable data that differ in their number of components and their alternate.
  const auto rgb_of = [](const std::string& space, std::vector<double> values) {
    const Content content("/ColorSpace <</C 4 0 R>>",
                          {space, PdfStreamText("/N 3", "junk"), PdfStreamText("/N 2", "junk"),
                           PdfStreamText("/N 4 /Alternate /DeviceRGB", "junk")});
    const PdfRes resources(content.Resources());
    std::string rgb;
    const std::string error = RaisedBy([&] {
      // Sets other values on the color of a first look-up. They must not show in the result below,
      // which comes from a second look-up and SetInitialColor.
      PdfRes::ColorSpaceByName(&resources, "/C")->SetValues({0.5, 0.5, 0.5});
      const Ref<Clr> color = PdfRes::ColorSpaceByName(&resources, "/C");
      color->SetInitialColor();
      color->SetValues(values);
      for (const double value : color->GetRgb()) rgb += FormatDouble(value, 1) + " ";
    });
    // One of the two is empty: a fault is raised before the loop has added a number. So one string
    // serves for good and faulty spaces alike.
    return rgb + error;
  };
  // The tint function runs from white at 0 to blue at 1. Without values a Separation space keeps
  // its initial full tint, hence "0 0 1 ", while the DeviceN space is given 0 and is white. Index
  // 1 picks the second triple, 00FF00. The profile of object 5 is junk, so its three components
  // are taken as RGB.
  EXPECT_EQ(rgb_of("[/DeviceRGB]", {1, 0, 0}), "1 0 0 ");
  EXPECT_EQ(rgb_of("[/Separation /Blue /DeviceRGB " + tint + "]", {}), "0 0 1 ");
  EXPECT_EQ(rgb_of("[/DeviceN [/Blue] /DeviceRGB " + tint + "]", {0}), "1 1 1 ");
  EXPECT_EQ(rgb_of("[/Indexed /DeviceRGB 1 <000000 00FF00>]", {1}), "0 1 0 ");
  EXPECT_EQ(rgb_of("[/ICCBased 5 0 R]", {0, 1, 1}), "0 1 1 ");
  EXPECT_EQ(rgb_of("[/Lab <<>>]", {100, 0, 0}), "1 1 1 ");
  EXPECT_EQ(rgb_of("[/CalGray <<>>]", {1}), "1 1 1 ");

  // A highest index of 1 over RGB needs 2 x 3 = 6 bytes and gets 5. "4 0 R" and "/C" lead back to
  // the space itself and must end in an error, not in endless recursion. /I and /RGB are the short
  // names of inline images and do not count in resources. Object 6 has two components, object 7
  // has four over an alternate of three, and the last tint function gives three values for a gray
  // alternate.
  const std::pair<std::string, const char*> kFaulty[] = {
      {"[/Indexed /DeviceRGB 1 <000000 00FF>]", "LimitCheck"},
      {"[/Indexed /DeviceRGB -1 <>]", "SyntaxError"},
      {"[/Indexed /Pattern 0 <00>]", "SyntaxError"},
      {"[/Indexed 4 0 R 0 <00>]", "LimitCheck"},
      {"/C", "LimitCheck"},
      {"[/I /RGB 0 <000000>]", "notimplemented"},
      {"[/ICCBased 6 0 R]", "SyntaxError"},
      {"[/ICCBased 7 0 R]", "SyntaxError"},
      {"[/Separation /Blue /DeviceGray " + tint + "]", "SyntaxError"},
  };
  for (const auto& [space, error] : kFaulty) EXPECT_EQ(rgb_of(space, {}), error) << space;
}

// A profile that unpacks into more than a page may hold is not read past that, and the space is
// its alternate: a colorant here, whose full tint is blue where the gray of the profile is white.
TEST(ColorSpaces, AProfileTooLargeForAPageGivesItsAlternate) {
  const Ref<ColorProfile> gray = ColorMgr::Current().LoadProfile("Gray 5000 2.2");
  std::string profile(gray->GetDataSize(), '\0');
  ASSERT_TRUE(gray->SaveToMemory(AsWritableBytes(profile)));
  std::string runs;  // the profile in runs of its bytes as they are
  // In run-length coding a length byte n below 128 is followed by n + 1 bytes to copy, so a full
  // run of 128 starts with 127.
  for (size_t at = 0; at < profile.size(); at += 128) {
    const std::string_view run = std::string_view(profile).substr(at, 128);
    runs += static_cast<char>(run.size() - 1);
    runs += run;
  }
  std::string padded = runs;  // then zeros, 128 at a time, to one run past the most a page reads
  // The byte 0x81 is 129 and repeats the next byte 257 - 129 = 128 times. The braces append both
  // characters; as a string literal the text would end at its zero. The loop stops with the first
  // size above the limit.
  for (size_t size = profile.size(); size <= kMaxProfileSize; size += 128) padded += {'\x81', '\0'};
  // With a tint of 1 the two outcomes differ: white shows that the profile was used, blue and one
  // warning that its alternate was.
  for (const auto& [data, rgb, warnings] :
       {std::tuple{runs, "1 1 1 ", 0}, std::tuple{padded, "0 0 1 ", 1}}) {
    const Content content(
        "/ColorSpace <</C [/ICCBased 4 0 R]>>",
        {PdfStreamText("/N 1 /Filter /RunLengthDecode /Alternate [/Separation /Blue /DeviceRGB "
                       "<</FunctionType 2 /Domain [0 1] /N 1 /C0 [1 1 1] /C1 [0 0 1]>>]",
                       data)});
    const WarningLog log;
    const PdfRes resources(content.Resources());
    const Ref<Clr> color = PdfRes::ColorSpaceByName(&resources, "/C");
    color->SetValues({1});
    std::string found;
    for (const double value : color->GetRgb()) found += FormatDouble(value, 1) + " ";
    EXPECT_EQ(found, rgb);
    EXPECT_EQ(log.messages.size(), warnings);
  }
}

// The decode figure is 0 when the array says no more than the default. For gray that is [0 1], and
// surplus numbers are ignored, so [1 0 7 7] counts as [1 0]. For a 4-bit indexed image the default
// is [0 15], so there [0 1] counts as a change. Refused are a decode array too short for RGB, a
// depth of 7 bits, rows of 2000000000 x 3 x 16 bits, a lack of colour space, and a soft mask that
// is the image itself.
TEST(Images, AreDescribedOrRefused) {
  const std::pair<const char*, const char*> kCases[] = {
      {"/CS /G /BPC 8 /Decode [0 1]", "1x8 mask 0 decode 0"},
      {"/CS /G /BPC 8 /D [1 0 7 7]", "1x8 mask 0 decode 1"},
      {"/CS [/I /G 0 <00>] /BPC 4 /D [0 1]", "1x4 mask 0 decode 1"},
      {"/IM true", "1x1 mask 1 decode 0"},
      {"/CS /G /BPC 8 /Mask [0 9]", "1x8 mask 3 decode 0"},
      {"/CS /RGB /BPC 8 /SMask 5 0 R", "3x8 mask 4 decode 0"},
      {"/CS /RGB /BPC 8 /Decode [0 1]", "SyntaxError"},
      {"/CS /G /BPC 7", "SyntaxError"},
      {"/CS /RGB /BPC 16 /Width 2000000000", "SyntaxError"},
      {"/BPC 8", "SyntaxError"},
      {"/CS /G /BPC 8 /SMask 4 0 R", "LimitCheck"},
  };
  for (const auto& [entries, expected] : kCases) {
    const Content content("", {PdfStreamText(Format("/W 1 /H 1 %s", entries), "abc"),
                               PdfStreamText("/W 1 /H 1 /CS /G /BPC 1", "a")});
    std::string description;
    const std::string error = RaisedBy([&] {
      const ImageInfo info = PdfImage::New(nullptr, *content.Object(4).AsStream())->GetInfo();
      description = Format("%dx%d mask %d decode %d", info.NComponents, info.BitsPerComponent,
                           info.MaskType, info.NDecode);
    });
    EXPECT_EQ(description + error, expected) << entries;
  }
}

// Also those whose colour space, function or mesh data cannot be read, or do not fit together.
TEST(Shadings, InvalidOnesGiveAWarning) {
  // A mesh that is complete but for the sizes of its coordinates and components, so that each case
  // using it fails on what it adds.
  const std::string mesh = "/ShadingType 4 /ColorSpace /DeviceGray /BitsPerFlag 8 ";
  for (const std::string& shading : {
           Format("<<%s>>", "/ShadingType 8 /ColorSpace /DeviceGray /Function 5 0 R"),
           Format("<<%s>>", "/ShadingType 2 /Function 5 0 R"),
           Format("<<%s>>", "/ShadingType 2 /ColorSpace /DeviceGray"),
           Format("<<%s>>", "/ShadingType 2 /ColorSpace /DeviceGray /Function 5 0 R /BBox [0]"),
           Format("<<%s>>", "/ShadingType 4 /ColorSpace /DeviceGray"),
           Format("<<%s>>", "/ShadingType 2 /ColorSpace /Nowhere /Function 5 0 R"),
           Format("<<%s>>", "/ShadingType 2 /ColorSpace [/Indexed /DeviceRGB 1 <00>]"),
           Format("<<%s>>", "/ShadingType 2 /ColorSpace /DeviceRGB /Function 5 0 R"),
           Format("<<%s>>", "/ShadingType 2 /ColorSpace /DeviceGray /Function 6 0 R"),
           PdfStreamText(mesh + "/BitsPerCoordinate 5 /BitsPerComponent 8", "\0\0\0\0"),
           PdfStreamText(mesh + "/BitsPerCoordinate 8 /BitsPerComponent 8 /Decode [0 1]", "ab"),
       }) {
    // Object 5 is a valid function with one output, which is why it does not fit DeviceRGB; object
    // 6 has an operator that does not exist.
    const Content content("",
                          {shading, "<</FunctionType 2 /Domain [0 1] /N 1>>",
                           PdfStreamText("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ foo }")});
    const WarningLog log;
    EXPECT_FALSE(PdfShade::New(*content.Object(4).AsDictionary())) << shading;
    // Whatever the cause, exactly one message is given, and the more precise fault underneath is
    // not told as well.
    EXPECT_THAT(log.messages, ElementsAre("Invalid Shader Dictionary")) << shading;
  }
}

TEST(ColorCapture, AveragesOneImage) {
  // A capture that has no single image to go by gives no color, which is shown as -1, a value that
  // no real component has.
  const auto captured = [](const std::string& text) {
    const Ref<PDiColorCapture> capture = PDiColorCapture::New();
    Content().RunOn(*capture, text);
    const Ref<Clr> color = capture->GetColor();
    return color ? color->GetRgb() : RgbColor{-1, -1, -1};
  };
  const auto near = [](RgbColor rgb) { return Pointwise(DoubleNear(0.01), rgb); };
  // At one bit a pixel the four pixels are the high half of 8F, binary 1000: one white and three
  // black, an average of 0.25.
  const std::string quarter = "BI /W 4 /H 1 /BPC 1 /CS /G /F /AHx ID 8F> EI ";
  EXPECT_THAT(captured("0 0 m 1 1 l f " + quarter), near({0.25, 0.25, 0.25}));
  // The high half of 3F is 0011, and a mask paints where its bits are 0. Two pixels are red and
  // two stay white: (1, 0.5, 0.5).
  EXPECT_THAT(captured("1 g 1 0 0 rg BI /W 4 /H 1 /IM true /F /AHx ID 3F> EI"),
              near({1, 0.5, 0.5}));
  EXPECT_THAT(captured("1 g 0 g BI /W 2 /H 1 /BPC 8 /CS /RGB /F /AHx ID FF0000 0000FF> EI"),
              near({0.5, 0, 0.5}));
  // A path filled before the image left the average alone, but a stroke after it, or a second
  // image, means that no one image stands for the whole.
  EXPECT_EQ(captured(quarter + "0 0 m 1 1 l S")[0], -1);
  EXPECT_EQ(captured(quarter + quarter)[0], -1);
}

TEST(TilingPatterns, RecogniseACellThatIsOneImage) {
  // Gives the width of an image pixel in the cell's units, or 0 if the cell is not recognised. For
  // an image of 2 pixels over 8 units that is 8 / 2 = 4. One more path operator, or a second
  // image, is enough to refuse it.
  const auto pixel_size = [](const std::string& cell) {
    const Content content("",
                          {PdfStreamText("/PaintType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8", cell)});
    GxMatrix matrix;
    const Ref<PdfTilePat> pattern = PdfTilePat::New(*content.Object(4).AsDictionary());
    return pattern->GetCellImage(matrix) ? matrix.a : 0;
  };
  const std::string image = "q 8 0 0 8 0 0 cm BI /W 2 /H 1 /BPC 8 /CS /G ID ab EI Q ";
  EXPECT_EQ(pixel_size(image), 4);
  EXPECT_EQ(pixel_size(image + "0 0 m"), 0);
  EXPECT_EQ(pixel_size(image + image), 0);
}

}  // namespace
}  // namespace veltrip
