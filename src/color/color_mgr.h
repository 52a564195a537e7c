// A colour manager decides how colours become output colours: the profile and intent for each
// device model and kind of painting, and how spaces are made. Every thread has a current one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "color/clr.h"
#include "color/color_profile.h"
#include "color/color_xform.h"

namespace veltrip {

class CMM;
class ColorantDB;

enum class ColorStage : int32_t { kInput = 0, kOutput = 1, kProof = 2 };

enum class ColorMgrFlag : int32_t {
  kSmarterTransform = 4,  // white, black, grays and single inks stay exact
  kBlackPointCompensation = 8,
};

// In place of one mode, where a profile is set.
inline constexpr std::optional<ColorMode> kAllColorModes = std::nullopt;

// Unless an operation says otherwise, a `model` is a device model, and a null result means that
// the thing could not be made.
class ColorMgr : public Generic {
  GCO_CLASS(ColorMgr, Generic);

 public:
  static constexpr SlotCounts kSlots{GCO_CLASS_SLOTS, COLORMGR_INSTANCE_SLOTS};

  virtual CMM& GetCMM() = 0;

  // The path must end with a separator.
  virtual void AddProfileDirectory(std::string_view directory) = 0;
  // A built-in profile or an ICC file. Results are kept by name.
  virtual Ref<ColorProfile> LoadProfile(std::string_view name) = 0;
  // Equal arguments give the same profile again, so that its transforms are built once.
  virtual Ref<ColorProfile> OpenProfileFromMemory(std::span<const uint8_t> data) = 0;
  virtual Ref<ColorProfile> NewLabProfile(const CieColor& white_xyz) = 0;
  virtual Ref<ColorProfile> NewRgbProfile(const CieColor& white_xyz,
                                          const std::array<CieColor, 3>& primaries_xyz,
                                          const std::array<double, 3>& gammas) = 0;
  virtual Ref<ColorProfile> NewGrayProfile(const CieColor& white_xyz, double gamma) = 0;
  // One of the sixteen named RGB working spaces.
  virtual Ref<ColorProfile> NewWorkingSpaceProfile(int index) = 0;
  virtual CieColor XYZToLab(const CieColor& xyz, const CieColor& white_xyz) = 0;

  // Takes any code, as a target's colour space may report one that is no device model.
  virtual void SetOutputModel(ColorModel model) = 0;
  // Null clears the entry. A profile of another component count raises TypeError.
  virtual void SetProfile(ColorStage stage, ColorModel model, std::optional<ColorMode> mode,
                          Ref<ColorProfile> profile) = 0;
  // LoadProfile, then SetProfile. A profile that fails to load changes nothing.
  ColorProfile* SetProfileByName(ColorStage stage, ColorModel model, std::optional<ColorMode> mode,
                                 std::string_view name);
  // These three take effect when a profile or the output model next changes.
  virtual void SetIntent(ColorModel model, ColorMode mode, RenderingIntent intent) = 0;
  virtual void SetProofIntent(ColorModel model, ColorMode mode, RenderingIntent intent) = 0;
  virtual void SetFlag(ColorModel model, ColorMode mode, ColorMgrFlag flag, bool on) = 0;

  // Whether device colours of the model are converted by formula.
  virtual bool IsUnmanaged(ColorModel model) = 0;
  // The model that colours of the given one, which may be any, are converted to.
  virtual ColorModel GetOutputModel(ColorModel model) = 0;
  virtual ColorProfile* GetProfile(ColorStage stage, ColorModel model, ColorMode mode) = 0;
  virtual Ref<ColorProfile> GetDefaultProfile(ColorModel model, ColorMode mode) = 0;
  // Changes whenever spaces and transforms made earlier may no longer fit the output.
  virtual uint32_t Revision() = 0;

  virtual Ref<ColorXform> NewTransform(ColorProfile* in, ColorProfile* out, ColorMode mode,
                                       RenderingIntent intent, uint32_t cmm_flags) = 0;
  // From device colours to the output. Borrowed; null when they pass unchanged.
  virtual ColorXform* GetDeviceTransform(ColorModel model, ColorMode mode) = 0;
  // From a colour space's profile to the output.
  virtual Ref<ColorXform> NewTransformForProfile(ColorMode mode, ColorProfile& profile) = 0;

  // A new space of the kind that colours of the given model, which may be any, end in.
  virtual Ref<Clr> GetOutputSpace(ColorModel model) = 0;
  Ref<Clr> GetOutputSpaceForProfile(const ColorProfile& profile) {
    return GetOutputSpace(profile.GetModel());
  }
  // A new space for DeviceGray, DeviceRGB or DeviceCMYK colours; RangeCheck for another model.
  virtual Ref<Clr> GetDeviceSpace(ColorModel model) = 0;
  // Has GetDeviceSpace hand out clones of `space` while the model is managed; null ends that.
  // Answers the previous replacement, which the caller must put back.
  virtual Ref<Clr> ReplaceDeviceSpace(ColorModel model, Ref<Clr> space) = 0;
  virtual Ref<Clr> NewDeviceN(std::span<const std::string> names, Ref<Clr> alternate,
                              Ref<Function> tint) = 0;
  virtual Ref<Clr> NewSeparation(std::string_view name, Ref<Clr> alternate, Ref<Function> tint) = 0;

  // The database has the first chance to make every Separation and DeviceN space.
  virtual void SetColorantDB(Ref<ColorantDB> database) = 0;
  virtual ColorantDB* GetColorantDB() = 0;

  // Ends its being the thread's manager; a relay reinstates the manager it wraps.
  virtual void Uninstall() = 0;
  // Lets go of the transforms and profiles kept for their next use; those in use stay with their
  // users. A long job calls it between pages once it has made much, so that they do not add up.
  virtual void DropCaches() {}

  // The thread's manager. A thread that has none gets one configured from the settings.
  static ColorMgr& Current();
  // Null when the thread has none yet.
  static ColorMgr* CurrentOrNull();
  // Makes the manager, or none, the thread's own, and releases the previous one.
  static void Install(Ref<ColorMgr> manager);

 private:
  static void FillTables(MethodTables& tables);
};

}  // namespace veltrip
