// The building blocks of CIE-based colour spaces and rendering dictionaries: ranges with sampled
// procedures, and 3 by 3 matrices. An array that is too short raises unregistered.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "color/color_types.h"
#include "function/interval.h"
#include "ps/core/context.h"

namespace veltrip {

// False when the key is absent.
bool CIE_ReadNumbers(const PsDict& dict, std::string_view key, std::span<double> out);
// 0..1 when the key is absent. An empty range raises rangecheck.
std::vector<Interval> CIE_ReadRanges(const PsDict& dict, std::string_view key, size_t count);
// A single procedure counts as an array of one. Empty when the key is absent.
std::vector<PsObject> CIE_ReadProcedures(const PsDict& dict, std::string_view key, size_t count);

struct CiePoints {
  CieColor white = {};
  CieColor black = {};

  static CiePoints Read(const PsDict& dict);
};

// Applied to row vectors.
struct CieMatrix {
  std::array<double, 9> m = {1, 0, 0, 0, 1, 0, 0, 0, 1};

  // The identity when the key is absent.
  static CieMatrix Read(const PsDict& dict, std::string_view key);

  CieColor Transform(const CieColor& v) const;
  // Raises unregistered for a singular matrix.
  CieMatrix Inverse() const;
};

// A range for each component and, where the dictionary has them, its procedures, sampled over the
// ranges once so that they need not run again.
class CieCurves {
 public:
  CieCurves() = default;
  CieCurves(PsiContext& ctx, const PsDict& dict, std::string_view range_key,
            std::string_view procedures_key, size_t n_components);

  std::span<const Interval> Ranges() const { return ranges_; }
  void Clamp(std::span<double> values) const;
  // Below its range a curve goes straight on; above, it stays level.
  void Apply(std::span<double> values) const;

 private:
  static constexpr int kSamples = 256;

  std::vector<Interval> ranges_;
  std::vector<std::array<float, kSamples>> curves_;
};

}  // namespace veltrip
