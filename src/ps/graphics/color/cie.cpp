/*
 * Converts CIE-based components to XYZ in up to three stages. The families DEF and DEFG first go
 * through curves and a grid to reach ABC; then ABC goes through its curves and matrix to LMN, and
 * LMN through its own to XYZ. The constructor reads only the stages that the family has, and the
 * presence of the grid later tells ToXYZ where to start.
 */
#include "ps/graphics/color/cie.h"

#include <algorithm>

namespace veltrip {
namespace {

constexpr int kTriple = std::tuple_size_v<CieColor>;

CieColor Decode(const CieCurves& curves, const CieMatrix& matrix, CieColor values) {
  // Clamping comes first because Apply extends a curve below its range.
  curves.Clamp(values);
  curves.Apply(values);
  return matrix.Transform(values);
}

}  // namespace

CIE::CIE(PsiContext& ctx, ClrType family, const PsDict& dict)
    : points_(CiePoints::Read(dict)),
      lmn_curves_(ctx, dict, "RangeLMN", "DecodeLMN", kTriple),
      lmn_matrix_(CieMatrix::Read(dict, "MatrixLMN")) {
  if (family == ClrType::kCieA) {
    // The first row is ones and the rest zeros, so without a MatrixA the value 0.5 becomes (0.5,
    // 0.5, 0.5).
    abc_matrix_.m = {1, 1, 1};
    CIE_ReadNumbers(dict, "MatrixA", std::span(abc_matrix_.m).first(kTriple));
    abc_curves_ = CieCurves(ctx, dict, "RangeA", "DecodeA", 1);
    return;
  }
  if (family != ClrType::kCieAbc) ReadTableStage(ctx, dict, family == ClrType::kCieDefg);
  abc_matrix_ = CieMatrix::Read(dict, "MatrixABC");
  abc_curves_ = CieCurves(ctx, dict, "RangeABC", "DecodeABC", kTriple);
}

void CIE::ReadTableStage(PsiContext& ctx, const PsDict& dict, bool has_four_components) {
  const size_t count = has_four_components ? ColorGrid::kMaxDimensions : kTriple;
  // A missing Table becomes an empty one, which ColorGrid::Read refuses with unregistered.
  table_ =
      ColorGrid::Read(dict.GetArray("Table").value_or(std::span<const PsObject>()), count, kTriple);
  table_ranges_ = CIE_ReadRanges(dict, has_four_components ? "RangeHIJK" : "RangeHIJ", count);
  table_curves_ = has_four_components ? CieCurves(ctx, dict, "RangeDEFG", "DecodeDEFG", count)
                                      : CieCurves(ctx, dict, "RangeDEF", "DecodeDEF", count);
}

CieColor CIE::LookUpAbc(std::span<const double> values) const {
  std::array<double, ColorGrid::kMaxDimensions> position = {};
  std::ranges::copy(values, position.begin());
  table_curves_.Clamp(position);
  table_curves_.Apply(position);
  // The grid wants fractions: over the range 0..2, a curve result of 0.5 becomes 0.25. With three
  // components the fourth position stays 0 and unused.
  for (size_t i = 0; i < table_ranges_.size(); ++i)
    position[i] = table_ranges_[i].Fraction(position[i]);

  CieColor abc;
  table_->Interpolate(position, abc);
  // The grid gives fractions as well, so over the range -1..1 an output of 0.75 becomes 0.5.
  for (size_t i = 0; i < abc.size(); ++i) abc[i] = abc_curves_.Ranges()[i].At(abc[i]);
  return abc;
}

CieColor CIE::ToXYZ(std::span<const double> values) const {
  CieColor abc = {};
  if (table_) {
    abc = LookUpAbc(values);
  } else {
    std::ranges::copy(values, abc.begin());
  }
  // The inner call runs first and turns ABC into LMN. In family A the curves touch only the first
  // value.
  return Decode(lmn_curves_, lmn_matrix_, Decode(abc_curves_, abc_matrix_, abc));
}

}  // namespace veltrip
