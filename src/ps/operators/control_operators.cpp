/*
 * Runs PostScript control flow by pushing work on the execution stack: an operator checks its
 * operands, pushes a procedure or a loop frame, pops the operands and returns. The loops keep
 * their state in a frame tied to a continuation, whose resume function either pushes the body for
 * another round or pops the frame. The frame must therefore hold all that the next round needs.
 * Operands are popped only at the end, so an error raised by a check leaves them on the stack.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "ps/core/context.h"
#include "ps/io/ps_file.h"
#include "ps/operators/operators.h"

namespace veltrip {
namespace {

void ExecObject(PsiContext& ctx) {
  const PsObject object = ctx.operands[0];
  // Only a file is offered, and it is pushed for execution here just when the offer is declined;
  // any other object goes straight to the execution stack.
  if (!object.IsFile() || !PSFILE_OfferExecFile(ctx, object.AsFile())) ctx.exec.Push(object);
  ctx.operands.Pop();
}

void If(PsiContext& ctx) {
  // The span counts upward from the deepest operand, so `operands[0]` is the condition, while
  // `ctx.operands[0]` would be the top of the stack.
  const std::span<PsObject> operands = ctx.operands.Top(2);
  const PsObject& procedure = operands[1].AsProcedure();
  if (operands[0].AsBool()) ctx.exec.PushProcedure(procedure);
  ctx.operands.Pop(2);
}

void IfElse(PsiContext& ctx) {
  const std::span<PsObject> operands = ctx.operands.Top(3);
  // Both procedures are fetched before the choice, so the one that will not run has to pass
  // `AsProcedure` too.
  const PsObject& when_true = operands[1].AsProcedure();
  const PsObject& when_false = operands[2].AsProcedure();
  ctx.exec.PushProcedure(operands[0].AsBool() ? when_true : when_false);
  ctx.operands.Pop(3);
}

// Pushes the body again and never pops its own frame, so the loop has no end of its own; something
// such as `exit` has to unwind it.
void ResumeLoop(PsiContext& ctx) { ctx.exec.PushProcedure(ctx.exec.Frame()[0]); }

constexpr PsContinuation kLoop("IN_loop", ResumeLoop, 1, PsContinuation::Kind::kEndless);

void Loop(PsiContext& ctx) {
  ctx.exec.PushFrame(kLoop, {ctx.operands[0].AsProcedure()});
  ctx.operands.Pop();
}

// These index the frame, so their order must match the list that `Repeat` pushes; the last one is
// the frame's size.
enum RepeatFrame : uint8_t { kRoundsLeft, kRepeatBody, kRepeatFrameSize };

// Counts down in the frame. A count of 2 runs the body when it sees 2 and 1, then sees 0 and pops
// the frame; a count of 0 never runs the body.
void ResumeRepeat(PsiContext& ctx) {
  const std::span<PsObject> frame = ctx.exec.Frame();
  const int32_t rounds = frame[kRoundsLeft].AsInt();
  if (rounds == 0) return ctx.exec.PopFrame();
  frame[kRoundsLeft] = PsObject::Integer(rounds - 1);
  ctx.exec.PushProcedure(frame[kRepeatBody]);
}

constexpr PsContinuation kRepeat("IN_repeat", ResumeRepeat, kRepeatFrameSize);

void Repeat(PsiContext& ctx) {
  const PsObject& procedure = ctx.operands[0].AsProcedure();
  // `ResumeRepeat` stops only at exactly 0, so a negative count has to be refused before the frame
  // exists.
  if (ctx.operands[1].AsInt() < 0) ERR_Raise(PSE::rangecheck);
  ctx.exec.PushFrame(kRepeat, {ctx.operands[1], procedure});
  ctx.operands.Pop(2);
}

// The control value becomes null when it leaves the range of integers.
enum ForFrame : uint8_t { kControl, kIncrement, kLimit, kForBody, kForFrameSize };

template <typename Number>
bool IsPastLimit(Number control, Number increment, Number limit) {
  // The sign of the increment gives the direction. The limit itself still gets a round: 1 2 5 runs
  // for 1, 3 and 5, and 7 is past it. A zero increment counts as upward, so it runs without end
  // unless the start is already above the limit.
  return increment < 0 ? control < limit : control > limit;
}

// The control value of the round after this one, or nothing when this one is not to run.
std::optional<PsObject> NextControl(std::span<const PsObject> frame) {
  // `For` leaves an integer control only when increment and limit are integers too, so testing the
  // control alone settles the type.
  if (frame[kControl].IsInteger()) {
    const int64_t control = frame[kControl].AsInt();
    const int64_t increment = frame[kIncrement].AsInt();
    if (IsPastLimit<int64_t>(control, increment, frame[kLimit].AsInt())) return std::nullopt;
    // The sum is taken in 64 bits and cannot overflow. From 2147483647 with increment 1 it no
    // longer fits, so null is stored: the present round still runs and the next resume ends the
    // loop.
    if (!std::in_range<int32_t>(control + increment)) return PsObject();
    return PsObject::Integer(static_cast<int32_t>(control + increment));
  }
  if (frame[kControl].IsNull()) return std::nullopt;
  const float control = frame[kControl].AsNumber();
  const float increment = frame[kIncrement].AsNumber();
  if (IsPastLimit(control, increment, frame[kLimit].AsNumber())) return std::nullopt;
  // A sum that is not finite ends the loop the same way, after the present round.
  return std::isfinite(control + increment) ? PsObject::Real(control + increment) : PsObject();
}

void ResumeFor(PsiContext& ctx) {
  const std::span<PsObject> frame = ctx.exec.Frame();
  const std::optional<PsObject> next = NextControl(frame);
  if (!next) return ctx.exec.PopFrame();
  // The present value goes to the operand stack before the frame is overwritten with the next one;
  // the other order would skip the first value.
  ctx.operands.Push(frame[kControl]);
  frame[kControl] = *next;
  ctx.exec.PushProcedure(frame[kForBody]);
}

constexpr PsContinuation kFor("IN_for", ResumeFor, kForFrameSize);

PsObject IntegerIfWhole(const PsObject& number) {
  if (number.IsInteger()) return number;
  const double value = number.AsNumber();
  // The whole part must equal the number exactly: 2.0 becomes 2, 2.5 stays real, and 3e9 saturates
  // to 2147483647, which differs, so it stays real too.
  const auto whole = SaturateCast<int32_t>(value);
  return whole == value ? PsObject::Integer(whole) : number;
}

void For(PsiContext& ctx) {
  const std::span<PsObject> operands = ctx.operands.Top(kForFrameSize);
  PsObject control = IntegerIfWhole(operands[kControl]);
  const PsObject increment = IntegerIfWhole(operands[kIncrement]);
  const PsObject limit = IntegerIfWhole(operands[kLimit]);
  // One real increment or limit makes the whole loop real. For 0 0.5 2 the control starts as 0.0,
  // since integer steps would lose the fraction.
  if (increment.IsReal() || limit.IsReal()) control = PsObject::Real(control.AsNumber());
  // The operands lie in the order of `ForFrame`, so the same names index both the operands and the
  // frame.
  ctx.exec.PushFrame(kFor, {control, increment, limit, operands[kForBody].AsProcedure()});
  ctx.operands.Pop(kForFrameSize);
}

void Exit(PsiContext& ctx) { ctx.exec.Exit(); }

void Stop(PsiContext& ctx) { ctx.exec.Stop(); }

template <bool kIsSystem>
void Stopped(PsiContext& ctx) {
  ctx.exec.Stopped(ctx.operands[0], kIsSystem);
  ctx.operands.Pop();
}

void Quit(PsiContext&) { ERR_Raise(PSE::interrupt); }

void CountExecStack(PsiContext& ctx) {
  ctx.operands.PushInt(static_cast<int32_t>(ctx.exec.Depth()));
}

void ExecStack(PsiContext& ctx) {
  PsObject& array = ctx.operands[0];
  const std::vector<PsObject> entries = ctx.exec.VisibleEntries();
  ctx.vm.PutInterval(array, 0, entries);
  // The operand becomes the part that was filled: with 3 entries and an array of 10, the result
  // has length 3.
  array = array.GetInterval(0, std::ssize(entries));
}

void InsideMacro(PsiContext& ctx) { ctx.operands.PushBool(ctx.exec.InsideProcedure()); }

// The continuations of the three loops are entered here as well, through the `op` that each one
// holds.
constexpr PsOperator kOperators[] = {
    {"exec", ExecObject},
    {"if", If, PsInlineOp::kIf},
    {"ifelse", IfElse, PsInlineOp::kIfElse},
    {"loop", Loop},
    {"repeat", Repeat},
    {"for", For},
    {"exit", Exit},
    {"stop", Stop},
    {"stopped", Stopped<false>},
    {"sysstopped", Stopped<true>},
    {"quit", Quit},
    {"countexecstack", CountExecStack},
    {"execstack", ExecStack},
    {"insidemacro", InsideMacro},
    kLoop.op,
    kRepeat.op,
    kFor.op,
    {"IN_stopped", PS_RefuseContinuation},
};

}  // namespace

PsOperatorTable OPCONTROL_Operators() { return kOperators; }

}  // namespace veltrip
