/*
 * Evaluates outputs that run from C0 to C1 as the input, raised to the power N, grows. The
 * constructor settles the number of outputs and their end values, which Compute then reads.
 */
#include "function/exponential_function.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/error.h"

namespace veltrip {

UniFunc2::UniFunc2(UniDict& dict)
    : UniFunc(dict, FunctionType::kExponential), exponent_(dict.GetNumber("N", 1)) {
  const std::vector<double> c0 = dict.GetNumbers("C0");
  const std::vector<double> c1 = dict.GetNumbers("C1");
  if (NInput() != 1 || (!c0.empty() && !c1.empty() && c0.size() != c1.size())) {
    ERR_Raise(FunctionError::invalidobject);
  }
  size_t n_outputs = std::max(c0.size(), c1.size());
  // With neither array given, the range decides the count; without a range there is one output,
  // from 0 to 1.
  if (n_outputs == 0) n_outputs = std::max<size_t>(GetRange().size(), 1);

  std::vector<Interval> spanned;
  for (size_t i = 0; i < n_outputs; ++i) {
    const Interval ends = {c0.empty() ? 0 : c0[i], c1.empty() ? 1 : c1[i]};
    ends_.push_back(ends);
    // C0 may exceed C1, so ends of 1 and 0 are passed on as 0 to 1.
    spanned.push_back(ends.Sorted());
  }
  SettleRange(std::move(spanned));
}

void UniFunc2::Compute(const double* in, double* out) {
  double x = GetDomain()[0].Clamp(in[0]);
  if (exponent_ != 1) x = std::pow(x, exponent_);
  for (size_t i = 0; i < ends_.size(); ++i) out[i] = ends_[i].At(x);
  ClampToRange(out);
}

}  // namespace veltrip
