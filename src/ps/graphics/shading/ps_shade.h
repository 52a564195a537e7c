// A shading ready to paint, for `shfill` and for shading patterns. The driver is offered the whole
// shading first; when it declines, a painter breaks it into fills.
#pragma once

#include "ps/core/context.h"
#include "shading/shader.h"

namespace veltrip {

class PsShade {
 public:
  PsShade(PsiContext& ctx, const PsDict& dict);

  ShaderSpec& GetSpec() const { return *spec_; }
  // Covers the clip, in the current user space.
  void Paint();

 private:
  bool OfferToDriver();

  PsiContext& ctx_;
  Ref<ShaderSpec> spec_;
};

}  // namespace veltrip
