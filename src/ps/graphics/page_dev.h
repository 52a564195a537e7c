// The parameters that `setpagedevice` sets. Graphics states share one page device, which never
// changes: a request makes a new one.
#pragma once

#include <array>
#include <string_view>

#include "ps/core/context.h"

namespace veltrip {

class PageDev final : public Generic {
  GCO_CLASS(PageDev, Generic);

 public:
  static constexpr size_t kKeyCount = 31;
  using Values = std::array<PsObject, kKeyCount>;

  PageDev(const Values& values, bool locked) : values_(values), locked_(locked) {}

  // With the defaults, which live in local VM.
  static Ref<PageDev> New(PsiContext& ctx);
  // The page device of `nulldevice`: it has no keys and takes none.
  static Ref<PageDev> NewLocked() { return Make<PageDev>(Values{}, true); }

  // A copy with the entries of `request`; unknown keys are skipped, and a value of the wrong type
  // raises configurationerror. A dictionary is merged into the one that both devices share.
  Ref<PageDev> With(const PsDict& request) const;

  bool IsLocked() const { return locked_; }
  bool Equals(const PageDev& other) const;
  // Null for an unknown key, and on a locked device.
  const PsObject* Get(std::string_view key) const;
  PsObject ToDict(PsVm& vm) const;

 private:
  Values values_;
  bool locked_ = false;
};

enum class EndPageReason { kShowPage = 0, kDeviceChange = 2 };

// Schedules the device's BeginPage procedure to run when the current operator returns.
void PSUTIL_RunBeginPage(PsiContext& ctx, const PageDev& device);
// Runs its EndPage procedure, and answers whether the page is to be shown.
bool PSUTIL_RunEndPage(PsiContext& ctx, const PageDev& device, EndPageReason reason);

}  // namespace veltrip
