// The operators that save and restore graphics states, and that set and read their parameters.
// Those of colour, fonts and transparency have their own families.
#include <algorithm>
#include <numeric>

#include "ps/graphics/graphics.h"
#include "ps/graphics/operators.h"
#include "ps/graphics/ps_color.h"
#include "ps/graphics/ps_matrix.h"

namespace veltrip {
namespace {

// Saves and restores graphics states, and sets and reads the parameters held in the current
// GxBlock. Whole states go through PsGraphics or into gstate objects, while clips also have a
// stack of their own inside the block. Setters with bounds raise an error before they store, so a
// refused value leaves the old one in force; flatness is clamped instead. Line widths pass through
// a unit that may depend on the device and on the current matrix, both when set and when read.
constexpr float kMinFlatness = 0.2F;
constexpr float kMaxFlatness = 100;

void GSave(PsiContext& ctx) { PSGX(ctx).Save(); }
void GRestore(PsiContext& ctx) { PSGX(ctx).Restore(); }
void GRestoreAll(PsiContext& ctx) { PSGX(ctx).RestoreAll(); }

void GState(PsiContext& ctx) {
  const GxBlock& block = PSGX_Block(ctx);
  ctx.operands.Push(ctx.vm.NewGState(Make<GxState>(block), PSGX_HeldBytes(block)));
}

void CurrentGState(PsiContext& ctx) {
  // Refills the gstate object on top of the stack and leaves it there as the result.
  ctx.vm.SetGState(ctx.operands[0], Make<GxState>(PSGX_Block(ctx)));
}

void SetGState(PsiContext& ctx) {
  // The operand is popped only afterwards, so one that is refused is still on the stack when the
  // error is raised.
  PSGX(ctx).SetState(GxState::Of(ctx.operands[0]));
  ctx.operands.Pop();
}

// Flatness, smoothness, the overprint settings and stroke adjustment are not reset here.
void InitGraphics(PsiContext& ctx) {
  GxBlock& block = PSGX_Block(ctx);
  block.ctm = PSMATRIX_Default(ctx);
  block.path.Clear();
  PSCLIP_InitClip(ctx);
  block.stroke = {};
  block.dash = {};
  PSCOLOR_SetGray(ctx, 0);
  // Sent last, when the block already holds its initial values.
  PSGX(ctx).SendNotice(DvNotice::kInitGraphics);
}

void ClipSave(PsiContext& ctx) {
  GxBlock& block = PSGX_Block(ctx);
  // Checked before the push, so the stack of clips can't grow past its limit.
  if (block.saved_clips.size() >= PsGraphics::kMaxClipSaves) ERR_Raise(PSE::limitcheck);
  block.saved_clips.push_back(block.clip);
}

void ClipRestore(PsiContext& ctx) {
  GxBlock& block = PSGX_Block(ctx);
  // With no saved clip left, the clip of the state beneath is taken without removing that state.
  // If there is none beneath either, the clip stays as it is.
  if (!block.saved_clips.empty()) {
    block.clip = block.saved_clips.back();
    block.saved_clips.pop_back();
  } else if (const GxBlock* beneath = PSGX(ctx).Beneath()) {
    block.clip = beneath->clip;
  }
}

// Pops a number that must lie within the bounds.
float PopWithin(PsiContext& ctx, float least, float greatest) {
  const float value = ctx.operands[0].AsNumber();
  // Written as a negated test so that NaN, which fails both comparisons, is refused too. Testing
  // for "below or above" would let it through.
  if (!(value >= least && value <= greatest)) ERR_Raise(PSE::rangecheck);
  ctx.operands.Pop();
  return value;
}

// Both bounds are allowed values, and the operand is popped only once it has passed.
int32_t PopIntWithin(PsiContext& ctx, int32_t least, int32_t greatest) {
  const int32_t value = ctx.operands[0].AsInt();
  if (value < least || value > greatest) ERR_Raise(PSE::rangecheck);
  ctx.operands.Pop();
  return value;
}

// What a device that measures lines in its own pixels makes of a width of 1.
double LineWidthUnit(PsiContext& ctx) {
  const double factor = ctx.device.caps.device_linewidth;
  // A factor of 0 means that widths are in plain user units.
  if (factor == 0) return 1;
  // With a factor of 1 and a matrix that scales by 4, the unit is 0.25. A width of 2 is then
  // stored as 0.5, which the matrix turns back into 2 pixels.
  return PSMATRIX_Invert(PSGX_Block(ctx).ctm).DTransform({factor, factor}).x;
}

void SetLineWidth(PsiContext& ctx) {
  PSGX_Block(ctx).stroke.width = ctx.operands[0].AsNumber() * LineWidthUnit(ctx);
  ctx.operands.Pop();
}

void CurrentLineWidth(PsiContext& ctx) {
  // The unit comes from the matrix in force now, not from the one at the time of setting. A stored
  // 0.5 reads as 2 while the unit is 0.25, and as 4 once a further doubling has made it 0.125.
  const double unit = LineWidthUnit(ctx);
  // The x part of the unit can cancel out under a rotated matrix, so a division by 0 has to be
  // avoided.
  ctx.operands.PushReal(unit == 0 ? 0 : PSGX_Block(ctx).stroke.width / unit);
}

void SetLineCap(PsiContext& ctx) {
  // The range check makes the cast valid. It relies on kSquare being the last cap style, so a
  // style added after it would be refused until the bound is changed.
  PSGX_Block(ctx).stroke.cap = LineCap(PopIntWithin(ctx, 0, static_cast<int>(LineCap::kSquare)));
}
void CurrentLineCap(PsiContext& ctx) {
  ctx.operands.PushInt(static_cast<int>(PSGX_Block(ctx).stroke.cap));
}

void SetLineJoin(PsiContext& ctx) {
  PSGX_Block(ctx).stroke.join = LineJoin(PopIntWithin(ctx, 0, static_cast<int>(LineJoin::kBevel)));
}
void CurrentLineJoin(PsiContext& ctx) {
  ctx.operands.PushInt(static_cast<int>(PSGX_Block(ctx).stroke.join));
}

void SetMiterLimit(PsiContext& ctx) {
  // The upper bound is the largest finite float, which keeps out infinity.
  PSGX_Block(ctx).stroke.miter_limit = PopWithin(ctx, 1, std::numeric_limits<float>::max());
}
void CurrentMiterLimit(PsiContext& ctx) {
  ctx.operands.PushReal(PSGX_Block(ctx).stroke.miter_limit);
}

void SetDash(PsiContext& ctx) {
  // Filled in locally and stored only at the end, so that a bad element halfway leaves the old
  // pattern whole.
  PsDash dash;
  dash.offset = ctx.operands[0].AsNumber();
  const std::span<const PsObject> lengths = ctx.operands[1].AsArray();
  // Must come before the loop, which writes to dash.lengths with no check of its own.
  if (lengths.size() > kMaxDashes) ERR_Raise(PSE::limitcheck);
  float total = 0;
  for (const PsObject& element : lengths) {
    const float length = element.AsNumber();
    if (length < 0) ERR_Raise(PSE::rangecheck);
    dash.lengths[dash.count++] = length;
    total += length;
  }
  // An empty array is accepted and means a solid line. [0 3] passes as well, but [0 0] is refused,
  // as a pattern of no length would never advance along the path.
  if (!lengths.empty() && total <= 0) ERR_Raise(PSE::rangecheck);
  PSGX_Block(ctx).dash = dash;
  ctx.operands.Pop(2);
}

void CurrentDash(PsiContext& ctx) {
  const PsDash& dash = PSGX_Block(ctx).dash;
  ctx.operands.Push(ctx.vm.NewRealArray(dash.Lengths()));
  ctx.operands.PushReal(dash.offset);
}

void SetFlat(PsiContext& ctx) {
  // Out-of-range values are no error here: 0 becomes 0.2 and 500 becomes 100.
  PSGX_Block(ctx).flatness = std::clamp(ctx.operands.PopNumber(), kMinFlatness, kMaxFlatness);
}
void CurrentFlat(PsiContext& ctx) { ctx.operands.PushReal(PSGX_Block(ctx).flatness); }

void SetSmoothness(PsiContext& ctx) { PSGX_Block(ctx).smoothness = PopWithin(ctx, 0, 1); }
void CurrentSmoothness(PsiContext& ctx) { ctx.operands.PushReal(PSGX_Block(ctx).smoothness); }

// The flag is a pointer to a GxBlock member, fixed at compile time. Another boolean parameter thus
// needs only its two rows in the table.
template <auto kFlag>
void SetFlag(PsiContext& ctx) {
  PSGX_Block(ctx).*kFlag = ctx.operands.PopBool();
}
template <auto kFlag>
void CurrentFlag(PsiContext& ctx) {
  ctx.operands.PushBool(PSGX_Block(ctx).*kFlag);
}

void SetTextRenderingMode(PsiContext& ctx) {
  PSGX_Block(ctx).text_rendering_mode = ctx.operands.PopInt();
}

void VmStatus(PsiContext& ctx) {
  const PsVm::Status status = ctx.vm.GetStatus();
  // The order is part of the result: the maximum ends up on top, with the level deepest.
  for (const int32_t figure : {status.level, status.used, status.maximum}) {
    ctx.operands.PushInt(figure);
  }
}

// There is no garbage collector for these two to steer.
void VmReclaim(PsiContext& ctx) { PopIntWithin(ctx, -2, 2); }
// The number is still taken off the stack, as a job expects of the operator.
void SetVmThreshold(PsiContext& ctx) { ctx.operands.PopInt(); }

constexpr PsOperator kOperators[] = {
    {"cliprestore", ClipRestore},
    {"clipsave", ClipSave},
    {"currentdash", CurrentDash},
    {"currentflat", CurrentFlat},
    {"currentgstate", CurrentGState},
    {"currentlinecap", CurrentLineCap},
    {"currentlinejoin", CurrentLineJoin},
    {"currentlinewidth", CurrentLineWidth},
    {"currentmiterlimit", CurrentMiterLimit},
    {"currentoverprint", CurrentFlag<&GxBlock::overprint>},
    {"currentoverprintmode", CurrentFlag<&GxBlock::overprint_mode>},
    {"currentsmoothness", CurrentSmoothness},
    {"currentstrokeadjust", CurrentFlag<&GxBlock::stroke_adjust>},
    {"grestore", GRestore},
    {"grestoreall", GRestoreAll},
    {"gsave", GSave},
    {"gstate", GState},
    {"initgraphics", InitGraphics},
    {"setdash", SetDash},
    {"setflat", SetFlat},
    {"setgstate", SetGState},
    {"setlinecap", SetLineCap},
    {"setlinejoin", SetLineJoin},
    {"setlinewidth", SetLineWidth},
    {"setmiterlimit", SetMiterLimit},
    {"setoverprint", SetFlag<&GxBlock::overprint>},
    {"setoverprintmode", SetFlag<&GxBlock::overprint_mode>},
    {"setsmoothness", SetSmoothness},
    {"setstrokeadjust", SetFlag<&GxBlock::stroke_adjust>},
    {"settextrenderingmode", SetTextRenderingMode},
    {"setvmthreshold", SetVmThreshold},
    {"vmreclaim", VmReclaim},
    {"vmstatus", VmStatus},
};

}  // namespace

PsOperatorTable OPSTATE_Operators() { return kOperators; }

}  // namespace veltrip
