// Starting the interpreter and shutting it down.
#include <vector>

#include "driver/ps_dv_dump.h"
#include "pdf/pdf.h"
#include "ps/graphics/dsc_comments.h"
#include "ps/graphics/graphics.h"
#include "ps/interpreter.h"
#include "ps/io/ps_file.h"
#include "ps/system_dict.h"
#include "runtime/settings.h"
#include "stream/search_path.h"

namespace veltrip {
namespace {

constexpr size_t kMaxOperands = 65536;
constexpr size_t kOperandReserve = 512;
constexpr int32_t kDefaultMemoryLimitMB = 448;
constexpr int32_t kLargestMemoryLimitMB = 2047;
constexpr int kBytesPerMegabyteShift = 20;

// The memory that a job may hold, from the setting PSIMemoryLimitMB.
size_t MemoryLimit() {
  int32_t megabytes = ini_GetInt("PSIMemoryLimitMB", kDefaultMemoryLimitMB);
  if (megabytes <= 0 || megabytes > kLargestMemoryLimitMB) megabytes = kLargestMemoryLimitMB;
  return static_cast<size_t>(megabytes) << kBytesPerMegabyteShift;
}

using Arguments = std::span<const std::string>;

struct Stage {
  ErrorCode failure;
  void (*run)(PsiContext&, Arguments);
};

void InitMemory(PsiContext& ctx, Arguments) {
  ctx.operands.Init(kMaxOperands, kOperandReserve, PSE::stackoverflow);
  ctx.dicts.Init();
  ctx.vm.Init();
  ctx.vm.SetLimit(MemoryLimit());
  ctx.vm.SetProgress(&ctx.device.progress);
}

void OpenDevice(PsiContext& ctx, Arguments) {
  ctx.device.pdf_input = ctx.document.IsPdf();
  ctx.device.page_marks = 0;
  PsDvDump_Begin(ctx.device);
  PSGX_OpenDevice(ctx);
}

void LoadSystemDict(PsiContext& ctx, Arguments) {
  PSI_LoadSystemDict(ctx);
  PSI_AddHostOperators(ctx);
  ctx.Get<PsComments>();
}

void DefineArguments(PsiContext& ctx, Arguments arguments) {
  std::vector<PsObject> strings;
  for (const std::string& argument : arguments) strings.push_back(ctx.vm.NewString(argument));
  ctx.dicts.SystemDict().Put("@args", ctx.vm.NewArray(strings));
}

void ScheduleJob(PsiContext& ctx, Arguments arguments) {
  if (ctx.options.run) {
    ctx.options.run(ctx);
  } else if (!arguments.empty()) {
    PSI_Executive(ctx);
  } else {
    return;
  }
  ctx.exec.Push(ctx.operands.PopObject().AsProcedure());
}

constexpr Stage kCommonStages[] = {
    {PSFE::inimem, InitMemory},
    {PSFE::Exec, [](PsiContext& ctx, Arguments) { ctx.exec.Init(); }},
    {PSFE::inifil, [](PsiContext& ctx, Arguments) { PSFILE_InitStandardFiles(ctx); }},
    {PSFE::inigfx, OpenDevice},
};

// A PDF document runs no PostScript, and is spared these.
constexpr Stage kPostScriptStages[] = {
    {PSFE::sysdic, LoadSystemDict},
    {PSFE::sysarg, DefineArguments},
    {PSFE::startup, ScheduleJob},
};

int RunStages(PsiContext& ctx, std::span<const Stage> stages, Arguments arguments) {
  for (const Stage& stage : stages) {
    const auto error = rt_seh_filter([&] { stage.run(ctx, arguments); });
    if (!error) continue;
    rt_Log(ERR_LOG_GENERAL, "%s @ %s # %d\n", error->message, error->file, error->line);
    PSI_ReportFatal(ctx, stage.failure);
    return PSI_ErrorToResult(stage.failure);
  }
  return 0;
}

void OpenArgumentAsPdf(PsiContext& ctx, Arguments arguments) {
  if (!ctx.options.pdf_enabled || arguments.size() < 2 || arguments[1].empty()) return;
  PsiDocument& document = ctx.document;
  if (!document.pdf) {
    document.pdf = Pdf::OpenFile(arguments[1]);
    document.pdf_held_by_api = false;
  }
  if (!document.pdf) return;
  if (ctx.options.progress)
    document.pdf->SetProgressCallback(ctx.options.progress, ctx.options.progress_data);
  document.pdf_page_count = document.pdf->GetPageCount();
}

int Start(PsiContext& ctx, Arguments arguments) {
  if (rt_seh_filter([&] {
        PSI_SetSearchPath(ctx);
        PSFILE_PermitReading(ctx, arguments);
      })) {
    return PSI_ErrorToResult(Error::Failure);
  }
  if (auto error = rt_seh_filter([&] { OpenArgumentAsPdf(ctx, arguments); })) {
    ctx.document.pdf = nullptr;
    return PSI_ErrorToResult(error->code);
  }
  const int result = RunStages(ctx, kCommonStages, arguments);
  if (result != 0 || ctx.document.IsPdf()) return result;
  return RunStages(ctx, kPostScriptStages, arguments);
}

void EndPdfRun(PsiDocument& document) {
  document.pdf_device = nullptr;
  if (!document.pdf_held_by_api) document.pdf = nullptr;
  document.first_page = 0;
  document.pages_run = 0;
}

// Streams flush into memory that the VM frees, and services refer to it.
void FreeInterpreter(PsiContext& ctx) {
  ctx.exec.Shutdown();
  ctx.vm.CloseStreams();
  // Last made, first ended. NOLINTNEXTLINE(modernize-loop-convert)
  for (auto service = ctx.services.rbegin(); service != ctx.services.rend(); ++service)
    service->reset();
  ctx.device.state = nullptr;
  ctx.vm.Shutdown();
  ctx.operands.Free();
  ctx.dicts.Free();
}

}  // namespace

void PSI_SetSearchPath(PsiContext& ctx) {
  const PsiOptions& options = ctx.options;
  if (options.search_directories.empty()) {
    FFS_DefaultSearchPath("PSI_PATH");
  } else {
    FFS_ClearSearchPath();
    FFS_AppendSearchPath(options.search_directories);
  }
  if (!options.extra_directory.empty()) FFS_AppendSearchPath(options.extra_directory);
}

int PSI_Startup(PsiContext& ctx, std::span<const std::string> arguments) {
  ctx.job = {};
  ctx.job.failure_result = Start(ctx, arguments);
  return ctx.job.failure_result;
}

int PSI_Shutdown(PsiContext& ctx) {
  ctx.exec.enabled = false;
  bool failed = false;
  const auto attempt = [&](FunctionRef<void()> step) { failed |= rt_seh_filter(step).has_value(); };
  attempt([&] { EndPdfRun(ctx.document); });
  attempt([&] {
    if (ctx.device.driver) ctx.device.Send(DvRequest::kClose);
  });
  attempt([&] { FreeInterpreter(ctx); });
  attempt([&] { PSFILE_CloseStandardFiles(ctx); });
  attempt([&] { PsDvDump_End(ctx.device); });
  return failed ? 1 : 0;
}

}  // namespace veltrip
