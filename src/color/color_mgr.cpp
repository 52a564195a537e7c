/*
 * Keeps one current colour manager per thread: Current() makes a configured one on first need, and
 * Install() replaces or clears it.
 */
#include "color/color_mgr.h"

#include <utility>

#include "color/color_mgr_icc.h"
#include "runtime/thread_var.h"

namespace veltrip {
namespace {

constinit ThreadVar<Ref<ColorMgr>> current_manager;

}  // namespace

ColorProfile* ColorMgr::SetProfileByName(ColorStage stage, ColorModel model,
                                         std::optional<ColorMode> mode, std::string_view name) {
  const Ref<ColorProfile> profile = LoadProfile(name);
  if (profile) SetProfile(stage, model, mode, profile);
  // Borrowed: the local reference ends on return, so the caller gets no share in the profile's
  // lifetime.
  return profile.get();
}

ColorMgr& ColorMgr::Current() {
  if (ColorMgr* manager = CurrentOrNull()) return *manager;
  Install(ColorMgrI::NewConfigured());
  return *CurrentOrNull();
}

ColorMgr* ColorMgr::CurrentOrNull() {
  // A thread that never installed a manager and one that installed null both get null.
  const Ref<ColorMgr>* manager = current_manager.Peek();
  return manager ? manager->get() : nullptr;
}

void ColorMgr::Install(Ref<ColorMgr> manager) { current_manager.Set(std::move(manager)); }

}  // namespace veltrip
