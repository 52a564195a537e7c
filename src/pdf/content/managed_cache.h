// Keeps, on a PDF object, something made from it whose colours depend on the colour manager.
// A page and its soft masks have different managers, and a host may change one between pages.
#pragma once

#include <utility>

#include "color/color_mgr.h"
#include "pdf/object/pdf_smart.h"
#include "runtime/recent_cache.h"

namespace veltrip {

// Equal stamps mean that colours are converted alike. It keeps its manager alive.
struct ColorStamp {
  static ColorStamp Current() {
    ColorMgr& manager = ColorMgr::Current();
    return {&manager, manager.Revision()};
  }

  bool operator==(const ColorStamp&) const = default;

  Ref<ColorMgr> manager;
  uint32_t revision = 0;
};

class ManagedCache final : public Generic {
  GCO_CLASS(ManagedCache, Generic);

 public:
  // What `make` gave for this object under the current manager, which may be null.
  template <typename T, typename MakeIt>
  static Ref<T> FindOrMake(PdfSmart& object, MakeIt make) {
    if (!object.GetCompanion<ManagedCache>()) object.SetCompanion(Make<ManagedCache>());
    const Ref<ManagedCache> cache = object.GetCompanion<ManagedCache>();
    return Cast<T>(cache->made_.FindOrMake({ColorStamp::Current(), T::Class()}, make));
  }

 private:
  static constexpr size_t kCapacity = 3;

  RecentCache<std::pair<ColorStamp, const ClassRecord*>, Ref<Generic>, kCapacity> made_;
};

}  // namespace veltrip
