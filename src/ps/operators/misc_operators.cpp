#include <algorithm>
#include <cstring>

#include "ps/core/context.h"
#include "ps/core/object_text.h"
#include "ps/operators/bind.h"
#include "ps/operators/idiomizer.h"
#include "ps/operators/operators.h"

namespace veltrip {
namespace {

void Bind(PsiContext& ctx) {
  PsObject& procedure = ctx.operands[0];
  PSI_Bind(ctx, procedure);
  procedure = ctx.Get<Idiomizer>().Match(procedure).value_or(procedure);
}

void Null(PsiContext& ctx) { ctx.operands.Push({}); }

void Nothing(PsiContext&) {}

void RealTime(PsiContext& ctx) {
  ctx.operands.PushInt(ctx.options.real_time ? ctx.options.real_time(ctx) : 0);
}

void UserTime(PsiContext& ctx) {
  ctx.operands.PushInt(ctx.options.user_time ? ctx.options.user_time(ctx) : 0);
}

void SerialNumber(PsiContext& ctx) { ctx.operands.PushInt(ctx.options.serial_number); }

void Wild(PsiContext& ctx) {
  const std::string_view text = ctx.operands[1].AsText();
  const std::string_view pattern = AsText(ctx.operands[0].AsString());
  ctx.operands[0] = PsObject::Boolean(PSUTIL_WildcardMatch(text, pattern));
}

void ErrorTrap(PsiContext& ctx) { ctx.job.error_trap = ctx.operands.PopBool(); }

void SetImageFill(PsiContext& ctx) { ctx.job.image_fill = true; }

// The error that the report names ends the job. The host hears of it as of an error that reaches
// it directly.
void SignalError(PsiContext& ctx) {
  const PsObject error = ctx.operands.PopObject();
  const int result =
      error.IsName() ? PSI_ErrorToResult(error.AsText()) : PSI_ErrorToResult(PSE::unregistered);
  ctx.job.failure_result = ctx.job.last_error_result != 0 ? ctx.job.last_error_result : result;
  const PsDict* record = ctx.dicts.SystemDict().GetDict("$error");
  const PsObject* command = record ? record->Find("command") : nullptr;
  rt_Log(ERR_LOG_GENERAL, "PostScript error: %s in %s\n", PSUTIL_ObjectText(error),
         command ? PSUTIL_ObjectText(*command) : std::string());
}

// A routine object is an execute-only integer, which no operator can make.
void CallCeeProc(PsiContext& ctx) {
  const PsObject routine = ctx.operands[0];
  if (!routine.IsInteger() || routine.Access() != PsAccess::kExecuteOnly ||
      static_cast<size_t>(routine.AsInt()) >= ctx.native_routines.size()) {
    ERR_Raise(PSE::invalidaccess);
  }
  ctx.operands.Pop();
  ctx.native_routines[routine.AsInt()].proc(ctx);
}

// The string encoding of QuarkXPress prologs: a byte of 64 or more starts a run of bytes that
// stand for themselves, and any other stands for itself less 32.
void QuarkXUpl(PsiContext& ctx) {
  constexpr uint8_t kFirstRunCode = 64;
  constexpr uint8_t kCodeOffset = 32;
  const std::span<uint8_t> bytes = ctx.operands[0].AsString();
  size_t decoded = 0;
  for (size_t next = 0; next < bytes.size();) {
    const uint8_t code = bytes[next++];
    if (code < kFirstRunCode) {
      bytes[decoded++] = code - kCodeOffset;
      continue;
    }
    const size_t run_end = std::min(next + (code - kFirstRunCode + 1), bytes.size());
    while (next < run_end) bytes[decoded++] = bytes[next++];
  }
  ctx.operands[0] = ctx.operands[0].GetInterval(0, static_cast<int64_t>(decoded));
}

// The driver would take a program's bytes for the record of a request that it knows.
void DriverEscape(PsiContext& ctx) {
  const auto request = static_cast<DvRequest>(ctx.operands[0].AsInt());
  ctx.operands.Pop(2);
  if (request > DvRequest::kLast) ctx.device.Send(request);
}

constexpr PsOperator kOperators[] = {
    {"bind", Bind},
    {"null", Null},
    {"noop", Nothing},
    {"debug", Nothing},
    {"realtime", RealTime},
    {"usertime", UserTime},
    {"serialnumber", SerialNumber},
    {"wild", Wild},
    {"errortrap", ErrorTrap},
    {"setimagefill", SetImageFill},
    {"signalerror", SignalError},
    {"callCeeProc", CallCeeProc},
    {"quarkxupl", QuarkXUpl},
    {"DriverEscape", DriverEscape},
};

}  // namespace

PsOperatorTable OPMISC_Operators() { return kOperators; }

}  // namespace veltrip
