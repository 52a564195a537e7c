// The digitised form of a one-input function: a list of intervals on each of which the outputs are
// linear, so that an axial shading can paint each as one ramp.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "function/function.h"
#include "function/interval.h"

namespace veltrip {

class UniFunc;

struct FuncDigEntry {
  Interval t;
  std::vector<double> c0;  // the outputs at the two ends
  std::vector<double> c1;
  bool exact = false;  // not linear: the function must be evaluated at every point

  double ValueAt(size_t output, double at) const {
    return Interpolate(at, t, {c0[output], c1[output]});
  }
};

class FuncDig {
 public:
  // Over the function's domain. Neighbours that lie on one line are merged.
  static FuncDig Of(UniFunc& function);
  // Over `t`, which may run backward or beyond the domain, and mapped onto 0..1. One function gives
  // all its outputs; several give their first, at a common set of breakpoints. One function whose
  // form it shares with others defined alike shares this too, for the last few `t` asked for.
  static std::shared_ptr<const FuncDig> Combine(std::span<const Ref<Function>> functions,
                                                Interval t);

  // In rising order, without gaps; never empty.
  std::span<const FuncDigEntry> Entries() const { return entries_; }

 private:
  explicit FuncDig(std::vector<FuncDigEntry> entries) : entries_(std::move(entries)) {}

  std::vector<FuncDigEntry> entries_;
};

}  // namespace veltrip
