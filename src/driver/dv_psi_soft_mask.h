// A soft mask that a driver has rendered. It holds the driver's handle, and tells the driver when
// that is no longer needed.
#pragma once

#include <utility>

#include "driver/dv_context.h"
#include "graphics/dv.h"

namespace veltrip {

class DvPsiSoftMask final : public DvSoftMask {
  GCO_CLASS(DvPsiSoftMask, DvSoftMask);

 public:
  // `handle` is the driver's answer to DvEndSoftMask. The context must outlive the mask.
  static Ref<DvPsiSoftMask> New(DvContext& context, DvSoftMaskArgs handle) {
    return Make<DvPsiSoftMask>(context, std::move(handle));
  }
  ~DvPsiSoftMask() override {
    if (!context_.driver) return;
    WarnOnError([this] { context_.Send(DvRequest::kDiscardSoftMask, handle_); });
  }

  size_t GetSize() const override { return handle_.size; }
  // The record of a DvSetSoftMask request for this mask.
  const DvSoftMaskArgs& Handle() const { return handle_; }

 private:
  DvPsiSoftMask(DvContext& context, DvSoftMaskArgs handle)
      : context_(context), handle_(std::move(handle)) {}

  DvContext& context_;
  DvSoftMaskArgs handle_;
};

}  // namespace veltrip
