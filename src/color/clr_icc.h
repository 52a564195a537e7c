// The calibrated spaces of PDF: ICCBased, CalGray, CalRGB and Lab, made from plain numbers and
// bytes. Each New answers null when the space cannot be used, and the caller falls back.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "color/clr_cms.h"

namespace veltrip {

// For a dictionary without /WhitePoint.
inline constexpr CieColor kDefaultWhitePoint = {95.04, 100, 108.88};

// The "PdfBlockICC[model][mode]" settings apply to all but Lab.
class ClrIcc final : public ClrCms {
  GCO_CLASS(ClrIcc, ClrCms);

 public:
  // `n_components` is what the document states, or 0; it must agree with the profile. A Lab profile
  // gives a ClrIccLab.
  static Ref<ClrCms> New(std::span<const uint8_t> profile_data, int n_components);
  static Ref<ClrCms> NewCalGray(const CieColor& white_point, double gamma);
  // The matrix holds the XYZ of the red, green and blue primaries.
  static Ref<ClrCms> NewCalRgb(const CieColor& white_point, std::span<const double, 9> matrix,
                               const std::array<double, 3>& gammas);

  using ClrCms::ClrCms;

  Ref<Clr> Clone() const override;

 private:
  static Ref<ClrCms> NewBlockable(Ref<ColorProfile> profile, ClrType type);
};

// L* spans 0..100, and a* and b* span -128..127.
class ClrIccLab final : public ClrCms {
  GCO_CLASS(ClrIccLab, ClrCms);

 public:
  static Ref<ClrIccLab> New(const CieColor& white_point);
  static Ref<ClrIccLab> New(Ref<ColorProfile> lab_profile);
  using ClrCms::ClrCms;

  Ref<Clr> Clone() const override;
  Interval GetRange(int component) const override;
};

}  // namespace veltrip
