// The driver that draws nothing. Pages before the wanted one run under it, and so do all the pages
// that a colorant scanner looks at.
#pragma once

#include "driver/stacked_driver.h"

namespace veltrip {

// Over another driver it keeps that one's capabilities, because what a skipped page leaves behind
// (matrices, clips, fonts) must suit the device that draws the next.
class PsDvNull final : public StackedDriver {
  GCO_CLASS(PsDvNull, StackedDriver);

 public:
  static Ref<PsDvNull> New() { return Make<PsDvNull>(); }

  DvAnswer Handle(DvRequest request, DvArgs* args, DvContext& context) override;

 private:
  void OnPush(DvContext& context) override;
  void OnPop(DvContext& context) override;

  DvCaps saved_caps_;
};

}  // namespace veltrip
