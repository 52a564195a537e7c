#include "color/clr_indirect.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace veltrip {

ClrIndirect::ClrIndirect(ClrType type, int n_components, Ref<Clr> base) : Clr(type, n_components) {
  SetBase(std::move(base));
}

ClrIndirect::ClrIndirect(const ClrIndirect& other) : Clr(other), base_(other.base_->Clone()) {}

void ClrIndirect::SetBase(Ref<Clr> base) {
  if (!base || base->GetType() == ClrType::kPattern) ERR_Raise(Error::TypeError);
  base_ = CLR_Unshared(std::move(base));
  base_->SetColorMode(GetColorMode());
}

bool ClrIndirect::IsSameColor(const Clr& other) const {
  if (IsNone() || other.IsNone()) return IsNone() == other.IsNone();
  // Colours that look alike but name other colorants overprint differently.
  const auto same_name = [](std::string_view a, std::string_view b) { return a == b; };
  return std::ranges::equal(GetColorantNames(), other.GetColorantNames(), same_name) &&
         other.GetType() != ClrType::kPattern && base_->IsSameColor(*other.GetBase());
}

// The base holds the converted colour, and converts it again if it depends on the mode.
void ClrIndirect::SetColorMode(ColorMode mode) {
  Clr::SetColorMode(mode);
  base_->SetColorMode(mode);
}

}  // namespace veltrip
