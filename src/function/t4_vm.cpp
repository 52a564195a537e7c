/*
 * Runs compiled calculator code on an operand stack. Run fetches one operator after another and
 * hands it to Step, which checks that the stack is high enough and then moves entries, changes at_
 * or calls the arithmetic functions; a status other than kOk ends the run. at_ is a pair of
 * cursors, into the operators and into the operand table, that must move together. A procedure on
 * the stack is just such a place, and frames_ remembers where to go on after each call. Callers
 * push inputs, run, then pop results.
 */
#include "function/t4_vm.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "function/t4_math.h"

namespace veltrip {
namespace {

using Kind = T4Operand::Kind;

constexpr size_t kStackCapacity = 1024;
constexpr size_t kCallCapacity = 256;
// Calls and loop turns in one run. Procedures that call one another can multiply like loops.
constexpr int kMaxCalls = 65536;
// Operators in one run, with the stack entries that copy and roll move, so that a run ends within
// some hundredths of a second whatever its loops.
constexpr uint64_t kMaxSteps = uint64_t{1} << 21;

// The stack height that an operator needs before it starts. Step checks it so that the handlers
// can pop these operands without checks of their own; copy, index and roll check the further
// entries they reach once the count is known. An operator that is not listed counts as taking two.
size_t OperandsNeeded(T4Op op) {
  switch (op) {
    case T4Op::kProc:
    case T4Op::kPush:
    case T4Op::kReturn:
    case T4Op::kStop:
    case T4Op::kExit:
    case T4Op::kFalse:
    case T4Op::kTrue:
      return 0;
    case T4Op::kPrint:
    case T4Op::kAbs:
    case T4Op::kCeiling:
    case T4Op::kCopy:
    case T4Op::kCos:
    case T4Op::kCvi:
    case T4Op::kCvr:
    case T4Op::kDup:
    case T4Op::kExec:
    case T4Op::kFloor:
    case T4Op::kIndex:
    case T4Op::kLn:
    case T4Op::kLog:
    case T4Op::kLoop:
    case T4Op::kNeg:
    case T4Op::kNot:
    case T4Op::kPop:
    case T4Op::kRound:
    case T4Op::kSin:
    case T4Op::kSqrt:
    case T4Op::kTruncate:
      return 1;
    case T4Op::kIfelse:
      return 3;
    default:
      return 2;
  }
}

// Checks a number of stack entries that a program asks for.
T4Status CheckCount(const T4Operand& count, size_t available) {
  if (count.kind != Kind::kInteger) return T4Status::kTypeCheck;
  // Callers convert the count to an unsigned size or divide by it, so a negative one must stop
  // here.
  if (count.value < 0) return T4Status::kRangeCheck;
  return count.value > static_cast<double>(available) ? T4Status::kStackUnderflow : T4Status::kOk;
}

}  // namespace

T4Status T4vm::PushReals(std::span<const double> values) {
  if (stack_.size() + values.size() >= kStackCapacity) return T4Status::kStackOverflow;
  for (const double value : values) stack_.push_back({Kind::kReal, value, {}});
  return T4Status::kOk;
}

// Fills from the back, as the top holds the last value. Too few entries leave the stack untouched,
// but an entry that is no number stops the loop with those above it already popped.
T4Status T4vm::PopReals(std::span<double> values) {
  if (stack_.size() < values.size()) return T4Status::kStackUnderflow;
  for (size_t i = values.size(); i-- > 0;) {
    if (!Top().IsNumber()) return T4Status::kTypeCheck;
    values[i] = Pop().value;
  }
  return T4Status::kOk;
}

T4Status T4vm::Run(const T4Code& code) {
  frames_.clear();
  at_ = {};
  calls_left_ = kMaxCalls;
  steps_taken_ = 0;
  running_ = true;
  while (running_) {
    if (++steps_taken_ > kMaxSteps) return T4Status::kStackOverflow;
    // The cursor moves on before the step, so a call saves the operator after its own as the place
    // to resume.
    if (const T4Status status = Step(code, code.ops[at_.op++]); status != T4Status::kOk) {
      return status;
    }
  }
  return T4Status::kOk;
}

T4Status T4vm::Step(const T4Code& code, T4Op op) {
  const size_t needed = OperandsNeeded(op);
  if (stack_.size() < needed) return T4Status::kStackUnderflow;
  switch (op) {
    case T4Op::kPush:
      return Push(code.operands[at_.operand++]);
    case T4Op::kProc: {
      // at_.op is already past kProc and at_.operand is at the marker. With kProc at operator 3
      // and its marker at operand 2, the body starts at {4, 3}. The marker then takes both cursors
      // past the body, which runs only when called.
      const T4Position body = {at_.op, at_.operand + 1};
      at_ = code.operands[at_.operand].position;
      return Push({Kind::kProcedure, 0, body});
    }
    case T4Op::kTrue:
      return Push({Kind::kBoolean, 1, {}});
    case T4Op::kFalse:
      return Push({Kind::kBoolean, 0, {}});
    case T4Op::kDup:
      return Push(Top());
    case T4Op::kCopy:
      return Copy();
    case T4Op::kIndex:
      return Index();
    case T4Op::kRoll:
      return Roll();
    case T4Op::kGet:
      return Get(code);
    case T4Op::kExec:
    case T4Op::kLoop:
    case T4Op::kIf:
    case T4Op::kIfelse:
      return Control(op);
    case T4Op::kReturn:
      return Return();
    case T4Op::kExit:
      Exit();
      break;
    case T4Op::kStop:
      running_ = false;
      break;
    case T4Op::kPop:
      stack_.pop_back();
      break;
    case T4Op::kExch:
      std::swap(Top(), Top(1));
      break;
    case T4Op::kPrint:
      std::printf("%s \n", Pop().ToText().c_str());
      break;
    default:
      if (needed == 1) return T4_ApplyUnary(op, Top());
      // The second operand is on top. Once it is popped, the result overwrites the first in place,
      // and the stack ends one entry shorter.
      const T4Operand second = Pop();
      return T4_ApplyBinary(op, Top(), second);
  }
  return T4Status::kOk;
}

T4Status T4vm::Push(const T4Operand& operand) {
  if (stack_.size() == kStackCapacity) return T4Status::kStackOverflow;
  stack_.push_back(operand);
  return T4Status::kOk;
}

T4Operand T4vm::Pop() {
  const T4Operand top = stack_.back();
  stack_.pop_back();
  return top;
}

T4Status T4vm::Call(T4Position body, bool is_loop) {
  if (frames_.size() == kCallCapacity || --calls_left_ < 0) return T4Status::kStackOverflow;
  // at_ must be saved before it is overwritten, as it is where the caller goes on.
  frames_.push_back({at_, body, is_loop});
  at_ = body;
  return T4Status::kOk;
}

T4Status T4vm::Control(T4Op op) {
  // For ifelse the top is the false branch, with the true branch and the condition below it; for
  // if it is the true branch.
  const T4Operand last = Pop();
  if (last.kind != Kind::kProcedure) return T4Status::kTypeCheck;
  if (op == T4Op::kExec || op == T4Op::kLoop) return Call(last.position, op == T4Op::kLoop);

  const T4Operand when_true = op == T4Op::kIfelse ? Pop() : last;
  const T4Operand condition = Pop();
  if (when_true.kind != Kind::kProcedure || condition.kind != Kind::kBoolean) {
    return T4Status::kTypeCheck;
  }
  if (condition.value != 0) return Call(when_true.position, false);
  return op == T4Op::kIfelse ? Call(last.position, false) : T4Status::kOk;
}

T4Status T4vm::Return() {
  // The kReturn of the program itself finds no frame and so ends the run.
  if (frames_.empty()) {
    running_ = false;
    return T4Status::kOk;
  }
  const Frame frame = frames_.back();
  frames_.pop_back();
  at_ = frame.resume;
  // For a loop, at_ is back at the place after the loop operator, so the new frame equals the one
  // just popped and the call stack does not grow with the turns.
  return frame.is_loop ? Call(frame.body, true) : T4Status::kOk;
}

// Outside a loop it ends the run.
void T4vm::Exit() {
  while (!frames_.empty() && !frames_.back().is_loop) frames_.pop_back();
  running_ = !frames_.empty();
  if (!running_) return;
  // Goes on after the loop operator. The loop's frame must go too, or a later Return would start
  // another turn.
  at_ = frames_.back().resume;
  frames_.pop_back();
}

T4Status T4vm::Get(const T4Code& code) {
  const T4Operand index = Pop();
  if (index.kind != Kind::kInteger || Top().kind != Kind::kProcedure) return T4Status::kTypeCheck;
  const uint32_t first = Top().position.operand;
  // The marker sits just before the body's operands and names the operand after them. With a
  // marker at 2 that names 6, first is 3 and count is 3, so index 2 reads operand 5.
  const uint32_t count = code.operands[first - 1].position.operand - first;
  if (index.value < 0 || index.value >= count) return T4Status::kRangeCheck;
  Top() = code.operands[first + static_cast<uint32_t>(index.value)];
  return T4Status::kOk;
}

T4Status T4vm::Copy() {
  const T4Operand operand = Pop();
  if (const T4Status status = CheckCount(operand, stack_.size()); status != T4Status::kOk) {
    return status;
  }
  const auto count = static_cast<size_t>(operand.value);
  if (stack_.size() + count > kStackCapacity) return T4Status::kStackOverflow;
  steps_taken_ += count;
  // Each push raises the top by one, so the same depth reads the next entry: over a b, a count of
  // 2 pushes a, then b.
  for (size_t i = 0; i < count; ++i) stack_.push_back(Top(count - 1));
  return T4Status::kOk;
}

T4Status T4vm::Index() {
  const T4Operand depth = Pop();
  // With an empty stack, size() - 1 below would wrap round to a huge number.
  if (stack_.empty()) return T4Status::kStackUnderflow;
  const T4Status status = CheckCount(depth, stack_.size() - 1);
  return status == T4Status::kOk ? Push(Top(static_cast<size_t>(depth.value))) : status;
}

T4Status T4vm::Roll() {
  const T4Operand shift = Pop();
  const T4Operand operand = Pop();
  if (shift.kind != Kind::kInteger) return T4Status::kTypeCheck;
  const T4Status status = CheckCount(operand, stack_.size());
  // A count of 0 moves nothing and must leave before the remainder below divides by it.
  if (status != T4Status::kOk || operand.value == 0) return status;
  const auto count = static_cast<int>(operand.value);
  // A C++ remainder takes the sign of the dividend, so count is added to bring the shift into
  // 0..count - 1: for count 3, -1 becomes 2. Rolling a b c by 1 gives c a b.
  const int upward = (static_cast<int>(shift.value) % count + count) % count;
  steps_taken_ += count;
  std::rotate(stack_.end() - count, stack_.end() - upward, stack_.end());
  return T4Status::kOk;
}

}  // namespace veltrip
