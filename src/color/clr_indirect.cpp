/*
 * Lets a space express its colour through a base space that holds the converted result. Grey, RGB
 * and CMYK queries use a plate map when the colorants have one for that model, and otherwise ask
 * the base. The base is kept in the same colour mode as the space, both when it is set and when
 * the mode changes.
 */
#include "color/clr_indirect.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace veltrip {

ClrIndirect::ClrIndirect(ClrType type, int n_components, Ref<Clr> base) : Clr(type, n_components) {
  SetBase(std::move(base));
}

// The base is cloned because it holds this colour's converted values; with a shared base, setting
// one copy would change the other.
ClrIndirect::ClrIndirect(const ClrIndirect& other)
    : Clr(other), base_(other.base_->Clone()), plates_(other.plates_) {}

void ClrIndirect::SetBase(Ref<Clr> base) {
  if (!base || base->GetType() == ClrType::kPattern) ERR_Raise(Error::TypeError);
  base_ = CLR_Unshared(std::move(base));
  // A new base may come in another mode, so it takes over the current one.
  base_->SetColorMode(GetColorMode());
}

void ClrIndirect::MapOntoPlates(std::span<const char* const> colorants) {
  for (size_t i = 0; i < plates_.size(); ++i) {
    // An empty list clears every map, which sends all queries back to the base.
    plates_[i] = colorants.empty() ? std::nullopt : CLR_MapOntoModel(colorants, kDeviceModels[i]);
  }
}

const PlateMap* ClrIndirect::GetPlateMap(ColorModel model) const {
  const auto found = std::ranges::find(kDeviceModels, model);
  if (found == kDeviceModels.end()) return nullptr;
  // plates_ runs parallel to kDeviceModels, so a model's position there is also its map's index.
  const std::optional<PlateMap>& map = plates_[found - kDeviceModels.begin()];
  return map ? &*map : nullptr;
}

double ClrIndirect::GetGray() const {
  const PlateMap* map = GetPlateMap(ColorModel::kGray);
  // The map works on the space's own values, its tints, and not on the converted colour in the
  // base.
  return map ? map->ValuesOf(GetValues())[0] : base_->GetGray();
}

RgbColor ClrIndirect::GetRgb() const {
  const PlateMap* map = GetPlateMap(ColorModel::kRgb);
  if (!map) return base_->GetRgb();
  const ColorValues values = map->ValuesOf(GetValues());
  return {values[0], values[1], values[2]};
}

CmykColor ClrIndirect::GetCmyk() const {
  const PlateMap* map = GetPlateMap(ColorModel::kCmyk);
  if (!map) return base_->GetCmyk();
  const ColorValues values = map->ValuesOf(GetValues());
  return {values[0], values[1], values[2], values[3]};
}

bool ClrIndirect::IsSameColor(const Clr& other) const {
  // Two colours that paint nothing are equal whatever their values, and neither equals one that
  // paints.
  if (IsNone() || other.IsNone()) return IsNone() == other.IsNone();
  // Colours that look alike but name other colorants overprint differently.
  const auto same_name = [](std::string_view a, std::string_view b) { return a == b; };
  // Names are compared as text; comparing the char pointers directly would tell apart equal names
  // stored in different places.
  return std::ranges::equal(GetColorantNames(), other.GetColorantNames(), same_name) &&
         other.GetType() != ClrType::kPattern && base_->IsSameColor(*other.GetBase());
}

// The base holds the converted colour, and converts it again if it depends on the mode.
void ClrIndirect::SetColorMode(ColorMode mode) {
  Clr::SetColorMode(mode);
  base_->SetColorMode(mode);
}

}  // namespace veltrip
