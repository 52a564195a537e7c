// The colour manager that every thread gets by default. It keeps profiles, intents and flags for
// each device model and colour mode, reads them from the settings, and builds the transforms.
#pragma once

#include <array>
#include <vector>

#include "color/cmm.h"
#include "color/color_mgr.h"
#include "color/colorant_db.h"
#include "color/profile_library.h"
#include "runtime/recent_cache.h"

namespace veltrip {

class ColorMgrI final : public ColorMgr {
  GCO_CLASS(ColorMgrI, ColorMgr);

 public:
  static constexpr SlotCounts kSlots{GCO_CLASS_SLOTS, COLORMGR_ICC_INSTANCE_SLOTS};

  // Converts device colours by formula, but with the configured intents and flags. Without a
  // module it makes the default one.
  static Ref<ColorMgrI> New(Ref<CMM> cmm = nullptr);
  // Also takes the profiles that the settings name.
  static Ref<ColorMgrI> NewConfigured(Ref<CMM> cmm = nullptr);
  explicit ColorMgrI(Ref<CMM> cmm);

  // Completes the profile tables and rebuilds the device transforms. Runs by itself when needed.
  void Update();

  CMM& GetCMM() override { return *cmm_; }
  void AddProfileDirectory(std::string_view directory) override;
  Ref<ColorProfile> LoadProfile(std::string_view name) override;
  Ref<ColorProfile> OpenProfileFromMemory(std::span<const uint8_t> data) override;
  Ref<ColorProfile> NewLabProfile(const CieColor& white_xyz) override;
  Ref<ColorProfile> NewRgbProfile(const CieColor& white_xyz,
                                  const std::array<CieColor, 3>& primaries_xyz,
                                  const std::array<double, 3>& gammas) override;
  Ref<ColorProfile> NewGrayProfile(const CieColor& white_xyz, double gamma) override;
  Ref<ColorProfile> NewWorkingSpaceProfile(int index) override;
  CieColor XYZToLab(const CieColor& xyz, const CieColor& white_xyz) override;
  void SetOutputModel(ColorModel model) override;
  void SetProfile(ColorStage stage, ColorModel model, std::optional<ColorMode> mode,
                  Ref<ColorProfile> profile) override;
  void SetIntent(ColorModel model, ColorMode mode, RenderingIntent intent) override;
  void SetProofIntent(ColorModel model, ColorMode mode, RenderingIntent intent) override;
  void SetFlag(ColorModel model, ColorMode mode, ColorMgrFlag flag, bool on) override;
  bool IsUnmanaged(ColorModel model) override;
  ColorModel GetOutputModel(ColorModel model) override;
  ColorProfile* GetProfile(ColorStage stage, ColorModel model, ColorMode mode) override;
  Ref<ColorProfile> GetDefaultProfile(ColorModel model, ColorMode mode) override;
  uint32_t Revision() override { return revision_; }
  Ref<ColorXform> NewTransform(ColorProfile* in, ColorProfile* out, ColorMode mode,
                               RenderingIntent intent, uint32_t cmm_flags) override;
  ColorXform* GetDeviceTransform(ColorModel model, ColorMode mode) override;
  Ref<ColorXform> NewTransformForProfile(ColorMode mode, ColorProfile& profile) override;
  Ref<Clr> GetOutputSpace(ColorModel model) override;
  Ref<Clr> GetDeviceSpace(ColorModel model) override;
  Ref<Clr> ReplaceDeviceSpace(ColorModel model, Ref<Clr> space) override;
  Ref<Clr> NewDeviceN(std::span<const std::string> names, Ref<Clr> alternate,
                      Ref<Function> tint) override;
  Ref<Clr> NewSeparation(std::string_view name, Ref<Clr> alternate, Ref<Function> tint) override;
  void SetColorantDB(Ref<ColorantDB> database) override {
    colorant_db_ = std::move(database);
    ++revision_;
  }
  ColorantDB* GetColorantDB() override { return colorant_db_.get(); }
  void Uninstall() override;
  void DropCaches() override;

 private:
  static void FillTables(MethodTables& tables);

  static constexpr size_t kCachedTransforms = 48;

  using ModeProfiles = std::array<Ref<ColorProfile>, kColorModes.size()>;

  // How the colours of one model and mode are converted.
  struct Rendering {
    RenderingIntent intent = RenderingIntent::kPerceptual;
    RenderingIntent proof_intent = RenderingIntent::kPerceptual;
    bool black_point_compensation = false;
    bool smarter = false;

    bool operator==(const Rendering&) const = default;
  };

  // All that a transform depends on.
  struct Recipe {
    Ref<ColorProfile> in;
    Ref<ColorProfile> out;
    Ref<ColorProfile> proof;
    Ref<ColorProfile> via;  // when set: managed up to this profile, by formula from there
    Rendering rendering;

    bool operator==(const Recipe&) const = default;
  };

  struct ModelTables {
    std::array<ModeProfiles, 3> profiles;  // by stage
    std::array<Rendering, kColorModes.size()> renderings;
    std::array<Ref<ColorXform>, kColorModes.size()> device_transforms;
    std::optional<Ref<ColorProfile>> default_profile;  // holds null once it was not found
    Ref<Clr> replacement_space;
  };

  ModelTables& Tables(ColorModel model);
  ModeProfiles& Profiles(ColorStage stage, ColorModel model);
  Rendering& RenderingOf(ColorModel model, ColorMode mode);

  void Invalidate();
  void UpdateIfNeeded();
  bool HasOutputProfile(ColorModel model);
  // Answers whether there are any.
  bool CompleteOutputProfiles();
  void CompleteInputProfiles();
  Ref<ColorXform> NewDeviceTransform(ColorModel model, ColorMode mode);
  Ref<ColorProfile> ManagedOutputProfile(ColorModel output, ColorMode mode);
  Ref<ColorXform> TransformFor(const Recipe& recipe);
  Ref<ColorXform> Build(const Recipe& recipe);

  Ref<CMM> cmm_;
  ProfileLibrary library_;
  std::array<ModelTables, kDeviceModels.size()> tables_;
  RecentCache<Recipe, Ref<ColorXform>, kCachedTransforms> transforms_;
  ColorModel output_model_ = ColorModel::kUnknown;
  ColorModel proof_model_ = ColorModel::kGray;
  bool dirty_ = true;
  uint32_t revision_ = 0;
  Ref<ColorantDB> colorant_db_;
};

}  // namespace veltrip
