/*
 * Exercises files, filters and image data sources, mostly by running PostScript and comparing the
 * operands left behind. File tests give a machine readable places or an extra directory and then
 * try names that lead in and out of them. Filter tests send data through encoders, decoders and
 * procedures, often from currentfile, where a number after the data shows that reading stopped at
 * the right byte. The image tests evaluate a data source in PostScript but read the resulting
 * streams directly from C++.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "ps/io/ffs_eexec.h"
#include "ps/io/ffs_image.h"
#include "ps/io/ffs_image_mask.h"
#include "ps/ps_machine.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

using namespace std::string_view_literals;

// `open` makes a file of a string, and `all` reads a file to its end.
constexpr std::string_view kHelpers =
    "/open { /ReusableStreamDecode filter } def /all { 9999 string readstring pop } def";

// A line end is taken but not stored, so hello fits a string of 5 while hello! is a rangecheck,
// and a carriage return with its line feed counts as one end. In the hex program, 4 1 makes A, x
// is skipped, 4 2 makes B, and the lone 4 that is left yields no byte.
TEST(Files, AreRead) {
  ExpectResults(
      {
          {"(a) open dup read 3 -1 roll read", "97 true false"},
          {"(hello\n) open 5 string readline (hi) open 5 string readline",
           "(hello) true (hi) false"},
          {"(\\r\\nx) open dup 5 string readline 3 -1 roll all", "() true (x)"},
          {"(hello!\n) open 5 string readline", "... !rangecheck"},
          {"(4 1x42 4) open dup 2 string readhexstring 3 -1 roll 2 string readhexstring",
           "(AB) true () false"},
          {"(abc) open dup 2 setfileposition dup fileposition exch dup bytesavailable exch "
           "dup resetfile all",
           "2 1 (abc)"},
          {"(abc) open dup closefile dup status exch read", "false false"},
          {"1 currentfile closefile 2", "1"},
          {"(currentfile 1 string readstring pop) cvx exec x", "(x)"},
          {"(%stdin) (r) file fileposition", "-file- !ioerror"},
          {"(%lineedit) (r) file dup bytesavailable exch read", "-1 -file- !ioerror"},
          {"(%stdout) (w) file read", "-file- !invalidfileaccess"},
          {"(%stdout) (w) file () readhexstring", "() true"},
          {"(%stdout) (a) file type (%stderr) (w) file type", "filetype filetype"},
          {"(%stdout) (r) file", "(%stdout) (r) !invalidfileaccess"},
          {"(%stderr) (w+) file", "(%stderr) (w+) !invalidfileaccess"},
          {"(%stdin) (w) file", "(%stdin) (w) !invalidfileaccess"},
          {"(%stdin) (r+) file", "(%stdin) (r+) !invalidfileaccess"},
          {"(%lineedit) (w) file", "(%lineedit) (w) !invalidfileaccess"},
          {"(*) {1} 9 string filenameforall", ""},
      },
      kHelpers);
}

TEST(Files, StandardOutputSurvivesClosing) {
  PsMachine machine;
  // Only the low eight bits are written: 321 - 256 = 65, the letter A. Closing the file object
  // must not close the machine's output, since print still has to reach it.
  machine.Run("(%stdout) (w) file dup 321 write dup (\\377) writehexstring closefile (!) print");
  EXPECT_EQ(machine.TakeOutput(), "Aff!");
}

TEST(Files, AreNotChangedWithoutAnExtraDirectory) {
  const ScratchDirectory directory;
  PsMachine machine;
  machine.ctx.readable.Permit(directory.path());
  machine.Run("/path (" + directory.Write("a.ps", "7") + ") def");
  // The directory is permitted for reading alone, so each way of changing a file must fail there
  // although the file exists. The reads that follow show that it is still intact.
  for (const std::string change :
       {"(w) file", "(a) file", "(r+) file", "deletefile", "dup renamefile"}) {
    EXPECT_TRUE(machine.Run("path " + change).ends_with("!invalidfileaccess")) << change;
  }
  EXPECT_EQ(machine.Run("path run path status"), "7 1 1 0 0 true");
  EXPECT_EQ(machine.Run("(/dev/zero) status (/) (r) file"), "false (/) (r) !invalidfileaccess");
  EXPECT_EQ(machine.Run("(a) (rw) file"), "(a) (rw) !invalidfileaccess");
}

// Whatever leads out of a permitted directory is refused, whether or not its file exists, and
// `status` does not tell.
TEST(Files, AreReadOnlyInPermittedPlaces) {
  const ScratchDirectory inside;
  const ScratchDirectory outside;
  inside.Write("a.ps", "7");
  outside.Write("secret", "8");
  std::filesystem::create_directory_symlink(outside.path(), inside.Path("out"));
  std::filesystem::create_symlink(outside.Path("secret"), inside.Path("link"));
  // This link is permitted by its own name below, so it may be followed to its file.
  std::filesystem::create_symlink(inside.Path("a.ps"), outside.Path("in"));
  // Names outside the places are refused by their letters, though they lead inside.
  std::filesystem::create_symlink(inside.Path("a.ps"), outside.Path("unnamed"));
  std::filesystem::create_directory_symlink(inside.path(), outside.Path("inside"));
  // Leads to the same directory as the link above, but only this name is permitted. Reaching a
  // permitted file is therefore not enough; the name used to get there counts as well.
  std::filesystem::create_directory_symlink(inside.path(), outside.Path("via"));
  const std::string in = inside.path() + "/";
  const std::string out = outside.path() + "/";
  struct Case {
    std::string program;
    std::string expected;
  };
  std::vector<Case> cases = {
      {"(" + in + "a.ps) run (" + in + "a.ps) status", "7 1 1 0 0 true"},
      {"(" + in + "a.ps) (r) file 9 string readstring", "(7) false"},
      {"(" + out + "in) run", "7"},
      {"(" + in + "missing) (r) file", "(" + in + "missing) (r) !undefinedfilename"},
      {"(" + in + "*) { } 99 string filenameforall count", "0"},
      {"(%stdin) (r) file type", "filetype"},
      {"(" + out + "via/a.ps) run (" + out + "via/./a.ps) status", "7 1 1 0 0 true"},
  };
  for (const std::string& name : {
           out + "secret",
           out + "missing",
           in + "../" + outside.path().substr(outside.path().rfind('/') + 1) + "/secret",
           in + "out/secret",
           in + "out/missing",
           in + "link",
           out + "unnamed",
           out + "inside/a.ps",
           out + "via/../inside/a.ps",
           in + "../" + outside.path().substr(outside.path().rfind('/') + 1) + "/unnamed",
           in + "missing/../../../etc/passwd",
           std::string("../../../../../../../../etc/passwd"),
           std::string("/proc/self/environ"),
           std::string("/proc/self/maps"),
           std::string("/dev/stdin"),
           std::string("/etc/passwd"),
       }) {
    // Three operators are tried on each name, so that a refusal in one cannot hide a way through
    // another. status answers false where the others raise an error.
    cases.push_back({"(" + name + ") (r) file", "(" + name + ") (r) !invalidfileaccess"});
    cases.push_back({"(" + name + ") run", "!invalidfileaccess"});
    cases.push_back({"(" + name + ") status", "false"});
  }
  for (const Case& test : cases) {
    // A new machine for each case keeps operands and open files of one from reaching the next.
    PsMachine machine;
    machine.ctx.readable.Permit(inside.path());
    machine.ctx.readable.Permit(outside.Path("in"));
    machine.ctx.readable.Permit(outside.Path("via"));
    EXPECT_EQ(machine.Run(test.program), test.expected) << test.program;
  }
}

TEST(Files, AreChangedOnlyInsideTheExtraDirectory) {
  const ScratchDirectory directory;
  PsMachine machine;
  machine.ctx.options.extra_directory = directory.path();
  // Just the part after the last separator names the file, so this writes y inside the directory.
  // Below, /etc/y finds the same file, and the UTF-16 string, ../z after its byte order mark,
  // renames it to z.
  EXPECT_EQ(
      machine.Run("(x\\\\../../y) (w) file dup (text) writestring dup closefile (!) writestring"),
      "-file- (!) !ioerror");
  EXPECT_EQ(machine.Run("(/etc/y) <FEFF002E002E002F007A> renamefile"), "");
  EXPECT_EQ(directory.Read("z"), "text");
  EXPECT_EQ(machine.Run("(z) deletefile (z) deletefile"), "(z) !undefinedfilename");
  // Nothing usable is left of these names: the first is empty, the next two come down to .. and a
  // single dot, and the last holds a zero byte.
  for (const std::string name : {"()", "(..)", "(a/.)", "(a\\000b)"}) {
    EXPECT_TRUE(machine.Run(name + " (w) file").ends_with("!invalidfileaccess")) << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(directory.path()));

  const ScratchDirectory outside;
  outside.Write("kept", "text");
  // The name is plain and lies inside the directory, but writing through it would change a file
  // elsewhere, so the link itself must be refused.
  std::filesystem::create_symlink(outside.Path("kept"), directory.Path("link"));
  EXPECT_EQ(machine.Run("(link) (w) file"), "(link) (w) !invalidfileaccess");
  EXPECT_EQ(outside.Read("kept"), "text");
}

// exec leaves a literal name as it is and runs a procedure, so roundtrip takes either a bare
// filter name or a procedure that pushes parameters first. The decoder reads the whole string of
// 999 bytes, zeros after the data included, so it has to find the end by itself. NullEncode marks
// no end, hence the count of 8. The fax data is 64 bits, four rows of 16, and the DCT data is
// uniform so that a lossy coder can return it exactly.
TEST(Filters, DecodeWhatTheyEncoded) {
  ExpectResults(
      {
          {"/ASCIIHexEncode /ASCIIHexDecode roundtrip", "true"},
          {"/ASCII85Encode /ASCII85Decode roundtrip", "true"},
          {"{ << /EarlyChange 0 >> /LZWEncode } { << /EarlyChange 0 >> /LZWDecode } roundtrip",
           "true"},
          {"/FlateEncode /FlateDecode roundtrip", "true"},
          {"{ 0 dict 4 /RunLengthEncode } /RunLengthDecode roundtrip", "true"},
          {"{ fax /CCITTFaxEncode } { fax /CCITTFaxDecode } roundtrip", "true"},
          {"/NullEncode { 8 () /SubFileDecode } roundtrip", "true"},
          {"/data 8 string def { << /Columns 4 /Rows 2 /Colors 1 >> /DCTEncode } /DCTDecode "
           "roundtrip",
           "true"},
      },
      "/data (aaaabcdd) def /fax << /K -1 /Columns 16 >> def "
      "/roundtrip { /coded 999 string def coded 3 -1 roll exec filter dup data writestring "
      "closefile "
      "coded exch exec filter 99 string readstring pop data eq } def");
}

// Some faults show only later than the filter operator: three bytes do not fit the string of 2,
// which is found when the data is written or flushed.
TEST(Filters, CheckTheirOperands) {
  ExpectResults({
      {"() /Foo filter", "() /Foo !undefined"},
      {"1 /ASCIIHexDecode filter", "1 /ASCIIHexDecode !typecheck"},
      {"() /DCTEncode filter", "() /DCTEncode !typecheck"},
      {"() << /Predictor 5 >> /FlateDecode filter", "... !typecheck"},
      {"() << /EODCount 0 >> /SubFileDecode filter", "... !typecheck"},
      {"(ab) /EncryptDecode filter", "... !ioerror"},
      {"2 string /NullEncode filter dup (abc) writestring flushfile", "... !ioerror"},
      {"() 200 { /ASCIIHexDecode filter } repeat", "... !limitcheck"},
  });
}

// A count of 2 lets two markers through before the end, giving a%b%, while 0 stops before the
// first. In ababac the match fails at the second b, and the ab just read must serve as the start
// of a new match, or the marker at offset 2 would be missed. A marker begun but not finished when
// the data ends is ordinary data, as in xaba.
TEST(Filters, SubFileEndsAtItsMarkerOrCount) {
  ExpectResults(
      {
          {"currentfile 0 (%%EOF) /SubFileDecode filter all\nabc%%EOF 1", "(abc) 1"},
          {"(a%b%c) 2 (%) /SubFileDecode filter all", "(a%b%)"},
          {"(aab) << /EODCount 0 /EODString (ab) >> /SubFileDecode filter all", "(a)"},
          {"(ababac!) 0 (abac) /SubFileDecode filter all (xaba) 0 (abac) /SubFileDecode filter all",
           "(ab) (xaba)"},
          {"5000 string 0 3000 string dup 2999 1 put /SubFileDecode filter all length", "5000"},
          {"currentfile 3 () /SubFileDecode filter all abc1", "(abc) 1"},
          {"(END) .skipeof ((( END 1", "1"},
      },
      kHelpers);
}

// The filters apply in turn: 3431 decodes to the text 41, and that to A. Resetting the file makes
// the decoded data readable from its start again.
TEST(Filters, ReusableStreamDecodesItsChain) {
  ExpectResults(
      {
          {"(3431>) << /Filter [/ASCIIHexDecode /ASCIIHexDecode] >> open dup all exch dup "
           "resetfile all",
           "(A) (A)"},
          {"(a.b) << /Filter /SubFileDecode /DecodeParms << /EODCount 0 /EODString (.) >> >> open "
           "all",
           "(a)"},
      },
      kHelpers);
}

// The log shows the calls a writing filter makes: one with an empty string to get a buffer, one
// for each full buffer of 2, one for the remaining c, and a last one with false on closing. The
// procedure copies the data before logging it because the buffer is used again. In the last
// program each buffer is made after a save, so the filter must be done with it by the time of the
// restore.
TEST(Filters, CallProcedures) {
  ExpectResults(
      {
          {"/n 0 def { /n n 1 add def n 3 lt { (41) } { () } ifelse } /ASCIIHexDecode filter all",
           "(AA)"},
          {"/log 9 array def /n 0 def /buffer 2 string def "
           "{ log n 4 2 roll exch dup length string copy exch 2 array astore put /n n 1 add def "
           "buffer } "
           "/NullEncode filter dup (abc) writestring closefile log 0 n getinterval",
           "[[() true] [(ab) true] [(c) true] [() false]]"},
          {"{ 1 } /ASCIIHexDecode filter read", "... !typecheck"},
          // A filter in the middle of its work is out of the procedure's reach.
          {"/f { f closefile (41) } /ASCIIHexDecode filter def f read", "... !ioerror"},
          {"/f { f cvx exec (41) } /ASCIIHexDecode filter def f read", "... !ioerror"},
          {"/f { pop pop 9 string } /NullEncode filter def "
           "2 { save f (a) writestring f flushfile restore } repeat f closefile",
           ""},
      },
      kHelpers);
}

TEST(Eexec, LeavesItsSourceJustAfterThePrivatePart) {
  const Ref<FFsBuf> cipher = FFsBuf::NewOwnedWriter();
  const Ref<FFsEExec> encoder = FFsEExec::NewEncoder(cipher);
  // The private part counts the dictionaries, reads three bytes from its own decoded stream and
  // closes that stream, which has to hand control back to the clear text.
  encoder->PutString(
      "countdictstack currentfile 3 string readstring a c pop currentfile closefile\n");
  encoder->Close();
  std::string hex;
  // Makes hex of mixed case. The first five bytes give ten unbroken digits, so the start can be
  // recognised as hex; from the sixth byte on, each is followed by a line end that the decoder
  // must skip.
  for (const uint8_t byte : cipher->GetBuffer())
    hex += Format(byte % 5 ? "%02x" : "%02X", byte) + (hex.size() > 8 ? "\n" : "");

  for (const std::string& form : {std::string(AsText(cipher->GetBuffer())), hex}) {
    // eexec adds one dictionary while it runs, hence 4 inside and 3 after. The final count also
    // shows that the source stands just behind the encrypted bytes, in binary and hex alike.
    EXPECT_EQ(PsMachine().Run("currentfile eexec\r\n " + form + " countdictstack"), "4 (a c) 3");
  }
  EXPECT_EQ(PsMachine().Run("(ab) eexec"), "(ab) !invalidaccess");
}

class ImageData : public testing::Test {
 protected:
  PsObject Evaluate(std::string_view program) {
    ctx.exec.ExecuteText(program);
    return ctx.operands.PopObject();
  }

  // The string shrinks to the number of bytes read, so a stream that ends early gives a shorter
  // text and not padding.
  static std::string Take(FFs& stream, size_t count) {
    std::string bytes(count, '?');
    bytes.resize(stream.Read(AsWritableBytes(bytes)));
    return bytes;
  }

  static ImageInfo Describe(int width, int height, int components, int bits) {
    ImageInfo info;
    info.Width = width;
    info.Height = height;
    info.NComponents = components;
    info.BitsPerComponent = bits;
    return info;
  }

  PsMachine machine;
  PsiContext& ctx = machine.ctx;
};

// Strings start over when they run out: ab and xyz for four pixels give a x, b y, a z, b x. A
// procedure or file shared by both components is read in turn, so abc yields only the pair ab, and
// an empty source ends the data at once. Rows begin on a byte: of <60C0>, 60 holds the 2-bit
// samples 1 and 2 (55, AA) and C0 holds 3 and 0 (FF, 00). Samples of 12 bits keep their top 8, so
// 123 becomes 12.
TEST_F(ImageData, ComponentsAreMerged) {
  const struct {
    int bits;
    std::string_view sources;
    std::string_view expected;
  } kCases[] = {
      {8, "[(ab) (xyz)]", "axbyazbx"},
      {8, "/f (aaxxbbyy) 8 () /SubFileDecode filter def /s 2 string def [{f s readstring pop} dup]",
       "axaxbyby"},
      {8, "[(abc) 3 () /SubFileDecode filter dup]", "ab"},
      {8, "[(ab) ()]", ""},
      {2, "[<60C0> <F0>]", "\x55\xFF\xAA\xFF\xFF\xFF\0\xFF"sv},
      {12, "[<123456> <ABCDEF>]", "\x12\xAB\x45\xDE\x12\xAB\x45\xDE"},
  };
  for (const auto& test : kCases) {
    ImageInfo info = Describe(2, 2, 2, test.bits);
    EXPECT_EQ(Take(*FFSIMAGE_OpenDataSource(ctx, info, Evaluate(test.sources), true), 8),
              test.expected)
        << test.sources;
    EXPECT_EQ(info.BitsPerComponent, 8);
  }
}

TEST_F(ImageData, AnInterleavedMaskIsSplitOff) {
  ImageInfo image = Describe(2, 2, 1, 8);
  ImageInfo mask = Describe(2, 2, 1, 8);
  // Each pixel is a mask sample followed by an image sample. The mask samples 1 0 and 0 255 become
  // one bit a pixel, with any value but zero as 1, and each row fills its own byte: 10 is 80 and
  // 01 is 40.
  auto master = FFsImageMaskMaster::New(ctx, image, mask, Evaluate("(\\1a\\0b\\0c\\377d)"), 1);
  EXPECT_EQ(Take(*master->MaskStream(), 2), "\x80\x40");
  EXPECT_EQ(Take(*master->ImageStream(), 4), "abcd");

  // Four image rows share two mask rows, so each mask row comes before two rows of the image: M
  // abcd, N efgh. The image is read first this time, so the mask rows met on the way must be kept
  // for the other stream.
  image.Height = 4;
  master = FFsImageMaskMaster::New(ctx, image, mask, Evaluate("(MabcdNefgh)"), 2);
  EXPECT_EQ(Take(*master->ImageStream(), 8), "abcdefgh");
  EXPECT_EQ(Take(*master->MaskStream(), 2), "MN");

  // Three image rows cannot be shared evenly between two mask rows.
  image.Height = 3;
  EXPECT_EQ(RaisedBy([&] { FFsImageMaskMaster::New(ctx, image, mask, Evaluate("()"), 2); }),
            "typecheck");
}

}  // namespace
}  // namespace veltrip
