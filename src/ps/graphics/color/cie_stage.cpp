/*
 * Reads the entries that CIE colour spaces and rendering dictionaries have in common, and does the
 * arithmetic on them. The readers treat an absent key as a default and a malformed value as an
 * error. CieCurves joins ranges and procedures: it runs each procedure over its range once, and
 * from then on Apply interpolates between the stored samples without calling the interpreter.
 */
#include "ps/graphics/color/cie_stage.h"

#include <algorithm>

#include "ps/graphics/color/ps_function.h"

namespace veltrip {

// With the key absent `out` is left untouched, which is how the callers' defaults, such as the
// identity matrix, survive. Elements beyond its size are ignored.
bool CIE_ReadNumbers(const PsDict& dict, std::string_view key, std::span<double> out) {
  const auto array = dict.GetArray(key);
  if (!array) return false;
  if (array->size() < out.size()) ERR_Raise(PSE::unregistered);
  std::ranges::transform(array->first(out.size()), out.begin(), &PsObject::AsNumber);
  return true;
}

std::vector<Interval> CIE_ReadRanges(const PsDict& dict, std::string_view key, size_t count) {
  std::vector<Interval> ranges(count);
  // The ends come in pairs: [0 1 -1 1] gives 0..1 and -1..1.
  std::vector<double> ends(2 * count);
  if (!CIE_ReadNumbers(dict, key, ends)) return ranges;
  for (size_t i = 0; i < count; ++i) {
    ranges[i] = {ends[2 * i], ends[2 * i + 1]};
    // Written as a negation so that a width that is not a number fails along with zero and
    // reversed ranges.
    if (!(ranges[i].Width() > 0)) ERR_Raise(PSE::rangecheck);
  }
  return ranges;
}

std::vector<PsObject> CIE_ReadProcedures(const PsDict& dict, std::string_view key, size_t count) {
  const PsObject* value = dict.Find(key);
  if (!value) return {};
  // A lone procedure is an array too, so it must be recognized before its body is taken for a list
  // of procedures. It suffices only where `count` is 1.
  const std::span<const PsObject> given =
      value->IsProcedure() ? std::span(value, 1) : value->AsArray();
  if (given.size() < count) ERR_Raise(PSE::unregistered);
  std::vector<PsObject> procedures;
  for (const PsObject& procedure : given.first(count))
    procedures.push_back(procedure.AsProcedure());
  return procedures;
}

CiePoints CiePoints::Read(const PsDict& dict) {
  CiePoints points;
  if (!CIE_ReadNumbers(dict, "WhitePoint", points.white)) ERR_Raise(PSE::unregistered);
  CIE_ReadNumbers(dict, "BlackPoint", points.black);
  if (points.white == points.black) ERR_Raise(PSE::rangecheck);
  return points;
}

CieMatrix CieMatrix::Read(const PsDict& dict, std::string_view key) {
  CieMatrix matrix;
  CIE_ReadNumbers(dict, key, matrix.m);
  return matrix;
}

CieColor CieMatrix::Transform(const CieColor& v) const {
  // The input (1, 0, 0) picks out the first three numbers of `m`.
  const auto column = [&](size_t i) { return v[0] * m[i] + v[1] * m[3 + i] + v[2] * m[6 + i]; };
  return {column(0), column(1), column(2)};
}

CieMatrix CieMatrix::Inverse() const {
  // Indices wrap around at 3, and with that the cofactors carry their signs already: no
  // alternating minus is needed.
  const auto at = [this](size_t row, size_t column) { return m[row % 3 * 3 + column % 3]; };
  const auto cofactor = [&](size_t row, size_t column) {
    return at(row + 1, column + 1) * at(row + 2, column + 2) -
           at(row + 1, column + 2) * at(row + 2, column + 1);
  };
  const double determinant =
      at(0, 0) * cofactor(0, 0) + at(0, 1) * cofactor(0, 1) + at(0, 2) * cofactor(0, 2);
  if (determinant == 0) ERR_Raise(PSE::unregistered);
  CieMatrix inverse;
  // Row and column are swapped here, since the inverse is the transposed cofactors over the
  // determinant: element 1 takes cofactor(1, 0).
  for (size_t i = 0; i < m.size(); ++i) inverse.m[i] = cofactor(i % 3, i / 3) / determinant;
  return inverse;
}

CieCurves::CieCurves(PsiContext& ctx, const PsDict& dict, std::string_view range_key,
                     std::string_view procedures_key, size_t n_components)
    : ranges_(CIE_ReadRanges(dict, range_key, n_components)) {
  for (const PsObject& procedure : CIE_ReadProcedures(dict, procedures_key, n_components)) {
    // The number of curves made so far is this component's index, so it must be read before
    // emplace_back. Without procedures there are no curves, and Apply changes nothing.
    const Interval range = ranges_[curves_.size()];
    auto& curve = curves_.emplace_back();
    for (int i = 0; i < kSamples; ++i)
      curve[i] = static_cast<float>(PSPROC_Call(ctx, procedure, range.At(i / (kSamples - 1.0))));
  }
}

void CieCurves::Clamp(std::span<double> values) const {
  for (size_t i = 0; i < ranges_.size(); ++i) values[i] = ranges_[i].Clamp(values[i]);
}

void CieCurves::Apply(std::span<double> values) const {
  for (size_t i = 0; i < curves_.size(); ++i) {
    // Over 0..1 the value 0.5 lies at 127.5, halfway between samples 127 and 128. At 1 the
    // position is 255, but `below` stops at 254 so that a sample above it exists. At -0.1 the
    // position is -25.5 and `below` is 0, which extends the first segment downwards.
    const double position = std::min(ranges_[i].Fraction(values[i]), 1.0) * (kSamples - 1);
    const int below = std::clamp(SaturateCast<int>(position), 0, kSamples - 2);
    values[i] = Interval{curves_[i][below], curves_[i][below + 1]}.At(position - below);
  }
}

}  // namespace veltrip
