// A colour-management module opens and synthesises ICC profiles and builds transforms between
// them. Colour managers work through one; the only module, CMMi, is built on Little CMS.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "color/color_profile.h"
#include "color/color_xform.h"

namespace veltrip {

inline constexpr uint32_t kCmmBlackPointCompensation = 0x2000;

// Every operation that makes something answers null when the module refuses.
class CMM : public Generic {
  GCO_CLASS(CMM, Generic);

 public:
  static constexpr SlotCounts kSlots{GCO_CLASS_SLOTS, CMM_INSTANCE_SLOTS};

  using Primaries = std::array<CieColor, 3>;
  using Gammas = std::array<double, 3>;

  // A Little CMS module with a context of its own, which leaves the host's use of it alone.
  static Ref<CMM> NewDefault();

  virtual Ref<ColorProfile> OpenProfileFile(const std::string& path) = 0;
  virtual Ref<ColorProfile> OpenProfileMemory(std::span<const uint8_t> data) = 0;
  virtual Ref<ColorProfile> NewSrgbProfile() = 0;
  virtual Ref<ColorProfile> NewLabProfile(const CieColor& white_xyy) = 0;
  virtual Ref<ColorProfile> NewGrayProfile(const CieColor& white_xyy, double gamma) = 0;
  // Without gammas the profile has no tone curves.
  virtual Ref<ColorProfile> NewRgbProfile(const CieColor& white_xyy, const Primaries& primaries_xyy,
                                          const Gammas* gammas) = 0;
  Ref<ColorProfile> NewRgbProfileXYZ(const CieColor& white_xyy, const Primaries& primaries_xyz,
                                     const Gammas* gammas);

  // As xyY.
  virtual CieColor WhitePointFromTemp(int kelvin) = 0;
  virtual CieColor XYZToxyY(const CieColor& xyz) = 0;
  virtual CieColor XYZToLab(const CieColor& xyz, const CieColor& white_xyz) = 0;

  // The profiles must be this module's own.
  virtual Ref<ColorXform> NewTransform(ColorProfile& in, ColorProfile& out, RenderingIntent intent,
                                       uint32_t flags) = 0;
  virtual Ref<ColorXform> NewProofingTransform(ColorProfile& in, ColorProfile& out,
                                               ColorProfile* proof, RenderingIntent intent,
                                               RenderingIntent proof_intent, uint32_t flags) = 0;

 private:
  static void FillTables(MethodTables& tables);
};

}  // namespace veltrip
