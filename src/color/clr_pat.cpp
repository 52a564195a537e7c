/*
 * Keeps a pattern's underlying space in step with it by passing on component values and colour
 * mode, while queries for a single colour raise an error.
 */
#include "color/clr_pat.h"

#include <utility>

namespace veltrip {

// The base class is initialised first, so the count is read before `underlying` is moved from.
ClrPat::ClrPat(Ref<Clr> underlying)
    : Clr(ClrType::kPattern, underlying ? underlying->GetNComponents() : 0),
      underlying_(CLR_Unshared(std::move(underlying))) {}

ClrPat::ClrPat(const ClrPat& other)
    : Clr(other), underlying_(other.underlying_ ? other.underlying_->Clone() : nullptr) {}

void ClrPat::Resolve() {
  if (underlying_) underlying_->SetValues(GetValues());
}

void ClrPat::SetColorMode(ColorMode mode) {
  Clr::SetColorMode(mode);
  if (underlying_) underlying_->SetColorMode(mode);
}

void ClrPat::SetRgb(const RgbColor&) { ERR_Raise(Error::AbstractMethod); }
double ClrPat::GetGray() const { ERR_Raise(Error::AbstractMethod); }
RgbColor ClrPat::GetRgb() const { ERR_Raise(Error::AbstractMethod); }
CmykColor ClrPat::GetCmyk() const { ERR_Raise(Error::AbstractMethod); }

}  // namespace veltrip
