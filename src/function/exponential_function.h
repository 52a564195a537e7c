// The exponential function (FunctionType 2): from the outputs C0 to the outputs C1
// along a power of its one input.
#pragma once

#include <vector>

#include "function/uni_func.h"

namespace veltrip {

class UniFunc2 final : public UniFunc {
  GCO_CLASS(UniFunc2, UniFunc);

 public:
  explicit UniFunc2(UniDict& dict);

  double GetN() const { return exponent_; }

 private:
  void Compute(const double* in, double* out) override;

  std::vector<Interval> ends_;  // C0 and C1 of each output
  double exponent_ = 1;
};

}  // namespace veltrip
