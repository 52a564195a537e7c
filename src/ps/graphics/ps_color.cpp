/*
 * Holds the current colour as a device space with its values set in the graphics block, and
 * converts it when a request needs it. Setting a colour writes into the space made last time if
 * nothing else can see it, and otherwise makes a new one. Conversion reads that space in the
 * driver's native model, passes each component through its transfer table and scales it to the
 * device's range. The result is either the components themselves or the number of a pen.
 */
#include "ps/graphics/ps_color.h"

#include <algorithm>
#include <utility>

#include "driver/transfer_tables.h"
#include "ps/graphics/color/color_service.h"

namespace veltrip {
namespace {

// A value this near to an entry of a transfer table, in entries, takes that entry as it is.
constexpr double kNegligibleFraction = 0.004;

// `value` must lie in 0 to 1. For 0.5 the position is 127.5, so the level is halfway between
// entries 127 and 128. For 1 the index is 255 and the fraction 0, so entry 256 is not read.
double InterpolateTransfer(const DvTransferTable& table, double value) {
  const double position = value * UINT8_MAX;
  const auto index = static_cast<size_t>(position);
  const double fraction = position - static_cast<double>(index);
  double level = table[index];
  if (fraction > kNegligibleFraction) level += (table[index + 1] - level) * fraction;
  return level / UINT8_MAX;
}

}  // namespace

void PSCOLOR_InitState(PsiContext&, GxBlock& block) {
  block.color_space = CLR_GetDeviceSpace(ComponentsOf(ColorModel::kGray));
  block.color = {};
}

// Held by the current state and the graphics alone, made by the manager in charge, and of as many
// components: setting a colour in it changes nothing that a saved state or a driver holds.
bool IsReusableDeviceSpace(const PsGraphics& graphics, const Clr& space, size_t components) {
  constexpr int kHolders = 2;
  return &space == graphics.device_space.get() && space.RefCount() == kHolders &&
         graphics.device_space_manager.get() == ColorMgr::CurrentOrNull() &&
         std::cmp_equal(space.GetNComponents(), components);
}

void PSCOLOR_SetDeviceColor(PsiContext& ctx, std::span<const double> values) {
  PsGraphics& graphics = PSGX(ctx);
  GxBlock& block = graphics.Block();
  if (!IsReusableDeviceSpace(graphics, *block.color_space, values.size())) {
    block.color_space = CLR_GetDeviceSpace(static_cast<int>(values.size()));
    graphics.device_space = block.color_space;
    // Kept beside the space so that the reuse test fails once another manager is in charge.
    graphics.device_space_manager = &ColorMgr::Current();
  }
  block.color_space->SetValues(values);
  block.color.space = {};
}

void PSCOLOR_SetGray(PsiContext& ctx, double gray) {
  PSCOLOR_SetDeviceColor(ctx, std::span(&gray, 1));
}

std::optional<DvColor> PSCOLOR_NativeColor(PsiContext& ctx, ColorMode mode) {
  const GxBlock& block = PSGX_Block(ctx);
  const DvCaps& caps = ctx.device.caps;
  Clr& space = *block.color_space;
  if (space.IsNone()) return std::nullopt;
  space.SetColorMode(PSGX(ctx).rendering_glyphs ? ColorMode::kText : mode);

  ColorValues values;
  const size_t count = space.GetColor(caps.native_color, values);
  const std::span<const DvTransferTable> tables = TransferTablesFor(block, caps.native_color);
  const bool inks = caps.native_color == ColorModel::kCmyk;
  DvColor color = {};
  for (size_t i = 0; i < count; ++i) {
    double value = ClampUnit(values[i]);
    if (i < tables.size()) {
      // An amount of ink is looked up as the light it leaves: ink 0.25 is read at 0.75, and if the
      // table gives 0.6 there, the ink becomes 0.4.
      value = inks ? 1 - InterpolateTransfer(tables[i], 1 - value)
                   : InterpolateTransfer(tables[i], value);
    }
    // Adding a half rounds to the nearest step: with a maximum of 255, 0.5 gives 128.
    color[i] = static_cast<uint16_t>(value * caps.ColorMaximum() + 0.5);
  }
  if (caps.int_direct) return color;
  // The pen's number travels in the first component, and the rest stay zero.
  return DvColor{static_cast<uint16_t>(PSCOLORS(ctx).pens.Find(caps, color))};
}

void PSCOLOR_BuildColorTable(PsiContext& ctx) { PSCOLORS(ctx).pens.Build(ctx.device.caps); }

void CSPACE_AddCustomColor(PsiContext& ctx, std::string_view line) {
  if (SeparationDirectory::IsRecording(ctx.device.caps))
    PSCOLORS(ctx).separations.AddCustomColor(line);
}

}  // namespace veltrip
