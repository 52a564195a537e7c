// The calculator function (FunctionType 4): a program in a small subset of PostScript, compiled
// once and run for each evaluation. Only PDF has this kind.
#pragma once

#include <string_view>

#include "function/t4_code.h"
#include "function/t4_vm.h"
#include "function/uni_func.h"

namespace veltrip {

// An evaluation that fails, or leaves too few numbers, raises RangeCheck.
class UniFunc4 final : public UniFunc {
  GCO_CLASS(UniFunc4, UniFunc);

 public:
  // Null when the program does not compile. A faulty dictionary raises "invalidobject".
  static Ref<UniFunc4> New(UniDict& dict, std::string_view program);
  UniFunc4(UniDict& dict, T4Code code);

 private:
  void Compute(const double* in, double* out) override;

  T4Code code_;
  T4vm machine_;
};

}  // namespace veltrip
