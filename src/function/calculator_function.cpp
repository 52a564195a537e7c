#include "function/calculator_function.h"

#include <array>
#include <utility>

#include "runtime/error.h"
#include "stream/progress.h"

namespace veltrip {
namespace {

// An operator of a program takes about as long as two simple content operators, or as decoding
// some sixteen bytes.
constexpr uint64_t kStepsPerOperator = 2;
constexpr uint64_t kDecodedBytesPerOperator = 16;

}  // namespace

Ref<UniFunc4> UniFunc4::New(UniDict& dict, std::string_view program) {
  std::optional<T4Code> code = T4Code::Compile(program);
  if (!code) return nullptr;
  return Make<UniFunc4>(dict, std::move(*code));
}

UniFunc4::UniFunc4(UniDict& dict, T4Code code)
    : UniFunc(dict, FunctionType::kCalculator), code_(std::move(code)) {}

void UniFunc4::Compute(const double* in, double* out) {
  std::array<double, kMaxFunctionInputs> inputs;
  for (int i = 0; i < NInput(); ++i) inputs[i] = GetDomain()[i].Clamp(in[i]);

  machine_.Clear();  // programs do leave values behind
  const bool ran = machine_.PushReals(std::span(inputs).first(NInput())) == T4Status::kOk &&
                   machine_.Run(code_) == T4Status::kOk;
  AddWork(machine_.StepsTaken() * kStepsPerOperator);
  // Wherever a program runs for each sample, as a tint transform does, the host hears of it.
  FFS_CountWork(machine_.StepsTaken() * kDecodedBytesPerOperator);
  if (!ran || machine_.PopReals(std::span(out, NOutput())) != T4Status::kOk) {
    ERR_Raise(Error::RangeCheck);
  }
  ClampToRange(out);
}

}  // namespace veltrip
