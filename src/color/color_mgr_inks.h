// The relay whose working space is a set of named inks. Separation and DeviceN colours whose
// colorants are all inks go straight onto them; inks are previewed by their CMYK equivalents.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "color/color_mgr_alt.h"
#include "color/colorant_names.h"

namespace veltrip {

class ColorMgrInks final : public ColorMgrAlt {
  GCO_CLASS(ColorMgrInks, ColorMgrAlt);

 public:
  // Each ink's values are its CMYK equivalent, or none. Without a working profile it takes the
  // delegate's for CMYK output. A CMYK profile needs the four process inks, any other as many inks
  // as it has components: RangeCheck otherwise, and for more than kMaxColorComponents.
  ColorMgrInks(const Ref<ColorMgr>& delegate, std::span<const Colorant> inks,
               Ref<ColorProfile> working, RenderingIntent intent);

  // These wrap the thread's manager and take its place.
  static void Install(std::span<const Colorant> inks, Ref<ColorProfile> working,
                      RenderingIntent intent);
  // A line of the file is an ink's name, or its CMYK equivalent and its name in parentheses.
  static ColorFileResult InstallFromFile(std::string_view path, Ref<ColorProfile> working,
                                         RenderingIntent intent);

  const ColorantNames& GetInkNames() const { return names_; }
  bool HasProcessInks() const { return GetWorkingProfile().GetModel() == ColorModel::kCmyk; }
  // The sum of the inks' equivalents, not limited.
  CmykColor MixEquivalents(std::span<const double> amounts) const;

  ColorValues GetWhite() override;
  ColorValues GetBlack() override;
  Ref<ColorXform> NewTransform(ColorProfile* in, ColorProfile* out, ColorMode mode,
                               RenderingIntent intent, uint32_t cmm_flags) override;
  Ref<Clr> GetOutputSpace(ColorModel model) override;
  Ref<Clr> GetDeviceSpace(ColorModel model) override;
  Ref<Clr> NewDeviceN(std::span<const std::string> names, Ref<Clr> alternate,
                      Ref<Function> tint) override;
  Ref<Clr> NewSeparation(std::string_view name, Ref<Clr> alternate, Ref<Function> tint) override;

 private:
  static void FillTables(MethodTables& tables);

  // -1 for a name that is no ink.
  int FindInk(std::string_view name) const;
  // Null unless every colorant is an ink or "None".
  Ref<Clr> NewInkSpace(const ColorantNames& colorants, ClrType type, const ColorValues& initial);

  ColorantNames names_;
  std::vector<CmykColor> equivalents_;
};

}  // namespace veltrip
