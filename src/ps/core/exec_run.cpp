// The executive's run loop, and the handing of errors to errordict.
#include "ps/core/calling_stream.h"
#include "ps/core/context.h"
#include "ps/core/exec.h"
#include "ps/core/token_reader.h"

namespace veltrip {
namespace {

bool EndsTheJob(std::string_view code) {
  return code == PSE::interrupt || code == Error::Abort || code == PSE::VMerror ||
         code == PSFE::errhndlr || code == kHardwareError;
}

// The key in errordict under which an error is handled.
std::string_view PSI_ErrorName(const PsDict& systemdict, std::string_view name) {
  const PsDict* errordict = systemdict.GetDict("errordict");
  if (errordict && errordict->Has(name)) return name;
  const PsDict* error_map = systemdict.GetDict("@errormap");
  return (error_map ? error_map->GetName(name) : std::nullopt).value_or("unregistered");
}

}  // namespace

Exec::Outcome Exec::Run() { return RunToBase(); }

Exec::Outcome Exec::RunToBase() {
  const int32_t showpage_count = ctx_.job.showpage_count;
  const bool count_steps = nesting_ == 0 && ctx_.options.step_limit != 0;
  for (;;) {
    Outcome outcome = Outcome::kFinished;
    const auto error = rt_seh_filter([&] {
      outcome = count_steps ? Interpret<true>(showpage_count) : Interpret<false>(showpage_count);
    });
    if (!error) return outcome;
    if (!Recover(*error)) rt_RethrowException(*error);
  }
}

[[gnu::always_inline]] inline void Exec::CallOperator(const PsObject& object) {
  command_ = object;
  const PsOperator& op = *object.Body<const PsOperator>();
  if (op.proc) return op.proc(ctx_);
  PushProcedure(static_cast<const PsProcedureOperator&>(op).body);
}

// Executes an object that was met indirectly: as a name's value, or on the execution stack.
[[gnu::always_inline]] inline void Exec::Invoke(const PsObject& object) {
  if (object.IsExecutable()) {
    if (object.IsOperator()) return CallOperator(object);
    if (object.IsArray()) return PushProcedure(object);
    if (object.IsText() || object.IsFile()) return stack_.Push(object);
  }
  ctx_.operands.Push(object);
}

// Executes an object that was met directly, in a procedure or as a token.
[[gnu::always_inline]] inline void Exec::Dispatch(const PsObject& object) {
  if (!object.IsExecutable() || object.IsArray()) return ctx_.operands.Push(object);
  if (!object.IsName()) return Invoke(object);

  command_ = object;
  const PsObject* value = ctx_.dicts.Load(*object.Body<const PsName>());
  if (!value) ERR_Raise(PSE::undefined);
  Invoke(*value);
}

// Runs the procedure on top of the stack until it ends, or an element of it changes that stack or
// shows a page. It stays there while its last element runs, so that endless recursion overflows.
template <bool kSingleStep>
[[gnu::always_inline]] inline void Exec::StepProcedure(PsObject& entry) {
  OStack& operands = ctx_.operands;
  const int32_t showpage_count = ctx_.job.showpage_count;
  const uint64_t bare_header = entry.WithLength(0).header_;
  const PsObject* next = entry.Body<const PsObject>();
  PsObject* top = operands.top_;  // the stack's own is updated only for those who will look

  for (uint64_t left = entry.Length(); left-- > 0;) {
    const PsObject& element = *next++;
    const PsObject* object = &element;
    if (element.Is(PsType::kName, true)) {
      const PsObject* value = ctx_.dicts.Remembered(*element.Body<const PsName>());
      if (value && (value->IsOperator() || !value->IsExecutable())) object = value;
    }
    if ((!object->IsExecutable() || object->IsArray()) && top < operands.limit_) {
      *top++ = *object;
      continue;
    }

    operands.top_ = top;
    entry.header_ = bare_header | left << PsObject::kLengthShift;
    entry.value_ = reinterpret_cast<uintptr_t>(next);
    if (object->Is(PsType::kOperator, true)) {
      CallOperator(*object);
    } else {
      Dispatch(*object);
    }
    if (kSingleStep || stack_.top_ != &entry + 1 || ctx_.job.showpage_count != showpage_count)
      return;
    top = operands.top_;
  }
  operands.top_ = top;
  --stack_.top_;
}

template <bool kCountSteps>
Exec::Outcome Exec::Interpret(int32_t showpage_count) {
  const PsObject* const base = stack_.bottom_ + run_base_;
  const bool can_suspend = nesting_ == 0;
  [[maybe_unused]] uint64_t steps = 0;
  DvProgress& progress = ctx_.device.progress;
  for (;;) {
    if (ctx_.job.showpage_count != showpage_count && can_suspend) return Outcome::kSuspended;
    if (stack_.top_ == base) return Outcome::kFinished;
    if (kCountSteps && steps++ > ctx_.options.step_limit) return Outcome::kSuspended;
    progress.Step();  // so that a job that loops and draws nothing can be stopped

    PsObject& entry = stack_.top_[-1];
    if (entry.Type() == PsType::kRunningProcedure) {
      StepProcedure<kCountSteps>(entry);
    } else {
      StepEntry(entry);
    }
  }
}

void Exec::StepEntry(PsObject& entry) {
  if (const PsContinuation* continuation = ContinuationOf(entry)) {
    command_ = PsObject::Operator(continuation->op);
    return continuation->resume(ctx_);
  }
  if (entry.IsExecutable() && entry.IsFile()) return StepFile(entry);
  if (entry.IsExecutable() && entry.IsString()) return StepString(entry);

  const PsObject object = stack_.PopObject();
  if (object.IsName()) return Dispatch(object);
  Invoke(object);
}

void Exec::StepFile(PsObject& entry) {
  command_ = entry;
  FFs* stream = StreamOf(entry);
  const bool is_usable = stream && (nesting_ == 0 || !PsCallingStream::IsWaiting(stream));
  if (!is_usable || !stream->IsRead()) {
    Unwind(Depth() - 1);
    ERR_Raise(is_usable ? PSE::invalidfileaccess : PSE::ioerror);
  }
  if (!ctx_.device.program) ctx_.device.program = stream;

  const std::optional<PsToken> token = PSI_ReadToken(ctx_, *stream);
  if (!token) return Unwind(Depth() - 1);
  RunToken(*token);
}

void Exec::StepString(PsObject& entry) {
  command_ = entry;
  std::optional<PsToken> token;
  {
    std::span<const uint8_t> text = entry.AsString();
    ScopeExit advance([&] {
      entry = entry.WithLength(text.size());
      entry.value_ = reinterpret_cast<uintptr_t>(text.data());
    });
    token = PSI_ReadToken(ctx_, text);
  }
  if (!token) return stack_.Pop();
  RunToken(*token);
}

void Exec::RunToken(const PsToken& token) {
  if (token.kind == PsToken::Kind::kSequence) return PushProcedure(token.object);
  // The value of a //name is data, unless it is an operator: `true` and `systemdict` are.
  if (token.kind == PsToken::Kind::kImmediate && !token.object.IsOperator()) {
    return ctx_.operands.Push(token.object);
  }
  Dispatch(token.object);
}

// False when the error is not this run's to handle.
bool Exec::Recover(const ErrorRecord& error) {
  if (error.code == PSFE::Stop) {
    if (nesting_ == 0 && !FindStopped()) EndJob(PSFE::Stop);
    return EndStoppedContext();
  }
  if (EndsTheJob(error.code)) return false;
  if (ctx_.options.errors_to_host && ErrorIsUncaught()) return false;
  if (nesting_ > 0 && !FindStopped()) return false;

  if (auto failure = rt_seh_filter([&] { ScheduleHandler(error); })) {
    ERR_Raise(failure->code == PSE::VMerror ? PSE::VMerror : PSFE::errhndlr);
  }
  return true;
}

void Exec::ScheduleHandler(const ErrorRecord& error) {
  stack_.OpenReserve();
  ctx_.operands.OpenReserve();
  const PsObject command = Visible(command_);
  for (const PsObject& entry : stack_.Entries().subspan(FindStopped().value_or(run_base_))) {
    const PsContinuation* continuation = ContinuationOf(entry);
    if (continuation && continuation->on_error) continuation->on_error(ctx_);
  }
  RecordErrorPlace(error);
  ctx_.job.last_error_result = PSI_ErrorToResult(error.code);

  const PsDict& systemdict = ctx_.dicts.SystemDict();
  Push(systemdict.Get("errordict").AsDict().Get(PSI_ErrorName(systemdict, error.code)));
  ctx_.operands.Push(command);
}

void Exec::RecordErrorPlace(const ErrorRecord& error) {
  PsDict& record = ctx_.dicts.SystemDict().Get("$error").AsDict();
  const ScopedValue local(ctx_.vm.modes.global, false);
  record.Put("$module", ctx_.vm.NewString(std::string_view(error.file)));
  record.Put("$line", PsObject::Integer(error.line));

  record.Undef("$offset");
  for (const PsObject& entry : stack_.Entries()) {
    FFs* base = StreamOf(entry) ? StreamOf(entry)->Base() : nullptr;
    if (base && base->IsOpen() && base->IsRandom()) {
      record.Put("$offset", PsObject::Integer(SaturateCast<int32_t>(base->Tell())));
    }
  }
}

}  // namespace veltrip
