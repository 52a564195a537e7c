/*
 * Paints a shading over the current clip, or over the page where there is no clip. `Paint` narrows
 * the extent of the spec to that area before the driver or a painter sees it. The painter sends
 * its pieces to a `ShaderDev`, which fills them in the graphics state.
 */
#include "ps/graphics/shading/ps_shade.h"

#include "ps/graphics/dsc_comments.h"
#include "ps/graphics/graphics.h"
#include "ps/graphics/operators.h"
#include "ps/graphics/ps_matrix.h"
#include "ps/graphics/shading/ps_shader_spec.h"
#include "ps/graphics/shading/shader_dev.h"

namespace veltrip {
namespace {

// In device space, for a device that has no clip.
GxRect PageBox(PsiContext& ctx) {
  // A stated box counts only if neither coordinate of its second corner is zero; otherwise the
  // page size is used.
  const std::optional<GxIRect>& stated = ctx.Get<PsComments>().LastBox();
  if (stated && stated->x1 != 0 && stated->y1 != 0)
    return PSMATRIX_Default(ctx).TransformBBox(stated->ToRect());
  // The operator leaves its dictionary on the operand stack, and the pop below removes it, so the
  // operand of `shfill` is on top again.
  ctx.exec.ExecuteOp("currentpagedevice");
  std::array<float, 2> size = {};
  ctx.operands.PopObject().AsDict().GetNumbers("PageSize", size);
  return PSMATRIX_Default(ctx).TransformBBox({0, 0, size[0], size[1]});
}

// The spec refers to the dictionary, so the operand is popped only after painting.
void ShFill(PsiContext& ctx) {
  PsShade(ctx, ctx.operands[0].AsDict()).Paint();
  ctx.operands.Pop();
}

constexpr PsOperator kOperators[] = {{"shfill", ShFill}};

}  // namespace

PsOperatorTable OPSHADE_Operators() { return kOperators; }

PsShade::PsShade(PsiContext& ctx, const PsDict& dict)
    : ctx_(ctx), spec_(PsShaderSpec::New(ctx, dict)) {}

void PsShade::Paint() {
  PsGraphics& graphics = PSGX(ctx_);
  if (graphics.DiscardsMarks() || spec_->GetColorSpace().IsNone()) return;
  graphics.CountUnseenMark();
  const std::optional<GxRect> clip = graphics.Block().clip.Bounds();
  if (clip && clip->IsEmpty()) return;

  // A tint transform may paint this same shading while it is being painted.
  const ScopeExit restore = [this, outer = spec_->GetExtent()] { spec_->SetExtent(outer); };
  // Clipping starts from the full extent, not from what an outer call has narrowed it to.
  spec_->ResetExtent();
  // Clips are rounded outward to whole pixels.
  if (!spec_->ClipExtentDevice((clip ? *clip : PageBox(ctx_)).Inflated(1)) || OfferToDriver())
    return;

  const Ref<ShaderDev> output = Make<ShaderDev>(ctx_, spec_->GetColorSpace());
  const Ref<Shader> painter = Shader::Create(*spec_);
  painter->SetOutput(*output);
  painter->Paint();
}

// A driver knows nothing of transfer functions.
bool PsShade::OfferToDriver() {
  const GxBlock& block = PSGX_Block(ctx_);
  DvShadeArgs shade;
  shade.shading_type = static_cast<int>(spec_->GetType());
  // Type 1 is tested at bit 0, so type 3 needs the mask bit of value 4.
  if (block.transfer || (ctx_.device.caps.native_shadings >> (shade.shading_type - 1) & 1) == 0)
    return false;
  shade.alpha = block.fill_alpha;
  shade.spec = spec_.get();
  shade.matrix = block.ctm;
  // The request is sent with the shading's colour space as the current one; the former space
  // returns on leaving.
  const ScopedValue<Ref<Clr>> painted_space(PSGX_Block(ctx_).color_space, &spec_->GetColorSpace());
  return PSGX(ctx_).Paint(DvRequest::kShade, shade) == DvAnswer::kDone;
}

}  // namespace veltrip
