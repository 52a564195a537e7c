/*
 * Fits inputs and outputs of any count to what Compute expects, which is raw pointers to the
 * declared numbers of values. Evaluate also counts the steps of work, and EvaluatePart passes on
 * those of a function called from within another. Two small functions build on this to select
 * among their inputs.
 */
#include "function/function.h"

#include <algorithm>
#include <array>
#include <utility>

#include "runtime/method_tables.h"

namespace veltrip {

void Function::FillTables(MethodTables& tables) {
  tables.InstanceSlots<&Function::NInput, &Function::NOutput, &Function::Compute>(FUNCTION_N_INPUT);
}

Function::Function(int n_inputs, int n_outputs) : n_inputs_(n_inputs) {
  // The limits also size the arrays in Evaluate, which Compute would overrun with a larger count.
  if (n_inputs < 0 || n_inputs > kMaxFunctionInputs) ERR_Raise(FunctionError::invalidobject);
  SetNOutput(n_outputs);
}

void Function::SetNOutput(int n_outputs) {
  if (n_outputs < 0 || n_outputs > kMaxFunctionOutputs) ERR_Raise(FunctionError::invalidobject);
  n_outputs_ = n_outputs;
}

void Function::Evaluate(std::span<const double> in, std::span<double> out) {
  ++work_done_;
  if (std::ssize(in) >= n_inputs_ && std::ssize(out) >= n_outputs_) {
    Compute(in.data(), out.data());
    std::ranges::fill(out.subspan(n_outputs_), 0.0);
    return;
  }
  std::array<double, kMaxFunctionInputs> inputs = {};
  std::array<double, kMaxFunctionOutputs> outputs = {};
  std::copy_n(in.begin(), std::min(in.size(), inputs.size()), inputs.begin());
  Compute(inputs.data(), outputs.data());
  // Asked for one of three outputs, Compute still writes all three to the array, and the first is
  // copied.
  for (size_t i = 0; i < out.size(); ++i) out[i] = i < outputs.size() ? outputs[i] : 0;
}

void Function::EvaluatePart(Function& part, std::span<const double> in, std::span<double> out) {
  const uint64_t before = part.WorkDone();
  part.Evaluate(in, out);
  // The difference leaves out the work that other callers have asked of the part.
  AddWork(part.WorkDone() - before);
}

double Function::Evaluate(double in) {
  double out = 0;
  Evaluate(std::span(&in, 1), std::span(&out, 1));
  return out;
}

// The base reads the output count before `wrapped` is moved from, as bases are initialised ahead
// of members.
FunctionAdapterNiM::FunctionAdapterNiM(Ref<Function> wrapped, int input)
    : Function(1, wrapped->NOutput()), wrapped_(std::move(wrapped)), input_(input) {
  RT_ASSERT(input >= 0 && input < kMaxFunctionInputs);
}

void FunctionAdapterNiM::Compute(const double* in, double* out) {
  std::array<double, kMaxFunctionInputs> inputs = {};
  inputs[input_] = in[0];
  EvaluatePart(*wrapped_, inputs, std::span(out, NOutput()));
}

void DropperFunc::Compute(const double* in, double* out) {
  std::copy_n(in + NInput() - NOutput(), NOutput(), out);
}

}  // namespace veltrip
