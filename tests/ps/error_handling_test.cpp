/*
 * Checks how errors travel: to a handler in errordict, to an enclosing stopped, into the printed
 * report, or out to the host as the result of a run step. The first tests look at operands and
 * output after whole programs. The Job fixture instead starts the context anew for each program
 * and steps it from page to page, collecting the result of each step. Options set on the context
 * before Run apply to the job it starts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ps/interpreter.h"
#include "ps/ps_machine.h"
#include "support/test_support.h"
#include "veltrip/runtime.h"

namespace veltrip {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

// A handler finds the failed command on top of the restored operands. With typecheck set to { pop
// }, 1 (a) add leaves 1 (a), the handler drops add, and the program goes on with 2.
TEST(Errors, GoThroughErrordict) {
  ExpectResults({
      {"{ 1 0 div } stopped $error /command get $error /newerror get", "1 0 true --div-- true"},
      {"errordict /undefined { (handled) } put nothing 1", "nothing (handled) 1"},
      {"errordict /typecheck { pop } put { 1 (a) add 2 } exec", "1 (a) 2"},
      {"{ nothing } stopped 1", "true 1"},
      {"errordict /undefined undef errordict /unregistered undef nothing", "!result 1"},
  });
}

TEST(Errors, RunawayProgramsEndInTheirError) {
  ExpectResults({
      {"/a { a } def a", "!execstackoverflow"},
      {"/a (a) cvx def a", "!execstackoverflow"},
      {"2 { { { 1 } loop } stopped clear } repeat $error /errorname get", "/stackoverflow"},
      {"/a { { a } 1 () /SubFileDecode filter read } def a", "... !execstackoverflow"},
      {"/a 1 array def a 0 a put { a == } stopped { clear stop } if", "!limitcheck"},
      {"[] 200 { [ exch ] } repeat { copytoglobal } stopped { clear stop } if", "!limitcheck"},
  });
  // Each array is popped at once, yet the loop still reaches the limit of 4 MiB. The operand 1000
  // of the failing call is put back, so it shows in the result.
  PsMachine machine;
  machine.ctx.vm.SetLimit(size_t{4} << 20);
  EXPECT_EQ(machine.Run("{ 1000 array pop } loop"), "1000 !result 3");
  EXPECT_THAT(machine.TakeOutput(), HasSubstr("VMerror: Virtual memory exhausted"));
}

// `call` has a native operator run a procedure, which is to answer a string.
TEST(Errors, AreHandledInTheRunThatHoldsTheStopped) {
  // 97 is the code of the letter a, the first byte that read gets from the procedure's string. An
  // error or stop that the inner run does not catch passes through read to the outer stopped, so
  // the 1 after call is not reached; exit cannot cross in this way and becomes invalidexit.
  ExpectResults(
      {
          {"{ { nothing } stopped pop (a) } call", "97 true"},
          {"{ { nothing } call 1 } stopped exch pop $error /command get", "true nothing"},
          {"{ { stop } call 1 } stopped exch pop", "true"},
          {"{ { exit } call } loop", "... !invalidexit"},
          {"{ showpage (a) } call", "97 true"},
      },
      "/call { 1 () /SubFileDecode filter read } def");
}

TEST(Errors, AreReported) {
  PsMachine machine;
  // The offset is the place where the error was raised, not where it is reported: the text up to
  // and including the space after stopped is 20 bytes long. The empty entry put in errordict does
  // not keep handleerror from printing.
  machine.Run("{ nothing } stopped pop errordict /handleerror {} put handleerror");
  EXPECT_THAT(machine.TakeOutput(),
              testing::MatchesRegex("Error Type:     undefined\nCurrent Object: nothing\n"
                                    "Module:         [a-z_.]+\nLine Number:    [0-9]+\n"
                                    "File Offset:    20\n"));
}

// Holds a machine whose context is shut down and started again for each job, so that one test can
// run several jobs in turn.
class Job : public testing::Test {
 protected:
  void Start(std::vector<std::string> arguments) {
    // The reference keeps the driver alive through the shutdown, so the new start can use the same
    // one.
    const Ref<PsiDriver> driver = ctx.device.driver;
    ASSERT_EQ(PSI_Shutdown(ctx), 0);
    ctx.device.driver = driver;
    ASSERT_EQ(PSI_Startup(ctx, arguments), 0);
  }

  // The results of the run steps, up to the first that shows no page.
  std::vector<int> Run(std::string_view program) {
    Start({""});
    PSI_DefineSource(ctx, StreamOf(program));
    return Steps();
  }

  // Steps for as long as pages are reported, so the last result tells how the job ended: -1 for a
  // normal end, as the tests below show, or the number of an error.
  std::vector<int> Steps() {
    std::vector<int> results = {PSI_RunToNextPage(ctx)};
    while (results.back() == kPsiPageDone) results.push_back(PSI_RunToNextPage(ctx));
    return results;
  }

  PsMachine machine;
  PsiContext& ctx = machine.ctx;
};

TEST_F(Job, StopsAtEachPage) {
  EXPECT_EQ(Run("2 { showpage } repeat showpage"), (std::vector{0, 0, 0, -1}));
  EXPECT_THAT(machine.TakeOutput(),
              StartsWith("Morvale Systems - Veltrisan PS    Revision: 6.7.7\n"));
  EXPECT_EQ(Run("showpage quit showpage"), (std::vector{0, -1}));
}

TEST_F(Job, ReportsAnUncaughtErrorAndEnds) {
  EXPECT_EQ(Run("showpage 1 0 div showpage"), (std::vector{0, 2}));
  const std::string output = machine.TakeOutput();
  EXPECT_THAT(output, HasSubstr("Error Type:     undefinedresult\nCurrent Object: div\n"));
  EXPECT_THAT(output, HasSubstr("Exit: Fatal error: exit\n"));
}

TEST_F(Job, GivesAnUncaughtErrorToTheHost) {
  ctx.options.errors_to_host = true;
  EXPECT_EQ(Run("{ nothing } stopped showpage nothing showpage"), (std::vector{0, 11}));
  // A job that ended in an error gives the same error again when it is stepped once more.
  EXPECT_EQ(PSI_RunToNextPage(ctx), 11);
  EXPECT_THAT(machine.TakeOutput(), testing::Not(HasSubstr("Error Type")));
  EXPECT_EQ(Run("(no-such-file) run"), (std::vector{6}));
}

// An error that the system's procedures raise, and the report handles, reaches the host's log as
// an error of an operator does.
TEST_F(Job, LogsTheErrorThatEndsIt) {
  // Static, so that the lambda can reach it without a capture. The handler and level found before
  // are put back at the end, since other tests share them.
  static std::vector<std::string> logged;
  const ERR_LogHandler handler =
      ERR_SetLogHandler([](uint32_t, const char* text) { logged.emplace_back(text); });
  const uint32_t level = ERR_SetLogLevel(ERR_LOG_GENERAL);
  ctx.options.errors_to_host = true;
  for (const auto& [program, message] : std::vector<std::pair<std::string, std::string>>{
           {"/Foo /ProcSet findresource", "PostScript error: undefinedresource in findresource\n"},
           {"nothing", "PostScript error: undefined in nothing"},
       }) {
    logged.clear();
    Run(program);
    EXPECT_THAT(logged, testing::Contains(StartsWith(message))) << program;
  }
  ERR_SetLogLevel(level);
  ERR_SetLogHandler(handler);
}

TEST_F(Job, RunsTheFilesNamedUntilOneFails) {
  const ScratchDirectory directory;
  const std::string good = directory.Write("good.ps", "showpage");
  Start({"", good, directory.Write("bad.ps", "nothing"), good});
  // The second showpage file is not run: its page would have added another 0.
  EXPECT_EQ(Steps(), (std::vector{0, 11}));
}

TEST_F(Job, PromptsUntilStandardInputEnds) {
  EXPECT_EQ(Run("{ executive } stopped pop"), (std::vector{-1}));
  EXPECT_THAT(machine.TakeOutput(), testing::EndsWith("PS> "));
}

TEST_F(Job, UsesTheHostsOperatorsAndStepLimit) {
  int calls = 0;
  ctx.options.operators = {{"tick", [&](PsiContext&, int) { return ++calls, 0; }},
                           {"fail", [](PsiContext&, int) { return 1; }}};
  ctx.options.step_limit = 10;
  const std::vector<int> results = Run("100 { tick } repeat fail");
  EXPECT_EQ(calls, 100);
  // Steps that the limit cuts short answer as finished pages do, so Steps carries on, and far more
  // results than pages come back. The exact count of 100 shows that no call is lost or repeated
  // where a step is broken off.
  EXPECT_GT(results.size(), 20);
  EXPECT_EQ(results.back(), 1);
  ctx.options.step_limit = 0;
  machine.TakeOutput();
  Run("{ 1 fail } stopped $error /command get == count ==");
  // Inside stopped, a host operator's failure is an ordinary error. The operand 1 and the true
  // from stopped are the two objects counted.
  EXPECT_THAT(machine.TakeOutput(), testing::EndsWith("--fail--\n2\n"));
}

}  // namespace
}  // namespace veltrip
