// PostScript's two kinds of function, procedures and function dictionaries,
// as the Function objects that colour spaces and shadings evaluate.
#pragma once

#include <span>

#include "function/function.h"
#include "ps/core/context.h"

namespace veltrip {

// Pushes the inputs as reals, runs the procedure and pops the outputs, the last one first.
void PSPROC_Call(PsiContext& ctx, const PsObject& procedure, std::span<const double> in,
                 std::span<double> out);
double PSPROC_Call(PsiContext& ctx, const PsObject& procedure, double in);

// It must not outlast the procedure: keep it only with what `restore` drops too.
class PsProc final : public Function {
  GCO_CLASS(PsProc, Function);

 public:
  // Raises typecheck unless the procedure is an array.
  PsProc(PsiContext& ctx, const PsObject& procedure, int n_inputs, int n_outputs);

 private:
  void Compute(const double* in, double* out) override;

  PsiContext& ctx_;
  PsObject procedure_;
};

// From a dictionary of FunctionType 0, 2 or 3; typecheck for any other object.
Ref<Function> PsFunction_New(PsiContext& ctx, const PsObject& dict);

// The bytes of a string, or of a file, which is rewound if it can be; typecheck otherwise.
Ref<FFs> PSDATA_OpenSource(PsiContext& ctx, const PsObject& source);

}  // namespace veltrip
