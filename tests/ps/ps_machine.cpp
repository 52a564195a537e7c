/*
 * Starts an interpreter with its standard streams redirected, runs programs on it and turns what
 * they leave into text. A program is queued under `stopped` and resumed after each page until the
 * job ends; the flag that `stopped` pushes must come off before the remaining operands are written
 * out. Output gathers in one string for each thread, which a new machine clears, so machines on
 * one thread should not overlap.
 */
#include "ps/ps_machine.h"

#include <gtest/gtest.h>

#include "ps/core/object_text.h"
#include "ps/interpreter.h"
#include "stream/ffs_std.h"
#include "support/test_support.h"

namespace veltrip {
namespace {

class AcceptingDriver final : public PsiDriver {
  GCO_CLASS(AcceptingDriver, PsiDriver);

 public:
  DvAnswer Handle(DvRequest request, DvArgs* args, DvContext&) override {
    if (request == DvRequest::kOpen) {
      DvCaps& caps = *static_cast<DvOpenArgs*>(args)->caps;
      caps.xdpi = caps.ydpi = 72;
      caps.clip_rect = {0, 0, 612, 792};
    }
    return DvAnswer::kDone;
  }
};

thread_local std::string output;

int32_t CollectOutput(StandardStream which, void*, int32_t byte) {
  if (which == StandardStream::kInput) return kEndOfData;
  if (byte >= 0) output += static_cast<char>(byte);
  return byte;
}

}  // namespace

PsMachine::PsMachine(Ref<PsiDriver> driver) {
  // The redirection comes before startup so that messages from a failed start can be shown by the
  // check below.
  FFsStd::SetRedirect(CollectOutput, nullptr);
  output.clear();
  ctx.device.driver = driver ? std::move(driver) : Ref<PsiDriver>(Make<AcceptingDriver>());
  EXPECT_EQ(PSI_Startup(ctx, {}), 0) << output << " in " << ctx.exec.CommandText();
}

PsMachine::~PsMachine() {
  PSI_Shutdown(ctx);
  FFsStd::SetRedirect(nullptr, nullptr);
}

std::string PsMachine::Run(std::string_view program) {
  ctx.exec.Stopped(ctx.vm.NewFile(StreamOf(program), VmSpace::kGlobal).Executable(), false);
  int result = kPsiPageDone;
  while (result == kPsiPageDone) result = PSI_RunToNextPage(ctx);

  std::string ending;
  if (result != kPsiNoMorePages || ctx.job.aborted) {
    ending = result == kPsiNoMorePages ? "!quit" : "!result " + std::to_string(result);
  } else if (ctx.operands.PopBool()) {
    // The flag was true, so the program was stopped. Without an errorname in $error the ending is
    // `!stop`.
    ending =
        "!" + std::string(
                  ctx.dicts.SystemDict().GetDict("$error")->GetName("errorname").value_or("stop"));
  }
  std::string text;
  for (const PsObject& operand : ctx.operands.Entries()) text += PSUTIL_SourceText(operand) + " ";
  ctx.operands.Truncate(0);
  text += ending;
  if (text.ends_with(' ')) text.pop_back();
  return text;
}

std::string PsMachine::TakeOutput() {
  ctx.standard_output->Flush();
  ctx.standard_error->Flush();
  return std::exchange(output, {});
}

void ExpectResults(std::initializer_list<PsCase> cases, std::string_view prolog) {
  for (const PsCase& test : cases) {
    PsMachine machine;
    ASSERT_EQ(machine.Run(prolog), "");
    std::string result = machine.Run(test.program);
    // The last `!` is taken because the operands in front of it may contain one in their own text.
    if (const size_t error = result.rfind('!');
        test.expected.starts_with("... !") && error != std::string::npos) {
      result.replace(0, error, "... ");
    }
    EXPECT_EQ(result, test.expected) << test.program;
  }
}

}  // namespace veltrip
