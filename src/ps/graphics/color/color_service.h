// What the colour code keeps for one interpreter, outside the graphics state.
#pragma once

#include "ps/core/context.h"
#include "ps/graphics/color/cie_crd.h"
#include "ps/graphics/color/pen_table.h"
#include "ps/graphics/color/separation_directory.h"

namespace veltrip {

class PsColors final : public PsService {
 public:
  static constexpr PsServiceSlot kSlot = PsServiceSlot::kColors;

  explicit PsColors(PsiContext& ctx) : ctx_(ctx) {}

  // The graphics state's colour rendering dictionary, prepared anew when it is another or changed.
  Ref<CIE_CRD> CurrentRendering();

  void OnRestore(size_t depth, PsLevel first_level) override;

  PenTable pens;
  SeparationDirectory separations;
  int pattern_nesting = 0;

 private:
  PsiContext& ctx_;
  Ref<CIE_CRD> rendering_;
  PsLevel rendering_level_ = 0;  // at which it was prepared
};

inline PsColors& PSCOLORS(PsiContext& ctx) { return ctx.Get<PsColors>(); }

}  // namespace veltrip
