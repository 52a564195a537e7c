// The stack machine that runs the byte code of calculator functions.
// Its stacks are bounded, and so is the number of steps that one run may take.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "function/t4_code.h"

namespace veltrip {

enum class T4Status : int32_t {
  kOk = 0,
  kStackUnderflow = 1,
  kStackOverflow = 2,  // also of the call stack, and a program that does not end
  kTypeCheck = 3,
  kRangeCheck = 4,
  kUndefinedResult = 5,
};

class T4vm {
 public:
  T4Status PushReals(std::span<const double> values);
  // The top of the stack becomes the last value.
  T4Status PopReals(std::span<double> values);
  // The operand stack is kept: it brings the inputs and holds the results.
  T4Status Run(const T4Code& code);
  void Clear() { stack_.clear(); }
  // The operators that the last run took, with the stack entries that it moved in bulk.
  uint64_t StepsTaken() const { return steps_taken_; }

  // Bottom first.
  std::span<const T4Operand> Stack() const { return stack_; }

 private:
  struct Frame {
    T4Position resume;
    T4Position body;  // of a loop
    bool is_loop = false;
  };

  T4Status Step(const T4Code& code, T4Op op);
  T4Status Push(const T4Operand& operand);
  T4Operand Pop();
  T4Operand& Top(size_t depth = 0) { return stack_[stack_.size() - 1 - depth]; }

  T4Status Call(T4Position body, bool is_loop);
  T4Status Control(T4Op op);
  T4Status Return();
  void Exit();
  T4Status Get(const T4Code& code);
  T4Status Copy();
  T4Status Index();
  T4Status Roll();

  std::vector<T4Operand> stack_;
  std::vector<Frame> frames_;
  T4Position at_;
  int calls_left_ = 0;
  uint64_t steps_taken_ = 0;
  bool running_ = false;
};

}  // namespace veltrip
