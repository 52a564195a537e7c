// The conversion that the dictionary of a CIE-based colour space describes, from its components to
// CIE XYZ. All procedures are sampled when it is made, so it keeps no PostScript object.
#pragma once

#include <optional>
#include <span>

#include "ps/graphics/color/cie_stage.h"
#include "ps/graphics/color/color_grid.h"

namespace veltrip {

class CIE {
 public:
  CIE(PsiContext& ctx, ClrType family, const PsDict& dict);

  // One for each component.
  std::span<const Interval> Ranges() const {
    return (table_ ? table_curves_ : abc_curves_).Ranges();
  }
  const CiePoints& Points() const { return points_; }

  CieColor ToXYZ(std::span<const double> values) const;

 private:
  void ReadTableStage(PsiContext& ctx, const PsDict& dict, bool has_four_components);
  CieColor LookUpAbc(std::span<const double> values) const;

  CiePoints points_;
  // Only in the families DEF and DEFG.
  CieCurves table_curves_;
  std::vector<Interval> table_ranges_;
  std::optional<ColorGrid> table_;
  // The family A uses their first curve and row.
  CieCurves abc_curves_;
  CieMatrix abc_matrix_;
  CieCurves lmn_curves_;
  CieMatrix lmn_matrix_;
};

}  // namespace veltrip
