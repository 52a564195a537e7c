/*
 * Keeps one prepared rendering dictionary, and drops it on a restore that undoes the level at
 * which it was prepared, because it points into that dictionary.
 */
#include "ps/graphics/color/color_service.h"

#include "ps/graphics/graphics.h"

namespace veltrip {

Ref<CIE_CRD> PsColors::CurrentRendering() {
  const PsDict& dict = PSGX_Block(ctx_).color.rendering.AsDict();
  if (!rendering_ || !rendering_->IsMadeFrom(dict)) {
    rendering_ = Make<CIE_CRD>(ctx_, dict);
    rendering_level_ = ctx_.vm.Level();
  }
  return rendering_;
}

void PsColors::OnRestore(size_t, PsLevel first_level) {
  if (rendering_level_ >= first_level) rendering_.reset();
}

}  // namespace veltrip
