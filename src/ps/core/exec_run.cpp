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

// The end of an inline `if` or `ifelse` that chose `procedure`: false when it declines, for want of
// room on the execution stack for a procedure that is not empty.
[[gnu::always_inline]] inline bool Exec::InlineChoice(const PsObject& procedure,
                                                      size_t operand_count, PsObject*& top) const {
  if (procedure.Length() > 0 && stack_.top_ >= stack_.limit_) return false;
  top -= operand_count;
  return true;
}

// `def` in place of a value that the current dictionary holds, when the lookup of the key is
// remembered: false when it declines, having changed nothing.
[[gnu::always_inline]] inline bool Exec::InlineDef(PsObject*& top, uint64_t lookup_stamp) {
  if (!top[-2].IsName()) return false;
  const PsName& key = *top[-2].Body<const PsName>();
  const PsObject& dict = ctx_.dicts.Entries().back();
  // Given the current dictionary, the remembered value is the one that `def` would replace.
  if (!PsDictStack::IsRemembered(key, lookup_stamp) || key.lookup_dict != dict.Body<const PsDict>())
    return false;
  const PsObject* found = key.lookup_value;
  if (!top[-1].IsGlobal() && dict.IsGlobal() && ctx_.vm.access_limit >= 0) return false;
  // Recording the old value for `restore` takes memory, which may run out: the handler's part.
  if (!dict.Body<PsDict>()->ReplaceUnrecorded(*found, top[-1])) return false;
  top -= 2;
  return true;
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

// What an element does when the operand stack is full: the operator to run in place, or the
// value of a name to push, which overflows. Null when the element is a step of its own.
const PsObject* Exec::InPlaceWhenFull(const PsObject& element, uint64_t lookup_stamp) {
  if (element.Is(PsType::kOperator, true)) return &element;
  if (!element.Is(PsType::kName, true)) return nullptr;
  const PsName& name = *element.Body<const PsName>();
  if (!PsDictStack::IsRemembered(name, lookup_stamp)) return nullptr;
  const PsObject* const value = name.lookup_value;
  return !value->IsExecutable() || value->Is(PsType::kOperator, true) ? value : nullptr;
}

// Where the elements from `element` on may be pushed without a test for room: each element pushes
// at most one entry, but `dup`, which tests for itself.
[[gnu::always_inline]] inline const PsObject* PushesFitUntil(const PsObject* element,
                                                             const PsObject* end,
                                                             const PsObject* top,
                                                             const PsObject* limit) {
  return limit - top >= end - element ? end : element + (limit - top);
}

// Runs the procedure on top of the stack until it ends, or an element of it changes that stack or
// shows a page; and then the procedure that is on top, if any, as the steps that Interpret would
// take next. A procedure stays on the stack while its last element runs, so that endless recursion
// overflows.
//
// Elements run in place for as long as they can, with the stacks' state held here: data is pushed,
// a name's value is taken when the dictionary stack remembers the lookup, and the commonest
// operators run as their handlers would when their operands are of the usual kinds (PsInlineOp).
// An operator that declines has changed nothing; nothing in place raises an error. What needs
// more, an element or a name's value, is done as a step of its own with the stacks up to date.
// In single steps, each operator run in place ends a step too.
//
// Each piece of code in place ends by dispatching the next element itself, so that the jump to the
// next operator's code is a branch of its own after each operator, which the processor predicts
// from what usually follows that operator. That takes the addresses of labels, which keeps this
// function from being inlined: it is called for a run of steps, not for each element.
template <bool kSingleStep>
void Exec::StepProcedure(PsObject& first) {  // NOLINT(readability-function-size)
  constexpr uint64_t kExecutableName = static_cast<uint64_t>(PsType::kName) | PsObject::kExecutable;
  constexpr uint64_t kExecutableOperator =
      static_cast<uint64_t>(PsType::kOperator) | PsObject::kExecutable;
  constexpr uint64_t kExecutableArray =
      static_cast<uint64_t>(PsType::kArray) | PsObject::kExecutable;
  // Below the bottom of the operand stack lie nulls, which every test of a type refuses; the
  // operators that do not test types count the entries.
  static_assert(OStack::kGuardEntries >= 3);
  // The code of each inline operator, in the order of PsInlineOp.
  static const void* const kInlineCode[] = {&&declined, &&add,       &&sub, &&mul, &&div,  &&eq,
                                            &&ne,       &&gt,        &&ge,  &&lt,  &&le,   &&and_op,
                                            &&or_op,    &&xor_op,    &&pop, &&dup, &&exch, &&index,
                                            &&if_op,    &&ifelse_op, &&def};
  static_assert(std::size(kInlineCode) == static_cast<size_t>(PsInlineOp::kDef) + 1);

  OStack& operands = ctx_.operands;
  const int32_t showpage_count = ctx_.job.showpage_count;
  PsObject* entry = &first;  // the procedure that runs, on top of the stack
  uint64_t bare_header = 0;
  const PsObject* element = nullptr;
  const PsObject* end = nullptr;
  PsObject* top = nullptr;         // given back to the operand stack only for those who will look
  const PsObject* stop = nullptr;  // the end, or where pushing needs a test for room again
  // The operator last run in place, or being run: it is the command when a step follows.
  const PsObject* op = nullptr;
  const PsObject* object = nullptr;  // what needs a step of its own
  const PsObject* chosen = nullptr;  // with it, the procedure that an inline `if` chose
  uint64_t lookup_stamp = 0;         // nothing that runs in place changes it
  uint64_t kind = 0;
  const auto holds = [&](ptrdiff_t count) { return top - operands.bottom_ >= count; };

#define RUN_OPERATOR(operator_object) \
  op = operator_object;               \
  goto* kInlineCode[static_cast<size_t>(op->Body<const PsOperator>()->inline_op)]
// The end of the code of each element run in place.
#define NEXT_ELEMENT()                                   \
  if (++element == stop) goto at_stop;                   \
  kind = element->Kind();                                \
  if (kind != kExecutableOperator) goto not_an_operator; \
  RUN_OPERATOR(element)
#define DONE()                 \
  if constexpr (kSingleStep) { \
    object = op;               \
    chosen = &kNoProcedure;    \
    goto step;                 \
  }                            \
  NEXT_ELEMENT()
#define REPLACE_TWO(result)                       \
  {                                               \
    const std::optional<PsObject> value = result; \
    if (!value) goto declined;                    \
    top[-2] = *value;                             \
    --top;                                        \
  }                                               \
  DONE()

enter:
  bare_header = entry->WithLength(0).header_;
  element = entry->Body<const PsObject>();
  end = element + entry->Length();
  top = operands.top_;
resume:
  lookup_stamp = ctx_.dicts.Stamp();
  op = nullptr;
  stop = PushesFitUntil(element, end, top, operands.limit_);
  if (element == stop) goto at_stop;

classify:
  kind = element->Kind();
  if (kind == kExecutableOperator) {
    RUN_OPERATOR(element);
  }
not_an_operator:
  if (kind == kExecutableName) {
    const PsName& name = *element->Body<const PsName>();
    if (!PsDictStack::IsRemembered(name, lookup_stamp)) goto element_needs_more;
    const PsObject* const value = name.lookup_value;
    if ((value->header_ & PsObject::kExecutable) == 0) {  // the commonest: a variable
      *top++ = *value;
      NEXT_ELEMENT();
    }
    // Only an operator is taken from a name here; a procedure, say, is the name's step to run.
    if (value->Kind() != kExecutableOperator) goto element_needs_more;
    RUN_OPERATOR(value);
  }
  if ((kind & PsObject::kExecutable) != 0 && kind != kExecutableArray) goto element_needs_more;
  *top++ = *element;
  NEXT_ELEMENT();

at_stop:
  if (element == end) goto finished;
  if (top < operands.limit_) {
    stop = PushesFitUntil(element, end, top, operands.limit_);
    goto classify;
  }
  // The operand stack is full. Operators may still run in place, and free room.
  stop = element + 1;
  object = InPlaceWhenFull(*element, lookup_stamp);
  if (!object) goto element_needs_more;
  if (!object->IsExecutable()) goto push_overflows;  // a name's value
  RUN_OPERATOR(object);

add:
  REPLACE_TWO(PS_Arithmetic<std::plus<>>(top[-2], top[-1]));
sub:
  REPLACE_TWO(PS_Arithmetic<std::minus<>>(top[-2], top[-1]));
mul:
  REPLACE_TWO(PS_Arithmetic<std::multiplies<>>(top[-2], top[-1]));
div:
  REPLACE_TWO(PS_Quotient(top[-2], top[-1]));
eq:
  if (!holds(2)) goto declined;
  REPLACE_TWO(PsObject::Boolean(top[-2].Equals(top[-1])));
ne:
  if (!holds(2)) goto declined;
  REPLACE_TWO(PsObject::Boolean(!top[-2].Equals(top[-1])));
gt:
  REPLACE_TWO(PS_Compare<std::greater<>>(top[-2], top[-1]));
ge:
  REPLACE_TWO(PS_Compare<std::greater_equal<>>(top[-2], top[-1]));
lt:
  REPLACE_TWO(PS_Compare<std::less<>>(top[-2], top[-1]));
le:
  REPLACE_TWO(PS_Compare<std::less_equal<>>(top[-2], top[-1]));
and_op:
  REPLACE_TWO(PS_Bitwise<std::bit_and<>>(top[-2], top[-1]));
or_op:
  REPLACE_TWO(PS_Bitwise<std::bit_or<>>(top[-2], top[-1]));
xor_op:
  REPLACE_TWO(PS_Bitwise<std::bit_xor<>>(top[-2], top[-1]));
pop:
  if (!holds(1)) goto declined;
  --top;
  DONE();
dup:
  if (!holds(1) || top >= operands.limit_) goto declined;
  *top = top[-1];
  ++top;
  DONE();
exch:
  if (!holds(2)) goto declined;
  std::swap(top[-2], top[-1]);
  DONE();
index:
  if (!top[-1].IsInteger()) goto declined;
  {
    // A negative index becomes one beyond any stack.
    const auto index = static_cast<ptrdiff_t>(static_cast<uint32_t>(top[-1].AsInt()));
    if (!holds(index + 2)) goto declined;
    top[-1] = top[-2 - index];
  }
  DONE();
if_op:
  if (!top[-2].IsBoolean() || !top[-1].IsProcedure()) goto declined;
  chosen = top[-2].AsBool() ? &top[-1] : &kNoProcedure;
  if (!InlineChoice(*chosen, 2, top)) goto declined;
  if (chosen->Length() > 0) goto scheduled;
  DONE();
ifelse_op:
  if (!top[-3].IsBoolean() || !top[-2].IsProcedure() || !top[-1].IsProcedure()) goto declined;
  chosen = top[-3].AsBool() ? &top[-2] : &top[-1];
  if (!InlineChoice(*chosen, 3, top)) goto declined;
  if (chosen->Length() > 0) goto scheduled;
  DONE();
def:
  if (!InlineDef(top, lookup_stamp)) goto declined;
  DONE();

#undef REPLACE_TWO
#undef DONE
#undef NEXT_ELEMENT
#undef RUN_OPERATOR

scheduled:
  object = op;
  goto step;
declined:  // its handler runs, and becomes the command
  object = op;
  chosen = nullptr;
  goto step;
push_overflows:
  chosen = nullptr;
  goto step;
element_needs_more:
  object = element;
  chosen = nullptr;
step:
  ++element;
  if (op) command_ = *op;
  operands.top_ = top;
  entry->header_ = bare_header | static_cast<uint64_t>(end - element) << PsObject::kLengthShift;
  entry->value_ = reinterpret_cast<uintptr_t>(element);
  if (chosen) {
    PushProcedure(*chosen);
  } else if (object->Is(PsType::kOperator, true)) {
    CallOperator(*object);
  } else {
    Dispatch(*object);
  }
  if (kSingleStep || ctx_.job.showpage_count != showpage_count) return;
  if (stack_.top_ == entry + 1) goto enter;  // where the procedure's state is read again
  goto next_entry;

finished:
  if (op) command_ = *op;
  operands.top_ = top;
  // The next round of a `loop` starts here, in place of the loop's continuation pushing its body
  // again. It counts as a step all the same.
  if (!kSingleStep) {
    if (const PsObject* const start = LoopBodyStart(*entry, end)) {
      element = start;
      ctx_.device.progress.Step();  // the host's callback may end the job here
      goto resume;
    }
  }
  --stack_.top_;
  if (kSingleStep) return;
next_entry:
  // The next step runs here too when it is a procedure's, as Interpret would run it.
  if (stack_.top_ == stack_.bottom_ + run_base_ ||
      stack_.top_[-1].Type() != PsType::kRunningProcedure)
    return;
  ctx_.device.progress.Step();
  entry = stack_.top_ - 1;
  goto enter;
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
