// Colour-managed spaces: they convert through a transform of their colour manager into its output
// space. ClrCms has a profile of its own; ClrCmsDev takes the manager's for a device model.
#pragma once

#include <array>
#include <string_view>

#include "color/clr_indirect.h"
#include "color/color_mgr.h"

namespace veltrip {

// What both kinds share: they follow the manager when its output changes.
class ClrManaged : public ClrIndirect {
  GCO_CLASS(ClrManaged, ClrIndirect);

 public:
  void SetColorMode(ColorMode mode) override;
  void ConvertRow8(const uint8_t* in, uint8_t* out, int count) override;
  void ConvertRow16(const uint8_t* in, uint8_t* out, int count) override;
  // What converts its colours in the current mode, as its manager stood when the mode was set. Two
  // spaces with the same transform and the same base convert every row alike.
  ColorXform& GetTransform() { return Transform(); }

 protected:
  ClrManaged(ClrType type, int n_components, ColorMgr& manager, ColorModel model);

  ColorMgr& Manager() const { return *manager_; }
  // The transform for a mode as the manager stands now; null when colours pass unchanged.
  virtual Ref<ColorXform> FindTransform(ColorMode mode) = 0;
  // Has the transforms looked for again.
  void ForgetTransforms() { transforms_ = {}; }

  void Resolve() override;

 private:
  // Answers whether the manager had changed.
  bool FollowManager();
  ColorXform& Transform();

  Ref<ColorMgr> manager_;
  ColorModel model_ = ColorModel::kUnknown;
  uint32_t revision_ = 0;
  std::array<Ref<ColorXform>, kColorModes.size()> transforms_;
};

class ClrCms : public ClrManaged {
  GCO_CLASS(ClrCms, ClrManaged);

 public:
  static constexpr SlotCounts kSlots{GCO_CLASS_SLOTS, CLR_CMS_INSTANCE_SLOTS};

  // Null without a profile, or when the thread's manager cannot convert from it.
  static Ref<ClrCms> New(Ref<ColorProfile> profile, ClrType type = ClrType::kDeviceN);
  static Ref<ClrCms> NewFromProfileName(std::string_view name);
  ClrCms(ColorMgr& manager, Ref<ColorProfile> profile, ClrType type);

  ColorProfile& GetProfile() const { return *profile_; }
  // A blocked mode ignores the profile and converts as the device space of as many components.
  void SetBlocked(ColorMode mode, bool blocked);

  Ref<Clr> Clone() const override;

 protected:
  // A space of a subclass, under the conditions of New.
  template <typename Space, typename... Args>
  static Ref<Space> NewUsable(ColorMgr& manager, Ref<ColorProfile> profile, Args&&... args) {
    if (!profile || !manager.NewTransformForProfile(ColorMode::kFill, *profile)) return nullptr;
    Ref<Space> space = Make<Space>(manager, std::move(profile), std::forward<Args>(args)...);
    space->SetValues(ColorValues{});
    return space;
  }

  Ref<ColorXform> FindTransform(ColorMode mode) override;

 private:
  static void FillTables(MethodTables& tables);

  Ref<ColorProfile> profile_;
  std::array<bool, kColorModes.size()> blocked_ = {};
};

// DeviceGray, DeviceRGB or DeviceCMYK under a manager that has an input profile for it.
class ClrCmsDev final : public ClrManaged {
  GCO_CLASS(ClrCmsDev, ClrManaged);

 public:
  static Ref<ClrCmsDev> New(ColorMgr& manager, ColorModel device_model);
  ClrCmsDev(ColorMgr& manager, ColorModel device_model);

  Ref<Clr> Clone() const override;
  bool IsSubtractive() const override { return GetType() == ClrType::kCmyk; }
  std::span<const char* const> GetColorantNames() const override;

 private:
  Ref<ColorXform> FindTransform(ColorMode mode) override;
};

}  // namespace veltrip
