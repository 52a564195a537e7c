// The gradient plug-in of the raster back end, for axial shadings and meshes of triangles.
#pragma once

#include "raster/agg/tk_agg_val.h"
#include "shading/shader_spec.h"

namespace veltrip {

class tk_AggGRD final : public tk_GRD {
 public:
  explicit tk_AggGRD(tk_AggVAL& val) : val_(val) {}

  bool BeginShade(ShadingType type) override {
    return type == ShadingType::kAxial || type == ShadingType::kFreeForm ||
           type == ShadingType::kLattice;
  }

  void ShadePiece(const tk_GState& state, std::span<const tk_ShadeVertex> corners) override {
    AggTarget& target = val_.ApplyPaintState(state);
    if (corners.size() == 3)
      target.FillGouraudTriangle(corners.first<3>(), val_.curves().general);
    else
      target.FillGouraudQuad(corners.first<4>(), val_.curves().general);
  }

 private:
  tk_AggVAL& val_;
};

}  // namespace veltrip
