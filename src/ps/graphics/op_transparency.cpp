// The operators of opacity, blend modes, transparency groups and soft masks. Without a driver that
// has transparency, the last two only take their operands.
#include <array>

#include "ps/graphics/graphics.h"
#include "ps/graphics/operators.h"

namespace veltrip {
namespace {

// The box lies on top of the stack at indices 0 to 3, so this count is also the index of the first
// operand beneath it.
constexpr size_t kBoxOperands = 4;

// Reads the four numbers but leaves them on the stack, so callers can still index the operands
// beneath and must pop the box themselves.
GxRect DeviceBoxOperand(PsiContext& ctx) {
  std::array<float, kBoxOperands> box{};
  ctx.operands.GetNumbers(box);
  return PSGX_Block(ctx).ctm.TransformBBox({box[0], box[1], box[2], box[3]});
}

// Accepts a boolean or an integer, where any integer but 0 means true.
bool FlagOperand(const PsObject& operand) {
  return operand.IsBoolean() ? operand.AsBool() : operand.AsInt() != 0;
}

// Falls back to RGB when the native colour model has no components. The request holds only a raw
// pointer to the space, so the caller must keep the Ref until the request has been sent.
Ref<Clr> NativeSpace(const DvCaps& caps) {
  const int components = ComponentsOf(caps.native_color);
  return CLR_NewDeviceSpace(components != 0 ? components : ComponentsOf(ColorModel::kRgb));
}

// The driver keeps a clip of its own inside each group and mask, so ours must be sent again.
DvAnswer SendBracket(PsiContext& ctx, DvRequest request, DvArgs& args) {
  // The answer is kept while the clip is forgotten, which happens whatever the driver answers.
  const DvAnswer answer = PSGX(ctx).Send(request, args);
  ctx.device.ForgetClip();
  return answer;
}

// One number sets both alphas, so filling and stroking cannot differ after this operator.
void SetAlpha(PsiContext& ctx) {
  GxBlock& block = PSGX_Block(ctx);
  block.fill_alpha = block.stroke_alpha = ctx.operands.PopNumber();
}

void SetBlendMode(PsiContext& ctx) {
  PSGX_Block(ctx).blend_mode = GxAttr_BlendModeFromName(ctx.operands[0].AsName().text);
  ctx.operands.Pop();
}

void BeginXpcGroup(PsiContext& ctx) {
  DvGroupArgs group;
  group.box = DeviceBoxOperand(ctx);
  // With the box at 0 to 3, the knockout flag is at index 4 and the isolated flag at index 5.
  if (FlagOperand(ctx.operands[kBoxOperands])) group.flags |= kDvGroupKnockout;
  if (FlagOperand(ctx.operands[kBoxOperands + 1])) group.flags |= kDvGroupIsolated;
  // All six operands go before the capability test, so the stack ends up the same with or without
  // transparency.
  ctx.operands.Pop(kBoxOperands + 2);
  if (!ctx.device.caps.transparency) return;
  const Ref<Clr> space = NativeSpace(ctx.device.caps);
  group.color_space = space.get();
  SendBracket(ctx, DvRequest::kBeginXpcGroup, group);
}

void EndXpcGroup(PsiContext& ctx) {
  DvArgs none;
  if (ctx.device.caps.transparency) SendBracket(ctx, DvRequest::kEndXpcGroup, none);
}

// The operand beneath the box is not used.
void BeginSoftMask(PsiContext& ctx) {
  DvBeginSoftMaskArgs mask;
  mask.box = DeviceBoxOperand(ctx);
  ctx.operands.Pop(kBoxOperands + 1);
  if (!ctx.device.caps.transparency) return;
  const Ref<Clr> space = NativeSpace(ctx.device.caps);
  mask.color_space = space.get();
  SendBracket(ctx, DvRequest::kBeginSoftMask, mask);
}

void EndSoftMask(PsiContext& ctx) {
  if (!ctx.device.caps.transparency) return;
  DvSoftMaskArgs made;
  // A mask is taken only when the driver both answers kDone and supplies one; otherwise null
  // replaces whatever mask was set before.
  const bool has_mask =
      SendBracket(ctx, DvRequest::kEndSoftMask, made) == DvAnswer::kDone && made.mask;
  PSGX(ctx).SetSoftMask(has_mask ? DvPsiSoftMask::New(ctx.device, made) : nullptr);
}

void InitSoftMask(PsiContext& ctx) {
  if (ctx.device.caps.transparency) PSGX(ctx).SetSoftMask(nullptr);
}

constexpr PsOperator kOperators[] = {
    {"beginsoftmask", BeginSoftMask}, {"beginxpcgroup", BeginXpcGroup},
    {"endsoftmask", EndSoftMask},     {"endxpcgroup", EndXpcGroup},
    {"initsoftmask", InitSoftMask},   {"setalpha", SetAlpha},
    {"setblendmode", SetBlendMode},
};

}  // namespace

PsOperatorTable OPTRANSPARENCY_Operators() { return kOperators; }

}  // namespace veltrip
