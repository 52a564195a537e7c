// A relay wraps another colour manager and forwards everything to it. Subclasses change a part of
// that; uninstalling a relay makes the wrapped manager the thread's own again.
#pragma once

#include <utility>

#include "color/color_mgr.h"
#include "color/colorant_db.h"

namespace veltrip {

// Passes calls through to one owned manager, so that a subclass needs to override only what it
// changes. Most settings, profiles and caches therefore live in the wrapped manager and outlast
// the relay. Relays can be stacked, each forwarding to the next. Control does not come back by
// itself: when the wrapped manager calls one of its own virtual methods, its own version runs and
// not an override in the relay, so a subclass must override every entry point whose result it
// wants to change.
class ColorMgrR : public ColorMgr {
  GCO_CLASS(ColorMgrR, ColorMgr);

 public:
  // The delegate must not be null, because the forwarding methods use it without a test.
  explicit ColorMgrR(Ref<ColorMgr> delegate) : delegate_(std::move(delegate)) {}

  // Answered here and not forwarded: behind a relay no model counts as unmanaged, even if the
  // wrapped manager would say otherwise.
  bool IsUnmanaged(ColorModel) override { return false; }
  // Takes off one layer only. If the delegate is itself a relay, that relay becomes the current
  // manager.
  void Uninstall() override { ColorMgr::Install(delegate_); }
  void DropCaches() override { delegate_->DropCaches(); }

  CMM& GetCMM() override { return delegate_->GetCMM(); }
  void AddProfileDirectory(std::string_view directory) override {
    delegate_->AddProfileDirectory(directory);
  }
  Ref<ColorProfile> LoadProfile(std::string_view name) override {
    return delegate_->LoadProfile(name);
  }
  Ref<ColorProfile> OpenProfileFromMemory(std::span<const uint8_t> data) override {
    return delegate_->OpenProfileFromMemory(data);
  }
  Ref<ColorProfile> NewLabProfile(const CieColor& white_xyz) override {
    return delegate_->NewLabProfile(white_xyz);
  }
  Ref<ColorProfile> NewRgbProfile(const CieColor& white_xyz,
                                  const std::array<CieColor, 3>& primaries_xyz,
                                  const std::array<double, 3>& gammas) override {
    return delegate_->NewRgbProfile(white_xyz, primaries_xyz, gammas);
  }
  Ref<ColorProfile> NewGrayProfile(const CieColor& white_xyz, double gamma) override {
    return delegate_->NewGrayProfile(white_xyz, gamma);
  }
  Ref<ColorProfile> NewWorkingSpaceProfile(int index) override {
    return delegate_->NewWorkingSpaceProfile(index);
  }
  CieColor XYZToLab(const CieColor& xyz, const CieColor& white_xyz) override {
    return delegate_->XYZToLab(xyz, white_xyz);
  }
  // This and the setters below change the wrapped manager, so their effect remains after
  // Uninstall.
  void SetOutputModel(ColorModel model) override { delegate_->SetOutputModel(model); }
  void SetProfile(ColorStage stage, ColorModel model, std::optional<ColorMode> mode,
                  Ref<ColorProfile> profile) override {
    delegate_->SetProfile(stage, model, mode, std::move(profile));
  }
  void SetIntent(ColorModel model, ColorMode mode, RenderingIntent intent) override {
    delegate_->SetIntent(model, mode, intent);
  }
  void SetProofIntent(ColorModel model, ColorMode mode, RenderingIntent intent) override {
    delegate_->SetProofIntent(model, mode, intent);
  }
  void SetFlag(ColorModel model, ColorMode mode, ColorMgrFlag flag, bool on) override {
    delegate_->SetFlag(model, mode, flag, on);
  }
  ColorModel GetOutputModel(ColorModel model) override { return delegate_->GetOutputModel(model); }
  ColorProfile* GetProfile(ColorStage stage, ColorModel model, ColorMode mode) override {
    return delegate_->GetProfile(stage, model, mode);
  }
  Ref<ColorProfile> GetDefaultProfile(ColorModel model, ColorMode mode) override {
    return delegate_->GetDefaultProfile(model, mode);
  }
  // Reports the delegate's revision only. A subclass with changeable state of its own has to
  // override this if that state should count.
  uint32_t Revision() override { return delegate_->Revision(); }
  Ref<ColorXform> NewTransform(ColorProfile* in, ColorProfile* out, ColorMode mode,
                               RenderingIntent intent, uint32_t cmm_flags) override {
    return delegate_->NewTransform(in, out, mode, intent, cmm_flags);
  }
  // The delegate answers this with its own methods, so overriding NewTransform in a subclass does
  // not by itself alter the result.
  ColorXform* GetDeviceTransform(ColorModel model, ColorMode mode) override {
    return delegate_->GetDeviceTransform(model, mode);
  }
  Ref<ColorXform> NewTransformForProfile(ColorMode mode, ColorProfile& profile) override {
    return delegate_->NewTransformForProfile(mode, profile);
  }
  // The delegate is given the model and nothing about this relay. A subclass that wants spaces
  // tied to itself must create them in its own override.
  Ref<Clr> GetOutputSpace(ColorModel model) override { return delegate_->GetOutputSpace(model); }
  Ref<Clr> GetDeviceSpace(ColorModel model) override { return delegate_->GetDeviceSpace(model); }
  Ref<Clr> ReplaceDeviceSpace(ColorModel model, Ref<Clr> space) override {
    return delegate_->ReplaceDeviceSpace(model, std::move(space));
  }
  Ref<Clr> NewDeviceN(std::span<const std::string> names, Ref<Clr> alternate,
                      Ref<Function> tint) override {
    return delegate_->NewDeviceN(names, std::move(alternate), std::move(tint));
  }
  Ref<Clr> NewSeparation(std::string_view name, Ref<Clr> alternate, Ref<Function> tint) override {
    return delegate_->NewSeparation(name, std::move(alternate), std::move(tint));
  }
  void SetColorantDB(Ref<ColorantDB> database) override {
    delegate_->SetColorantDB(std::move(database));
  }
  ColorantDB* GetColorantDB() override { return delegate_->GetColorantDB(); }

 private:
  // This reference keeps the wrapped manager alive while the relay stands in for it, so that
  // Uninstall has something to put back.
  Ref<ColorMgr> delegate_;
};

}  // namespace veltrip
