// The executive's run loop, and the handing of errors to errordict.
#include <functional>
#include <optional>
#include <utility>

#include "ps/core/arithmetic.h"
#include "ps/core/calling_stream.h"
#include "ps/core/context.h"
#include "ps/core/exec.h"
#include "ps/core/token_reader.h"

namespace veltrip {
namespace {

// The empty choice, of an `if` whose condition is false or of an operator run in a single step.
constexpr PsObject kNoProcedure;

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

// Runs an operator in place, as its handler would, when its operands are of the usual kinds; `top`
// is the operand stack's, which holds from `bottom` up to `limit`. Declines, having changed
// nothing, for any others. When `if` or `ifelse` chose a procedure that is not empty, `chosen`
// points to it where it lay on the operand stack, and there is room for it on the execution stack.
// It never raises an error, since the stacks are not up to date while it runs.
[[gnu::always_inline]] inline Exec::InlineOutcome Exec::RunInline(PsInlineOp op, PsObject*& top,
                                                                  const PsObject* bottom,
                                                                  const PsObject* limit,
                                                                  const PsObject*& chosen,
                                                                  uint64_t lookup_stamp) {
  // Below the bottom lie nulls, which every test of a type refuses; other operators count.
  static_assert(OStack::kGuardEntries >= 3);
  const auto holds = [&](ptrdiff_t count) { return top - bottom >= count; };
  const auto replace_two = [&](const std::optional<PsObject>& result) {
    if (!result) return InlineOutcome::kDeclined;
    top[-2] = *result;
    --top;
    return InlineOutcome::kDone;
  };
  constexpr InlineOutcome kDeclined = InlineOutcome::kDeclined;
  constexpr InlineOutcome kDone = InlineOutcome::kDone;

  switch (op) {
    case PsInlineOp::kNone:
      return kDeclined;
    case PsInlineOp::kAdd:
      return replace_two(PS_Arithmetic<std::plus<>>(top[-2], top[-1]));
    case PsInlineOp::kSub:
      return replace_two(PS_Arithmetic<std::minus<>>(top[-2], top[-1]));
    case PsInlineOp::kMul:
      return replace_two(PS_Arithmetic<std::multiplies<>>(top[-2], top[-1]));
    case PsInlineOp::kDiv:
      return replace_two(PS_Quotient(top[-2], top[-1]));
    case PsInlineOp::kEq:
      return !holds(2) ? kDeclined : replace_two(PsObject::Boolean(top[-2].Equals(top[-1])));
    case PsInlineOp::kNe:
      return !holds(2) ? kDeclined : replace_two(PsObject::Boolean(!top[-2].Equals(top[-1])));
    case PsInlineOp::kGt:
      return replace_two(PS_Compare<std::greater<>>(top[-2], top[-1]));
    case PsInlineOp::kGe:
      return replace_two(PS_Compare<std::greater_equal<>>(top[-2], top[-1]));
    case PsInlineOp::kLt:
      return replace_two(PS_Compare<std::less<>>(top[-2], top[-1]));
    case PsInlineOp::kLe:
      return replace_two(PS_Compare<std::less_equal<>>(top[-2], top[-1]));
    case PsInlineOp::kAnd:
      return replace_two(PS_Bitwise<std::bit_and<>>(top[-2], top[-1]));
    case PsInlineOp::kOr:
      return replace_two(PS_Bitwise<std::bit_or<>>(top[-2], top[-1]));
    case PsInlineOp::kXor:
      return replace_two(PS_Bitwise<std::bit_xor<>>(top[-2], top[-1]));
    case PsInlineOp::kPop:
      if (!holds(1)) return kDeclined;
      --top;
      return kDone;
    case PsInlineOp::kDup:
      if (!holds(1) || top >= limit) return kDeclined;
      *top = top[-1];
      ++top;
      return kDone;
    case PsInlineOp::kExch:
      if (!holds(2)) return kDeclined;
      std::swap(top[-2], top[-1]);
      return kDone;
    case PsInlineOp::kIndex: {
      if (!top[-1].IsInteger()) return kDeclined;
      // A negative index becomes one beyond any stack.
      const auto index = static_cast<ptrdiff_t>(static_cast<uint32_t>(top[-1].AsInt()));
      if (!holds(index + 2)) return kDeclined;
      top[-1] = top[-2 - index];
      return kDone;
    }
    case PsInlineOp::kIf:
      if (!top[-2].IsBoolean() || !top[-1].IsProcedure()) return kDeclined;
      return InlineChoice(top[-2].AsBool() ? top[-1] : kNoProcedure, 2, top, chosen);
    case PsInlineOp::kIfElse:
      if (!top[-3].IsBoolean() || !top[-2].IsProcedure() || !top[-1].IsProcedure())
        return kDeclined;
      return InlineChoice(top[-3].AsBool() ? top[-2] : top[-1], 3, top, chosen);
    case PsInlineOp::kDef:
      return InlineDef(top, lookup_stamp);
  }
  __builtin_unreachable();  // the tables of operators hold no other values
}

// The end of an inline `if` or `ifelse` that chose `procedure`.
[[gnu::always_inline]] inline Exec::InlineOutcome Exec::InlineChoice(
    const PsObject& procedure, size_t operand_count, PsObject*& top,
    const PsObject*& chosen) const {
  if (procedure.Length() == 0) {
    top -= operand_count;
    return InlineOutcome::kDone;
  }
  if (stack_.top_ >= stack_.limit_) return InlineOutcome::kDeclined;
  chosen = &procedure;
  top -= operand_count;
  return InlineOutcome::kScheduled;
}

// `def` in place of a value that the current dictionary holds, when the lookup of the key is
// remembered.
[[gnu::always_inline]] inline Exec::InlineOutcome Exec::InlineDef(PsObject*& top,
                                                                  uint64_t lookup_stamp) {
  if (!top[-2].IsName()) return InlineOutcome::kDeclined;
  const PsName& key = *top[-2].Body<const PsName>();
  const PsObject& dict = ctx_.dicts.Entries().back();
  // Given the current dictionary, the remembered value is the one that `def` would replace.
  if (!PsDictStack::IsRemembered(key, lookup_stamp) || key.lookup_dict != dict.Body<const PsDict>())
    return InlineOutcome::kDeclined;
  const PsObject* found = key.lookup_value;
  if (!top[-1].IsGlobal() && dict.IsGlobal() && ctx_.vm.access_limit >= 0)
    return InlineOutcome::kDeclined;
  // Recording the old value for `restore` takes memory, which may run out: the handler's part.
  if (!dict.Body<PsDict>()->ReplaceUnrecorded(*found, top[-1])) return InlineOutcome::kDeclined;
  top -= 2;
  return InlineOutcome::kDone;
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

// Runs the elements of a procedure from `next` on for as long as each can be done in place: data
// is pushed at `top`, and operators run inline. Answers what needs more, the element or a name's
// value, with `next` past it; null at `end`. When `chosen` is set, that is an inline `if` or
// `ifelse` whose choice it points to, yet to be pushed; in single steps, any operator run inline,
// with an empty choice when it made none.
template <bool kSingleStep>
[[gnu::always_inline]] inline const PsObject* Exec::RunInPlace(const PsObject*& next,
                                                               const PsObject* end, PsObject*& top,
                                                               const PsObject*& chosen) {
  // No element pushes more than one entry but `dup`, which checks for itself: when the rest of the
  // procedure fits, pushing data needs no check.
  if (ctx_.operands.limit_ - top >= end - next) {
    return RunElements<kSingleStep, false>(next, end, top, chosen);
  }
  return RunElements<kSingleStep, true>(next, end, top, chosen);
}

template <bool kSingleStep, bool kCheckRoom>
[[gnu::always_inline]] inline const PsObject* Exec::RunElements(const PsObject*& next,
                                                                const PsObject* end, PsObject*& top,
                                                                const PsObject*& chosen) {
  constexpr uint64_t kExecutableName = static_cast<uint64_t>(PsType::kName) | PsObject::kExecutable;
  constexpr uint64_t kExecutableOperator =
      static_cast<uint64_t>(PsType::kOperator) | PsObject::kExecutable;
  // Nothing that runs in place changes these.
  const uint64_t lookup_stamp = ctx_.dicts.Stamp();
  PsObject* const limit = ctx_.operands.limit_;
  PsObject* const bottom = ctx_.operands.bottom_;
  const auto is_full = [&] { return kCheckRoom && top >= limit; };

  const PsObject* object = nullptr;          // what needs more
  const PsObject* inline_command = nullptr;  // the last operator run in place
  const PsObject* element = next;
  for (; element != end; ++element) {
    uint64_t kind = element->Kind();
    const PsObject* item = element;  // or a name's value
    if (kind == kExecutableName) {
      // A name is looked up here only when the dictionary stack remembers it, and only data and
      // operators are taken from it.
      const PsName& name = *element->Body<const PsName>();
      if (!PsDictStack::IsRemembered(name, lookup_stamp)) {
        object = element;
        break;
      }
      item = name.lookup_value;
      kind = item->Kind();
      if ((kind & PsObject::kExecutable) == 0) {  // the commonest: a variable
        if (is_full()) {
          object = item;
          break;
        }
        *top++ = *item;
        continue;
      }
      if (kind != kExecutableOperator) {  // a procedure, say, which the name's lookup runs
        object = element;
        break;
      }
    } else if (kind != kExecutableOperator) {
      const bool is_data = (kind & PsObject::kExecutable) == 0 ||
                           (kind & PsObject::kTypeMask) == static_cast<uint64_t>(PsType::kArray);
      if (!is_data || is_full()) {
        object = element;
        break;
      }
      *top++ = *element;
      continue;
    }
    const InlineOutcome outcome = RunInline(item->Body<const PsOperator>()->inline_op, top, bottom,
                                            limit, chosen, lookup_stamp);
    if (outcome != InlineOutcome::kDeclined) inline_command = item;
    if (outcome == InlineOutcome::kDone && kSingleStep) chosen = &kNoProcedure;
    if (outcome != InlineOutcome::kDone || kSingleStep) {
      object = item;
      break;
    }
  }
  next = object ? element + 1 : element;
  if (inline_command) command_ = *inline_command;
  return object;
}

// Where the procedure that ends at `end` begins, if it is the body of an endless loop that will
// run it again as soon as it ends; else null. `entry` runs it, on top of the stack.
[[gnu::always_inline]] inline const PsObject* Exec::LoopBodyStart(const PsObject& entry,
                                                                  const PsObject* end) {
  // Beneath the bottom of the stack lie nulls.
  static_assert(OStack::kGuardEntries >= 2);
  const PsObject& below = (&entry)[-1];
  if (below.Type() != PsType::kContinuation ||
      below.Body<const PsContinuation>()->kind != PsContinuation::Kind::kEndless)
    return nullptr;
  const PsObject& body = (&entry)[-2];
  const PsObject* const start = body.Body<const PsObject>();
  return start + body.Length() == end ? start : nullptr;
}

// Runs the procedure on top of the stack until it ends, or an element of it changes that stack or
// shows a page. It stays there while its last element runs, so that endless recursion overflows.
template <bool kSingleStep>
[[gnu::always_inline]] inline void Exec::StepProcedure(PsObject& entry) {
  OStack& operands = ctx_.operands;
  const int32_t showpage_count = ctx_.job.showpage_count;
  const uint64_t bare_header = entry.WithLength(0).header_;
  const PsObject* next = entry.Body<const PsObject>();
  const PsObject* const end = next + entry.Length();
  // What the stacks hold is kept here, and given back only to those who will look.
  PsObject* top = operands.top_;

  for (;;) {
    while (next != end) {
      const PsObject* chosen = nullptr;
      const PsObject* object = RunInPlace<kSingleStep>(next, end, top, chosen);
      if (!object) break;

      operands.top_ = top;
      entry.header_ = bare_header | static_cast<uint64_t>(end - next) << PsObject::kLengthShift;
      entry.value_ = reinterpret_cast<uintptr_t>(next);
      if (chosen) {
        PushProcedure(*chosen);
      } else if (object->Is(PsType::kOperator, true)) {
        CallOperator(*object);
      } else {
        Dispatch(*object);
      }
      if (kSingleStep || stack_.top_ != &entry + 1 || ctx_.job.showpage_count != showpage_count)
        return;
      top = operands.top_;
    }
    // The next round of a `loop` starts here, in place of the loop's continuation pushing its body
    // again. It counts as a step all the same.
    if (kSingleStep) break;
    const PsObject* const start = LoopBodyStart(entry, end);
    if (!start) break;
    next = start;
    operands.top_ = top;  // the host's callback may end the job here
    ctx_.device.progress.Step();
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
    } else if (entry.Type() == PsType::kContinuation) {
      const PsContinuation& continuation = *entry.Body<const PsContinuation>();
      command_ = PsObject::Operator(continuation.op);
      continuation.resume(ctx_);
    } else {
      StepEntry(entry);
    }
  }
}

void Exec::StepEntry(PsObject& entry) {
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
