// The PostScript graphics state: a plain value that is cheap to copy, because everything large in
// it is shared. Whoever changes a shared part, such as the colour space, replaces it with a copy.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "driver/dv_context.h"
#include "driver/dv_psi_soft_mask.h"
#include "geometry/paint_style.h"
#include "ps/graphics/clp_state.h"
#include "ps/graphics/color_state.h"
#include "ps/graphics/font_state.h"
#include "ps/graphics/path.h"

namespace veltrip {

// In user space.
struct PsDash {
  std::array<float, kMaxDashes> lengths{};
  int count = 0;  // 0 for a solid line
  float offset = 0;

  std::span<const float> Lengths() const { return {lengths.data(), static_cast<size_t>(count)}; }
};

// The matrix, colour space, alphas, blend mode, overprint and transfer tables are the DvState's.
struct GxBlock : DvState {
  PsColorState color;
  PsFontState font;
  Path path;
  ClpState clip;
  std::vector<ClpState> saved_clips;  // by `clipsave`
  StrokeStyle stroke;
  PsDash dash;
  float flatness = 1;
  float smoothness = 0;
  int x_resolution = 0;  // both 0 on a device that gives its own matrix
  int y_resolution = 0;
  int text_rendering_mode = 0;
  bool stroke_adjust = false;
  bool null_device = false;  // nothing is sent to the driver
  bool no_paint = false;     // a glyph procedure is running only for its metrics or its path
  Ref<DvPsiSoftMask> soft_mask;
};

// The memory that a copy of the state may come to hold of its own: itself, the path, the palette of
// an indexed colour space, the thresholds of the halftone and the soft mask, which the copies share
// until one of them replaces its own, and the clips that `clipsave` kept.
size_t PSGX_HeldBytes(const GxBlock& block);

// What a gstate object holds.
class GxState final : public Generic {
  GCO_CLASS(GxState, Generic);

 public:
  explicit GxState(GxBlock block) : block_(std::move(block)) {}

  const GxBlock& Block() const { return block_; }
  // The state of a gstate object; typecheck for any other object.
  static const GxBlock& Of(const PsObject& gstate) {
    return static_cast<const GxState*>(gstate.AsGState())->Block();
  }

 private:
  GxBlock block_;
};

}  // namespace veltrip
