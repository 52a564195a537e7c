// A function maps m numbers to n numbers. Tint transforms, shading colours and transfer curves are
// all functions, whether a dictionary or a procedure defines them.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/object.h"
#include "veltrip/color.h"

namespace veltrip {

inline constexpr int kMaxFunctionInputs = 32;
inline constexpr int kMaxFunctionOutputs = 33;  // a colour and its alpha

struct FunctionError {
  static constexpr ErrorCode invalidobject{"invalidobject"};
};

class Function : public Generic {
  GCO_CLASS(Function, Generic);

 public:
  static constexpr SlotCounts kSlots{GCO_CLASS_SLOTS, FUNCTION_INSTANCE_SLOTS};

  int NInput() const { return n_inputs_; }
  int NOutput() const { return n_outputs_; }

  // Safe for any counts: inputs and outputs that are lacking on either side count as 0, and those
  // left over are dropped.
  void Evaluate(std::span<const double> in, std::span<double> out);
  // The first output for a single input.
  double Evaluate(double in);

  // The work that the evaluations of this function have taken so far, with that of the functions
  // that it calls, in steps of about the time that a simple content operator takes: one for each
  // evaluation, and more for each operator that a program runs and each sample interpolated.
  // It only grows, so that a caller measures what it asked for by the difference.
  uint64_t WorkDone() const { return work_done_; }

 protected:
  // Counts beyond the limits above raise "invalidobject".
  Function(int n_inputs, int n_outputs);
  void SetNOutput(int n_outputs);
  // For work beyond the step that each evaluation costs.
  void AddWork(uint64_t steps) { work_done_ += steps; }
  // Evaluates a function that is part of this one, and adds its work.
  void EvaluatePart(Function& part, std::span<const double> in, std::span<double> out);

  // Reads NInput() values and writes NOutput().
  virtual void Compute(const double* in, double* out) = 0;

 private:
  static void FillTables(MethodTables& tables);

  int n_inputs_ = 0;
  int n_outputs_ = 0;
  uint64_t work_done_ = 0;
};

// Presents one input of a function as a function of its own; the other inputs are 0.
class FunctionAdapterNiM final : public Function {
  GCO_CLASS(FunctionAdapterNiM, Function);

 public:
  explicit FunctionAdapterNiM(Ref<Function> wrapped, int input = 0);

 private:
  void Compute(const double* in, double* out) override;

  Ref<Function> wrapped_;
  int input_ = 0;
};

// Passes its inputs on, except for the leading ones.
class DropperFunc final : public Function {
  GCO_CLASS(DropperFunc, Function);

 public:
  DropperFunc(int n_dropped, int n_inputs) : Function(n_inputs, n_inputs - n_dropped) {}

 private:
  void Compute(const double* in, double* out) override;
};

}  // namespace veltrip
