// The stitching function (FunctionType 3): its domain is cut at the bounds,
// and each piece is handed to a function of its own.
#pragma once

#include <span>
#include <vector>

#include "function/uni_func.h"

namespace veltrip {

class UniFunc3 final : public UniFunc {
  GCO_CLASS(UniFunc3, UniFunc);

 public:
  struct Piece {
    Ref<UniFunc> function;
    Interval subdomain;
    Interval encode;  // the function's inputs at the ends of the subdomain
  };

  UniFunc3(UniDict& dict, std::span<const Ref<UniFunc>> functions);

  std::span<const Piece> GetPieces() const { return pieces_; }

 private:
  std::vector<Interval> UniteRanges() const;
  void Compute(const double* in, double* out) override;

  std::vector<Piece> pieces_;
};

}  // namespace veltrip
