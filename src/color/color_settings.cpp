/*
 * Reads the colour settings and passes them to a manager. For each device model it goes through
 * the mode groups, builds a key for each, and applies a value that is present to all modes of the
 * group. IsIccBlocked changes nothing and only looks up its keys when asked.
 */
#include "color/color_settings.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

#include "runtime/settings.h"

namespace veltrip {
namespace {

// The enumeration values serve as indexes into these tables, so the order of the names must match
// the codes.
constexpr std::array<std::string_view, 3> kStageNames = {"Input", "Output", "Proof"};
constexpr std::array<std::string_view, 4> kModeNames = {"Fill", "Stroke", "Image", "Text"};
constexpr std::array<std::string_view, 4> kIntentNames = {"Perceptual", "Relative", "Saturated",
                                                          "Absolute"};
constexpr std::string_view kAll = "All";
constexpr std::string_view kVector = "Vector";

// From the general to the particular, so that the particular wins.
constexpr std::array kModeGroups = {kAll,          kVector,       kModeNames[0],
                                    kModeNames[1], kModeNames[2], kModeNames[3]};

// Key("Intent", {"RGB", "All"}) gives "Intent[RGB][All]".
std::string Key(std::string_view prefix, std::initializer_list<std::string_view> names) {
  std::string key(prefix);
  for (const std::string_view name : names) key.append("[").append(name).append("]");
  return key;
}

// "All" reaches four modes, "Vector" all but kImage, and a mode's own name just that mode.
template <typename Apply>
void ForEachMode(std::string_view group, Apply apply) {
  for (const ColorMode mode : kColorModes) {
    if (group == kAll || group == ColorModeName(mode) ||
        (group == kVector && mode != ColorMode::kImage)) {
      apply(mode);
    }
  }
}

// A missing or unknown name gives no value, so the manager keeps the intent it has. "Saturated" is
// at index 2 and becomes kSaturated.
std::optional<RenderingIntent> ReadIntent(const std::string& key) {
  const auto found = std::ranges::find(kIntentNames, ini_GetString(key).value_or(""));
  if (found == kIntentNames.end()) return std::nullopt;
  return static_cast<RenderingIntent>(found - kIntentNames.begin());
}

void ApplyRendering(ColorMgr& manager, ColorModel model, std::string_view group) {
  const auto key = [&](std::string_view prefix) {
    return Key(prefix, {ColorModelName(model), group});
  };
  const std::optional<RenderingIntent> intent = ReadIntent(key("Intent"));
  const std::optional<RenderingIntent> proof_intent = ReadIntent(key("ProofIntent"));
  const std::optional<bool> compensate = ini_FindBool(key("BlackPointCompensation"));
  const std::optional<bool> smarter = ini_FindBool(key("SmarterTransform"));
  // Absent settings are skipped and not reset. With "All" Perceptual and "Image" Relative, all
  // modes first get Perceptual, then images alone change to Relative.
  ForEachMode(group, [&](ColorMode mode) {
    if (intent) manager.SetIntent(model, mode, *intent);
    if (proof_intent) manager.SetProofIntent(model, mode, *proof_intent);
    if (compensate)
      manager.SetFlag(model, mode, ColorMgrFlag::kBlackPointCompensation, *compensate);
    if (smarter) manager.SetFlag(model, mode, ColorMgrFlag::kSmarterTransform, *smarter);
  });
}

void ApplyProfile(ColorMgr& manager, ColorStage stage, ColorModel model, std::string_view group) {
  const std::optional<std::string> name = ini_GetString(
      Key("ColorProfile", {kStageNames[static_cast<size_t>(stage)], ColorModelName(model), group}));
  const Ref<ColorProfile> profile = name ? manager.LoadProfile(*name) : nullptr;
  // Without a name or a loadable profile, what a more general group has set stays in force.
  if (!profile) return;
  ForEachMode(group, [&](ColorMode mode) { manager.SetProfile(stage, model, mode, profile); });
}

}  // namespace

// Any model but gray and RGB is called "CMYK", so callers must pass a device model.
std::string_view ColorModelName(ColorModel device_model) {
  if (device_model == ColorModel::kGray) return "Gray";
  return device_model == ColorModel::kRgb ? "RGB" : "CMYK";
}

std::string_view ColorModeName(ColorMode mode) { return kModeNames[static_cast<size_t>(mode)]; }

void ApplyRenderingSettings(ColorMgr& manager) {
  for (const ColorModel model : kDeviceModels) {
    for (const std::string_view group : kModeGroups) ApplyRendering(manager, model, group);
  }
}

void ApplyProfileSettings(ColorMgr& manager) {
  for (const ColorStage stage : {ColorStage::kInput, ColorStage::kOutput, ColorStage::kProof}) {
    for (const ColorModel model : kDeviceModels) {
      for (const std::string_view group : kModeGroups) ApplyProfile(manager, stage, model, group);
    }
  }
}

// One true among the four keys is enough. Unlike the other settings, a particular key set to false
// does not override a general one set to true.
bool IsIccBlocked(ColorModel device_model, ColorMode mode) {
  for (const std::string_view modes : {ColorModeName(mode), kAll}) {
    for (const std::string_view models : {ColorModelName(device_model), kAll}) {
      if (ini_GetBool(Key("PdfBlockICC", {models, modes}), false)) return true;
    }
  }
  return false;
}

}  // namespace veltrip
