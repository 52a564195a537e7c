/*
 * Cuts a domain into adjoining pieces, one for each function, and evaluates by finding the piece
 * that holds the input and passing the encoded input on. The constructor keeps the ends of the
 * pieces in rising order, which the binary search in Compute needs. The range is settled last,
 * since it is united from those of the finished pieces.
 */
#include "function/stitching_function.h"

#include <algorithm>

#include "runtime/error.h"

namespace veltrip {

UniFunc3::UniFunc3(UniDict& dict, std::span<const Ref<UniFunc>> functions)
    : UniFunc(dict, FunctionType::kStitching) {
  const std::vector<double> encode = dict.GetNumbers("Encode");
  const std::vector<double> bounds = dict.GetNumbers("Bounds");
  const size_t count = bounds.size() + 1;
  // The whole-number division lets an odd number left over at the end of Encode pass.
  if (NInput() != 1 || encode.size() / 2 != count || functions.size() != count) {
    ERR_Raise(FunctionError::invalidobject);
  }

  const Interval domain = GetDomain()[0];
  double low = domain.low;
  for (size_t i = 0; i < count; ++i) {
    const Ref<UniFunc>& function = functions[i];
    if (function->NInput() != 1 || function->NOutput() != functions[0]->NOutput()) {
      ERR_Raise(FunctionError::invalidobject);
    }
    // Bounds out of order would derail the search; such a piece is left empty.
    const double high = std::max(low, i < bounds.size() ? bounds[i] : domain.high);
    // Over 0..1, bounds of 0.7 and 0.4 give the pieces 0..0.7, 0.7..0.7 and 0.7..1.
    pieces_.push_back({function, {low, high}, {encode[2 * i], encode[2 * i + 1]}});
    low = high;
  }
  SettleRange(UniteRanges());
}

std::vector<Interval> UniFunc3::UniteRanges() const {
  const std::span<const Interval> first = pieces_[0].function->GetRange();
  std::vector<Interval> united(first.begin(), first.end());
  for (const Piece& piece : pieces_) {
    for (size_t i = 0; i < united.size(); ++i) {
      const Interval range = piece.function->GetRange()[i];
      united[i] = {std::min(united[i].low, range.low), std::max(united[i].high, range.high)};
    }
  }
  return united;
}

void UniFunc3::Compute(const double* in, double* out) {
  const double x = GetDomain()[0].Clamp(in[0]);
  // An inner bound belongs to the piece above it, and an empty piece is passed over. Leaving the
  // last piece out of the search makes it the answer for the domain's high end.
  const Piece& piece = *std::partition_point(pieces_.begin(), pieces_.end() - 1,
                                             [x](const Piece& p) { return p.subdomain.high <= x; });
  const double encoded = Interpolate(x, piece.subdomain, piece.encode);
  EvaluatePart(*piece.function, std::span(&encoded, 1), std::span(out, NOutput()));
  ClampToRange(out);
}

}  // namespace veltrip
