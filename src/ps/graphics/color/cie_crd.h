// A colour rendering dictionary, prepared: it turns CIE XYZ into RGB. White and black points are
// matched linearly, so TransformPQR must be there but never runs.
#pragma once

#include <optional>
#include <vector>

#include "ps/graphics/color/cie_stage.h"
#include "ps/graphics/color/color_grid.h"

namespace veltrip {

// It refers to the dictionary, and must not be used after a `restore` that frees that.
class CIE_CRD final : public Generic {
  GCO_CLASS(CIE_CRD, Generic);

 public:
  CIE_CRD(PsiContext& ctx, const PsDict& dict);

  // Whether it is that dictionary, unchanged.
  bool IsMadeFrom(const PsDict& dict) const { return &dict == dict_ && dict.Serial() == serial_; }

  // Runs the procedures of the RenderTable, whose faults show only here.
  RgbColor Render(const CieColor& xyz, const CiePoints& source);

 private:
  CieColor MatchPoints(const CieColor& xyz, const CiePoints& source) const;
  RgbColor LookUp(const CieColor& abc);

  PsiContext& ctx_;
  const PsDict* dict_ = nullptr;
  uint32_t serial_ = 0;
  CiePoints points_;
  std::vector<Interval> pqr_ranges_;
  CieMatrix pqr_matrix_;
  CieMatrix pqr_inverse_;
  CieMatrix lmn_matrix_;
  CieCurves lmn_curves_;
  CieMatrix abc_matrix_;
  CieCurves abc_curves_;
  PsObject table_array_;  // null without a RenderTable
  std::optional<ColorGrid> table_;
};

}  // namespace veltrip
