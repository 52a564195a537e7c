// The operators for colour spaces, colours, transfer functions and colour rendering.
#include <algorithm>
#include <memory>
#include <numeric>
#include <utility>

#include "color/samples.h"
#include "driver/transfer_tables.h"
#include "ps/graphics/color/cspace.h"
#include "ps/graphics/color/hsb.h"
#include "ps/graphics/color/ps_clr_pat.h"
#include "ps/graphics/color/ps_function.h"
#include "ps/graphics/operators.h"
#include "ps/graphics/ps_color.h"

namespace veltrip {
namespace {

using Transfers = decltype(PsColorState::transfers);

PsColorState& ColorState(PsiContext& ctx) { return PSGX_Block(ctx).color; }

void PushReals(PsiContext& ctx, std::span<const double> values) {
  // Room for the whole colour is asked for before its first number is pushed.
  ctx.operands.RequireRoom(values.size());
  for (const double value : values) ctx.operands.PushReal(value);
}

// The numbers beneath the top `skip` operands, deepest first.
void ReadComponents(PsiContext& ctx, std::span<double> values, size_t skip = 0) {
  // With three values and a `skip` of 1, the top four operands are taken and the first three of
  // them converted. Nothing is popped, which is left to the caller.
  std::ranges::transform(ctx.operands.Top(values.size() + skip).first(values.size()),
                         values.begin(), &PsObject::AsNumber);
}

// The device hears of a change only if it asked for such notices and the graphics state does not
// draw to the null device.
void NoticeColorChange(PsiContext& ctx) {
  if (PSGX(ctx).color_notices && !PSGX_Block(ctx).null_device)
    ctx.device.Send(DvRequest::kSetColor);
}

// Colour spaces and colours.

void SetColorSpace(PsiContext& ctx) {
  // The operand is copied because it is stored after the space has been built. The state changes
  // only once the space exists and has its initial colour, so an operand that raises an error
  // leaves the old space in force. `color_space` and `space` describe the same thing and have to
  // change together.
  const PsObject operand = ctx.operands[0];
  Ref<Clr> space = CSPACE_New(ctx, operand);
  space->SetInitialColor();
  PSGX_Block(ctx).color_space = std::move(space);
  ColorState(ctx).space = operand;
  ctx.operands.Pop();
}

void CurrentColorSpace(PsiContext& ctx) {
  // The stored operand is null when there is none to give back, and the family is then found from
  // the number of components. The cast relies on the value of each device family being its number
  // of components.
  PsObject space = ColorState(ctx).space;
  if (space.IsNull()) {
    space = ctx.vm.Name(
        CSPACE_FamilyName(static_cast<ClrType>(PSGX_Block(ctx).color_space->GetNComponents())));
  }
  // A bare name is wrapped in an array of one element; an operand that was an array is given back
  // as it is.
  ctx.operands.Push(space.IsName() ? ctx.vm.NewArray(std::span(&space, 1)) : space);
}

// The operands are the components, with the pattern's dictionary on top in a pattern space. They
// stay on the stack until the end, where as many are popped as were used: with three components, 4
// for an uncoloured pattern, 1 for any other pattern and 3 where there is none.
void SetColor(PsiContext& ctx) {
  NoticeColorChange(ctx);
  // A tint transform may do anything to the graphics state, so the colour is set on a copy.
  Ref<Clr> space = PSGX_Block(ctx).color_space->Clone();
  // Kept for the same reason as the copy: whatever space a procedure sets meanwhile, the space and
  // its operand are put back as a pair.
  const PsObject space_operand = ColorState(ctx).space;
  size_t n_components = space->GetNComponents();
  size_t n_patterns = 0;
  if (auto* pattern_space = Cast<PsClrPat>(space)) {
    // The pattern has to be set before the components are counted, because its paint type decides
    // whether there are any.
    pattern_space->SetPattern(PsPattern::FromDict(ctx, ctx.operands[n_patterns++].AsDict()));
    if (pattern_space->GetPaintType() != PatternPaintType::kUncolored) n_components = 0;
  }
  if (n_components > 0) {
    ColorValues room;
    const std::span<double> values = std::span(room).first(n_components);
    ReadComponents(ctx, values, n_patterns);
    // Only the types up to kCmyk are held to 0..1 here. The others have ranges of their own, so
    // their values are passed on as given.
    if (space->GetType() <= ClrType::kCmyk)
      std::ranges::transform(values, values.begin(), ClampUnit);
    space->SetValues(values);
  }
  PSGX_Block(ctx).color_space = std::move(space);
  ColorState(ctx).space = space_operand;
  ctx.operands.Pop(n_components + n_patterns);
}

// Pushes the components first and the pattern's dictionary last, the order in which SetColor reads
// them. A pattern space that has no pattern yet raises typecheck.
void CurrentColor(PsiContext& ctx) {
  const Clr& space = *PSGX_Block(ctx).color_space;
  const auto* pattern_space = Cast<PsClrPat>(&space);
  if (!pattern_space) return PushReals(ctx, space.GetValues());
  if (!pattern_space->GetPattern()) ERR_Raise(PSE::typecheck);
  // Only as many as `setcolor` takes back.
  if (pattern_space->GetPaintType() == PatternPaintType::kUncolored)
    PushReals(ctx, space.GetValues());
  ctx.operands.Push(pattern_space->GetPattern()->GetDictionary());
}

template <ColorModel kModel>
void SetDeviceColor(PsiContext& ctx) {
  // The length follows from the model: 1 for gray, 3 for RGB and 4 for CMYK. All operands are read
  // before the device is told, so one that is no number raises its error first.
  std::array<double, ComponentsOf(kModel)> values;
  ReadComponents(ctx, values);
  std::ranges::transform(values, values.begin(), ClampUnit);
  NoticeColorChange(ctx);
  PSCOLOR_SetDeviceColor(ctx, values);
  ctx.operands.Pop(values.size());
}

// A managed device space gives back what it was given, not what that became.
template <ColorModel kModel>
std::array<double, ComponentsOf(kModel)> DeviceColor(PsiContext& ctx) {
  const Clr& space = *PSGX_Block(ctx).color_space;
  std::array<double, ComponentsOf(kModel)> values;
  // A null operand does not tell which device family is current, so the count of values is
  // compared as well. One gray value cannot serve as RGB, for instance, and goes through GetColor
  // instead.
  const bool is_own =
      ColorState(ctx).space.IsNull() || space.GetType() == static_cast<ClrType>(kModel);
  if (is_own && space.GetValues().size() == values.size()) {
    std::ranges::copy(space.GetValues(), values.begin());
  } else {
    space.GetColor(kModel, values);
  }
  return values;
}

template <ColorModel kModel>
void CurrentDeviceColor(PsiContext& ctx) {
  PushReals(ctx, DeviceColor<kModel>(ctx));
}

void SetHsbColor(PsiContext& ctx) {
  HsbColor hsb;
  ReadComponents(ctx, hsb);
  // The operands need no clamping here, as PSCOLOR_HsbToRgb clamps each. The colour is handed on
  // as RGB, so the hue of a gray is not kept: 0.3 0 0.5 becomes 0.5 0.5 0.5, which CurrentHsbColor
  // turns into 0 0 0.5.
  PSCOLOR_SetDeviceColor(ctx, PSCOLOR_HsbToRgb(hsb));
  ctx.operands.Pop(hsb.size());
}

void CurrentHsbColor(PsiContext& ctx) {
  PushReals(ctx, PSCOLOR_RgbToHsb(DeviceColor<ColorModel::kRgb>(ctx)));
}

// Procedures and dictionaries of the graphics state.

void PushProcedure(PsiContext& ctx, const PsObject& procedure) {
  // A procedure that was never set is null. An empty executable array takes its place, so that a
  // program can run the result or hand it back to the setter.
  ctx.operands.Push(procedure.IsNull() ? ctx.vm.NewArray(0).Executable() : procedure);
}

template <PsObject PsColorState::*kField>
void SetProcedure(PsiContext& ctx) {
  // An operand that is no procedure raises an error before the field is touched. CSPACE_RgbToCmyk
  // in ps_cie_clr.cpp runs the procedures stored here.
  ColorState(ctx).*kField = ctx.operands[0].AsProcedure();
  ctx.operands.Pop();
}

template <PsObject PsColorState::*kField>
void CurrentProcedure(PsiContext& ctx) {
  PushProcedure(ctx, ColorState(ctx).*kField);
}

void SetColorRendering(PsiContext& ctx) {
  ColorState(ctx).rendering = ctx.operands[0].AsDict().Object();
  ctx.operands.Pop();
}

void CurrentColorRendering(PsiContext& ctx) { ctx.operands.Push(ColorState(ctx).rendering); }

// Transfer functions.

constexpr DvTransferTable kIdentityTransfer = [] {
  DvTransferTable table = {};
  std::iota(table.begin(), table.end(), 0);
  return table;
}();

// Each entry starts as its own index, is passed to the procedure as a fraction of 255 and is
// replaced by the rounded result. A procedure that subtracts its operand from 1 turns entry 55
// into 200. An empty procedure keeps the identity without any calls.
DvTransferTable SampleTransfer(PsiContext& ctx, const PsObject& procedure) {
  DvTransferTable table = kIdentityTransfer;
  if (procedure.Length() == 0) return table;
  for (uint8_t& level : table)
    level = RoundToSample<uint8_t>(PSPROC_Call(ctx, procedure, SampleToUnit<uint8_t>(level)));
  return table;
}

// All tables are sampled before the state is written, so a procedure that fails leaves the earlier
// transfer in place.
void PSCOLOR_SetTransfers(PsiContext& ctx, const Transfers& procedures) {
  DvTransferTables tables;
  for (size_t i = 0; i < tables.size(); ++i) {
    // Only the neighbour before is compared. That is enough for `settransfer`, which passes one
    // procedure for every table and so has it sampled once.
    const bool repeats = i > 0 && procedures[i].IsSameObject(procedures[i - 1]);
    tables[i] = repeats ? tables[i - 1] : SampleTransfer(ctx, procedures[i]);
  }
  // When every table is the identity the pointer stays null, and no tables are kept. The
  // procedures are stored all the same, for CurrentTransfer to return.
  const bool active = std::ranges::count(tables, kIdentityTransfer) != std::ssize(tables);
  PSGX_Block(ctx).transfer = active ? std::make_shared<const DvTransferTables>(tables) : nullptr;
  ColorState(ctx).transfers = procedures;
}

// Takes `kCount` procedures: one for each table, or one for all.
template <size_t kCount>
void SetTransfer(PsiContext& ctx) {
  Transfers procedures;
  for (size_t i = 0; i < procedures.size(); ++i)
    procedures[i] = ctx.operands.Top(kCount)[i % kCount].AsProcedure();
  // The operands go before the sampling, which runs the procedures on this same stack.
  // `procedures` still holds them.
  ctx.operands.Pop(kCount);
  PSCOLOR_SetTransfers(ctx, procedures);
}

template <size_t kCount>
void CurrentTransfer(PsiContext& ctx) {
  ctx.operands.RequireRoom(kCount);
  // For `currenttransfer` this is the last procedure alone, the one that `setcolortransfer` takes
  // from the top of the stack.
  for (const PsObject& procedure : std::span(ColorState(ctx).transfers).last(kCount))
    PushProcedure(ctx, procedure);
}

// Taken from the type of the field, so that the operators for separate transfers take and give one
// procedure for each element.
constexpr size_t kAllTransfers = std::tuple_size_v<Transfers>;

constexpr PsOperator kOperators[] = {
    {"currentblackgeneration", CurrentProcedure<&PsColorState::black_generation>},
    {"currentcmykcolor", CurrentDeviceColor<ColorModel::kCmyk>},
    {"currentcolor", CurrentColor},
    {"currentcolorrendering", CurrentColorRendering},
    {"currentcolorspace", CurrentColorSpace},
    {"currentcolortransfer", CurrentTransfer<kAllTransfers>},
    {"currentgray", CurrentDeviceColor<ColorModel::kGray>},
    {"currenthsbcolor", CurrentHsbColor},
    {"currentrgbcolor", CurrentDeviceColor<ColorModel::kRgb>},
    {"currenttransfer", CurrentTransfer<1>},
    {"currentundercolorremoval", CurrentProcedure<&PsColorState::undercolor_removal>},
    {"setblackgeneration", SetProcedure<&PsColorState::black_generation>},
    {"setcmykcolor", SetDeviceColor<ColorModel::kCmyk>},
    {"setcolor", SetColor},
    {"setcolorrendering", SetColorRendering},
    {"setcolorspace", SetColorSpace},
    {"setcolortransfer", SetTransfer<kAllTransfers>},
    {"setgray", SetDeviceColor<ColorModel::kGray>},
    {"sethsbcolor", SetHsbColor},
    {"setrgbcolor", SetDeviceColor<ColorModel::kRgb>},
    {"settransfer", SetTransfer<1>},
    {"setundercolorremoval", SetProcedure<&PsColorState::undercolor_removal>},
};

}  // namespace

PsOperatorTable OPCOLOR_Operators() { return kOperators; }

}  // namespace veltrip
