// The halftone operators. The screen operators build a halftone dictionary from their operands.
#include <string>

#include "ps/graphics/color/ps_ht.h"
#include "ps/graphics/graphics.h"
#include "ps/graphics/operators.h"

namespace veltrip {
namespace {

// In the order of the operands.
constexpr std::array<const char*, 3> kScreenKeys = {"Frequency", "Angle", "SpotFunction"};
// Pairs of these give 16 trial points, all inside the square from -1 to 1 on which a spot function
// is defined.
constexpr std::array<double, 4> kTrialCoordinates = {-0.9, -0.45, 0, 0.45};

// The halftone is built before the state is touched, so a dictionary that is refused leaves the
// old one in force. `from_dictionary` records whether the program supplied the dictionary or
// SetScreens made it.
void InstallHalftone(PsiContext& ctx, const PsDict& dict, bool from_dictionary) {
  Ref<PsHt> halftone = Make<PsHt>(ctx, dict);
  PsColorState& state = PSGX_Block(ctx).color;
  state.halftone = std::move(halftone);
  state.halftone_from_dictionary = from_dictionary;
}

void SetHalftone(PsiContext& ctx) {
  InstallHalftone(ctx, ctx.operands[0].AsDict(), true);
  ctx.operands.Pop();
}

void CurrentHalftone(PsiContext& ctx) {
  const Ref<PsHt>& halftone = PSGX_Block(ctx).color.halftone;
  // Without a halftone the result is a null object.
  ctx.operands.Push(halftone ? halftone->GetDictionary() : PsObject());
}

// Runs a spot function a few times, so that its errors show where it is set.
void TrySpotFunction(PsiContext& ctx, const PsObject procedure) {
  for (const double y : kTrialCoordinates) {
    for (const double x : kTrialCoordinates) {
      // The function finds y on top and x beneath it. Its result is thrown away, as only an error
      // matters here.
      ctx.operands.PushReal(x);
      ctx.operands.PushReal(y);
      ctx.exec.Execute(procedure);
      ctx.operands.Pop();
    }
  }
}

// Takes three operands for each prefix. A dictionary on top stands for them all.
void SetScreens(PsiContext& ctx, HalftoneType type, std::span<const char* const> prefixes) {
  const size_t count = prefixes.size() * kScreenKeys.size();
  const std::span<const PsObject> operands = ctx.operands.Top(count);
  // The operands beneath the dictionary are ignored, yet they are popped with it, so `setscreen`
  // removes three in either case.
  if (operands.back().IsDict()) {
    InstallHalftone(ctx, operands.back().AsDict(), true);
  } else {
    // One entry more than there are operands, for HalftoneType.
    PsDict& dict = ctx.vm.NewDict(count + 1).AsDict();
    dict.Put("HalftoneType", PsObject::Integer(static_cast<int32_t>(type)));
    for (size_t i = 0; i < count; ++i) {
      // The quotient picks the prefix and the remainder the key: operand 4 is stored under the
      // second prefix followed by "Angle".
      dict.Put(std::string(prefixes[i / kScreenKeys.size()]) + kScreenKeys[i % kScreenKeys.size()],
               operands[i]);
    }
    // The trial comes before the halftone is installed, so a spot function that fails changes
    // nothing. The functions of a colour screen are not tried here.
    if (type == HalftoneType::kSpot) TrySpotFunction(ctx, operands.back().AsProcedure());
    InstallHalftone(ctx, dict, false);
  }
  ctx.operands.Pop(count);
}

void SetScreen(PsiContext& ctx) { SetScreens(ctx, HalftoneType::kSpot, std::array{""}); }

void SetColorScreen(PsiContext& ctx) {
  SetScreens(ctx, HalftoneType::kColorSpot, kScreenColorants);
}

// The system procedures under `describers` give the results for each type, from 1 on.
void DescribeHalftone(PsiContext& ctx, std::string_view describers) {
  const PsColorState& state = PSGX_Block(ctx).color;
  if (!state.halftone) ERR_Raise(PSE::typecheck);
  // Types above kThreshold share its procedure. The array counts from 0, so type 1 uses element 0.
  const HalftoneType type = std::min(state.halftone->GetType(), HalftoneType::kThreshold);
  const PsObject describe = ctx.dicts.SystemDict().Get(describers).At(static_cast<int>(type) - 1);

  // The size is taken before the halftone's dictionary goes on the dictionary stack. Truncating to
  // it on every way out, errors included, also removes whatever the procedure left there.
  const ScopeExit end = [&ctx, size = ctx.dicts.Size()] { ctx.dicts.Truncate(size); };
  ctx.dicts.Begin(state.halftone->GetDictionary());
  // The procedure finds this flag on the operand stack, and can look up the halftone's entries by
  // name.
  ctx.operands.PushBool(state.halftone_from_dictionary);
  ctx.exec.Execute(describe);
}

void CurrentScreen(PsiContext& ctx) { DescribeHalftone(ctx, "@screenfuncs"); }

void CurrentColorScreen(PsiContext& ctx) { DescribeHalftone(ctx, "@colorscreenfuncs"); }

void SetHalftonePhase(PsiContext& ctx) {
  // The horizontal phase lies beneath the vertical one. CurrentHalftonePhase pushes them in this
  // same order, so its results can be given straight back.
  PSGX_Block(ctx).color.halftone_phase = {ctx.operands[1].AsInt(), ctx.operands[0].AsInt()};
  ctx.operands.Pop(2);
}

void CurrentHalftonePhase(PsiContext& ctx) {
  ctx.operands.RequireRoom(2);
  for (const int phase : PSGX_Block(ctx).color.halftone_phase) ctx.operands.PushInt(phase);
}

constexpr PsOperator kOperators[] = {
    {"currentcolorscreen", CurrentColorScreen},
    {"currenthalftone", CurrentHalftone},
    {"currenthalftonephase", CurrentHalftonePhase},
    {"currentscreen", CurrentScreen},
    {"setcolorscreen", SetColorScreen},
    {"sethalftone", SetHalftone},
    {"sethalftonephase", SetHalftonePhase},
    {"setscreen", SetScreen},
};

}  // namespace

PsOperatorTable OPHALFTONE_Operators() { return kOperators; }

}  // namespace veltrip
