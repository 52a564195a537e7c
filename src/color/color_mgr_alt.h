// Relays that convert every colour into a working space, given by a profile, in place of the
// output model. ColorMgrLab's working space is CIELAB.
#pragma once

#include <array>
#include <string_view>

#include "color/color_mgr_relay.h"
#include "runtime/recent_cache.h"

namespace veltrip {

class ColorMgrAlt : public ColorMgrR {
  GCO_CLASS(ColorMgrAlt, ColorMgrR);

 public:
  static constexpr SlotCounts kSlots{COLOR_INSTALL_FROM + 1, COLORMGR_INSTANCE_SLOTS};

  // A null profile raises FileNotFound.
  ColorMgrAlt(Ref<ColorMgr> delegate, Ref<ColorProfile> working, RenderingIntent intent);

  // These wrap the thread's manager and take its place.
  static void Install(Ref<ColorProfile> working, RenderingIntent intent);
  static void InstallByName(std::string_view profile_name, RenderingIntent intent);

  ColorProfile& GetWorkingProfile() const { return *working_; }
  // Working-space values.
  virtual ColorValues GetWhite() { return FromGray(1); }
  virtual ColorValues GetBlack() { return FromGray(0); }
  // From the working space to a device model.
  ColorXform& GetPreviewTransform(ColorModel model, ColorMode mode);

  ColorXform* GetDeviceTransform(ColorModel model, ColorMode mode) override;
  Ref<ColorXform> NewTransformForProfile(ColorMode mode, ColorProfile& profile) override;
  Ref<Clr> GetOutputSpace(ColorModel model) override;
  Ref<Clr> GetDeviceSpace(ColorModel model) override;
  void DropCaches() override {
    from_profile_.Clear();
    ColorMgrR::DropCaches();
  }

 private:
  static constexpr size_t kCachedTransforms = 32;

  // By the model's code, then by mode.
  using TransformTable = std::array<std::array<Ref<ColorXform>, kColorModes.size()>,
                                    ComponentsOf(ColorModel::kCmyk) + 1>;
  using TransformMaker = Ref<ColorXform> (ColorMgrAlt::*)(ColorModel, ColorMode);

  static void FillTables(MethodTables& tables);

  ColorXform& Lookup(TransformTable& table, ColorModel model, ColorMode mode, TransformMaker make);
  ColorValues FromGray(double gray);
  Ref<ColorXform> NewDeviceTransform(ColorModel model, ColorMode mode);
  Ref<ColorXform> NewPreviewTransform(ColorModel model, ColorMode mode);

  Ref<ColorProfile> working_;
  RenderingIntent intent_ = RenderingIntent::kPerceptual;
  TransformTable from_device_;
  TransformTable to_device_;
  RecentCache<Ref<ColorProfile>, Ref<ColorXform>, kCachedTransforms> from_profile_;
};

// Its values are fractions: L* / 100, and (a* + 128) / 255 and likewise b*.
class ColorMgrLab final : public ColorMgrAlt {
  GCO_CLASS(ColorMgrLab, ColorMgrAlt);

 public:
  explicit ColorMgrLab(const Ref<ColorMgr>& delegate);

  static void Install();

  ColorValues GetWhite() override;
  ColorValues GetBlack() override;
  Ref<Clr> GetOutputSpace(ColorModel model) override;

 private:
  static void FillTables(MethodTables& tables);
};

// A colour in the working space of such a manager.
class ClrAlt : public Clr {
  GCO_CLASS(ClrAlt, Clr);

 public:
  ClrAlt(ColorMgrAlt& manager, ClrType type, int n_components)
      : Clr(type, n_components), manager_(&manager) {}

  Ref<Clr> Clone() const override;
  bool IsSubtractive() const override { return manager_->GetWorkingProfile().IsSubtractive(); }
  void SetRgb(const RgbColor& rgb) override;
  double GetGray() const override;
  RgbColor GetRgb() const override;
  CmykColor GetCmyk() const override;
  ColorValues GetWhite() const override { return manager_->GetWhite(); }
  ColorValues GetBlack() const override { return manager_->GetBlack(); }

 protected:
  ColorMgrAlt& Manager() const { return *manager_; }

 private:
  template <ColorModel kModel>
  std::array<double, ComponentsOf(kModel)> Preview() const {
    std::array<double, ComponentsOf(kModel)> color = {};
    manager_->GetPreviewTransform(kModel, GetColorMode())
        .TransformColors(GetValues().data(), color.data(), 1);
    return color;
  }

  Ref<ColorMgrAlt> manager_;
};

}  // namespace veltrip
