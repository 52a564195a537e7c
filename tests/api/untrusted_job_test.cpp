// What a hostile PostScript job tries, run through the API as a print server runs a stranger's
// file. Under the sanitizers these also show that nothing reaches freed memory or foreign code.
#include <unistd.h>

#include <array>
#include <filesystem>

#include "api/test_host.h"
#include "runtime/scope.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

using UntrustedJobs = ApiTest;

// Each ends in a page or in an error of its own.
void ExpectEachToEndWithAResult(std::initializer_list<std::string> programs) {
  for (const std::string& program : programs) {
    EXPECT_GE(Job(program + " showpage", SpecOf(8, 8)).DrawNext(), VELTRIP_OK) << program;
  }
}

TEST_F(UntrustedJobs, CannotWriteDeleteOrRenameFiles) {
  const ScratchDirectory directory;
  const std::string kept = "(" + directory.Write("kept", "text") + ")";
  const std::string fresh = "(" + directory.Path("fresh") + ")";
  const std::string here = "(veltrip-fresh)";  // in the working directory
  ExpectEachToEndWithAResult({
      fresh + " (w) file (x) writestring",
      here + " (w) file (x) writestring",
      kept + " (a) file (x) writestring",
      kept + " (r+) file (x) writestring",
      kept + " (w+) file (x) writestring",
      kept + " (r) file dup 0 setfileposition (x) writestring",
      kept + " (r) file /ASCIIHexEncode filter (41) writestring",
      kept + " deletefile",
      kept + " " + fresh + " renamefile",
      "(" + directory.Path("*") + ") { deletefile } 99 string filenameforall",
      "(%pipe%touch " + directory.Path("fresh") + ") (w) file",
      "(%os%" + directory.Path("fresh") + ") (w) file",
      "<< /OutputFile " + fresh + " >> setpagedevice showpage",
  });
  EXPECT_EQ(directory.Read("kept"), "text");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 1);
  EXPECT_FALSE(std::filesystem::exists("veltrip-fresh"));
}

// A job reads the library's resources, and other files only where the host permits.
TEST_F(UntrustedJobs, ReadOnlyWhatTheHostPermits) {
  const ScratchDirectory directory;
  const std::string read_and_mark = "(" + directory.Write("note", "text") +
                                    ") (r) file 9 string readstring pop pop 0 0 4 4 rectfill "
                                    "(fonts.dat) (r) file 9 string readstring pop pop 4 4 4 4 "
                                    "rectfill (%stdin) (r) file read { pop } { 0 4 4 4 rectfill } "
                                    "ifelse showpage";
  const auto draw = [&](int expected_result) {
    Job job(read_and_mark, SpecOf(8, 8));
    EXPECT_EQ(job.DrawNext(), expected_result);
    return Picture::Of(job.target);
  };
  EXPECT_EQ(draw(VELTRIP_ERROR_DATA).At(1, 1), kWhite);
  ini_SetString("PSIPermittedPaths", ("/nowhere:" + directory.path()).c_str());
  const ScopeExit forget([] { ini_SetString("PSIPermittedPaths", ""); });
  // The process's standard input holds something that is not the job's.
  std::array<int, 2> pipe_ends{};
  ASSERT_EQ(pipe(pipe_ends.data()), 0);
  ASSERT_EQ(write(pipe_ends[1], "x", 1), 1);
  close(pipe_ends[1]);
  const int kept_input = dup(STDIN_FILENO);
  dup2(pipe_ends[0], STDIN_FILENO);
  close(pipe_ends[0]);
  const ScopeExit restore_input([&] {
    dup2(kept_input, STDIN_FILENO);
    close(kept_input);
  });
  const Picture permitted = draw(VELTRIP_OK);
  EXPECT_EQ(permitted.At(1, 1), kBlack);
  EXPECT_EQ(permitted.At(6, 6), kBlack);
  EXPECT_EQ(permitted.At(1, 6), kBlack);  // nothing was read from standard input
}

// Each takes memory without end, in VM or outside it, and meets the host's ceiling; the page keeps
// what the job drew before.
TEST_F(UntrustedJobs, MeetTheMemoryCeilingWithTheirPageKept) {
  ini_SetInt("PSIMemoryLimitMB", 16);
  const ScopeExit forget([] { ini_SetInt("PSIMemoryLimitMB", 0); });
  const std::string long_path = "newpath 0 0 moveto 0 1 20000 { dup lineto } for ";
  for (const std::string& loop : {
           std::string("[ { 65535 string } loop ]"),
           std::string("[ { 9999 array } loop ]"),
           std::string("/d 9 dict def 0 { 1 add d 1 index dup put } loop"),
           std::string("0 { 1 add dup 12 string cvs cvn pop } loop"),
           long_path + "{ gsave 1 1 lineto } loop",
           long_path + "{ save pop 1 1 lineto } loop",
           long_path + "{ gstate pop 1 1 lineto } loop",
           long_path + "{ strokepath } loop",
           std::string("{ save 999 { clipsave } repeat } loop"),
           std::string("newpath 0 0 moveto { 1 1 lineto } loop"),
           std::string("/s 65535 string def { s } /ReusableStreamDecode filter"),
       }) {
    Job job("0 0 4 4 rectfill " + loop + " showpage", SpecOf(8, 8));
    EXPECT_EQ(job.DrawNext(), VELTRIP_ERROR_OUT_OF_MEMORY) << loop;
    EXPECT_EQ(Picture::Of(job.target).At(1, 1), kBlack) << loop;
  }
}

TEST_F(UntrustedJobs, CannotCallCodeOfTheirChoosing) {
  const std::string hostile_operands = "16#41414141 (AAAA) [16#41414141] << /A 1 >> ";
  ExpectEachToEndWithAResult({
      // Forged native routines, and those that the system's own procedures hold.
      "0 callCeeProc",
      "16#41414141 executeonly callCeeProc",
      "[0] executeonly 0 get callCeeProc",
      "systemdict { exch pop dup type /arraytype eq { { dup type /integertype eq "
      "{ { 1 1 1 4 -1 roll callCeeProc } stopped pop } { pop } ifelse } forall } "
      "{ pop } ifelse } forall",
      // The continuations of looping operators, called directly.
      "/IN_for load exec",
      "1 /IN_forall load exec",
      "/END_run load exec",
      "/IN_eexec load exec",
      // Every request code, to the driver.
      "-1 1 300 { (AAAA) exch { DriverEscape } stopped pop } for",
      // The hidden operators, with operands of every kind.
      "1183615869 internaldict { exch pop dup type /operatortype eq { " + hostile_operands +
          "5 -1 roll stopped pop clear } { pop } ifelse } forall",
      "statusdict { exch pop dup type /operatortype eq { " + hostile_operands +
          "5 -1 roll stopped pop clear } { pop } ifelse } forall",
      // Binary objects of the types that no scanner makes, and names beyond the system's.
      "<80 01 00 10 83 00 00 01 00 00 00 08 00 00 00 00> cvx exec",
      "<80 01 00 10 0f 00 00 00 00 00 00 08 49 49 49 49> cvx exec",
      "<80 01 00 10 09 00 00 04 ff ff ff f0 49 49 49 49> cvx exec",
      "<92 ff> cvx exec",
  });
}

// Each keeps or reaches something of a level that it restores, has the memory used again, and then
// uses what it kept.
TEST_F(UntrustedJobs, CannotReachFreedMemoryThroughRestore) {
  const std::string reuse = "/reuse { 50 { 99 string pop 9 dict pop } repeat } def ";
  const std::string inside = reuse + "save /s exch def ";
  const std::string font =
      "<< /FontType 3 /FontMatrix [1 0 0 1 0 0] /FontBBox [0 0 1 1] /Encoding StandardEncoding "
      "/BuildChar { pop pop 1 0 0 0 1 1 setcachedevice s restore reuse 0 0 1 1 rectfill } >> "
      "/F exch definefont setfont 0 0 moveto (aa) show";
  ExpectEachToEndWithAResult({
      reuse + "/a 1 array def save a 0 (x) put restore reuse a 0 get pop",
      reuse + "save /Courier 9 selectfont 0 0 moveto (ab) show restore reuse (ab) show",
      reuse + "save (ab) /ASCIIHexDecode filter restore reuse read",
      reuse + "save gstate restore reuse setgstate",
      reuse + "save { 1 exch sub } settransfer restore reuse 0.5 setgray 0 0 1 1 rectfill",
      reuse + "save [/Indexed /DeviceRGB 1 <ff000000ff00>] setcolorspace 1 setcolor restore reuse "
              "0 0 1 1 rectfill",
      inside + "[1 2] { s restore reuse } forall",
      inside + "(ab) { s restore reuse } forall",
      inside + "0 0 moveto 1 1 lineto { s restore reuse } { } { } { } pathforall",
      inside + "/Courier 9 selectfont 0 0 moveto { s restore reuse } (ab) kshow",
      inside + "/Courier 9 selectfont 0 0 moveto { pop pop s restore reuse } (ab) cshow",
      inside + "{ s restore reuse 1 } settransfer 0.5 setgray 0 0 1 1 rectfill",
      inside + "[/Separation /S /DeviceGray { pop s restore reuse 0 }] setcolorspace 0 0 1 1 "
               "rectfill",
      inside +
          "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 "
          "/PaintProc { pop s restore reuse } >> matrix makepattern setpattern 0 0 4 4 rectfill",
      inside +
          "<< /FormType 1 /BBox [0 0 1 1] /Matrix matrix /PaintProc { pop s restore reuse } >> "
          "execform",
      inside + font,
      inside + "2 2 8 [1 0 0 1 0 0] { s restore reuse (abcd) } image",
      inside + "{ s restore reuse (ab) } 0 () /SubFileDecode filter 9 string readstring",
      inside + "errordict /typecheck { s restore reuse } put 1 (a) add",
  });
}

}  // namespace
}  // namespace veltrip
