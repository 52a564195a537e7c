// A raster target: the host's description of a band of pixels, and the buffer that holds them.
#pragma once

#include <memory>

#include "api/runtime_use.h"
#include "driver/ps_dv_tk.h"
#include "image/image_buffer.h"
#include "veltrip/veltrip.h"

// The public header names this type, so it lies outside the namespace.
struct RipTarget {
 public:
  // Null for a description that the renderer cannot draw into. Raises when memory runs out.
  static std::unique_ptr<RipTarget> Create(RipDocument& document, const char* file_name,
                                           const TargetSpec& spec);
  RipTarget(const RipTarget&) = delete;
  RipTarget& operator=(const RipTarget&) = delete;
  ~RipTarget();

  // Takes another description, with a new buffer. After a failure the target can only be destroyed.
  bool Respecify(const char* file_name, const TargetSpec& spec);

  // Null once the document has been closed.
  RipDocument* Document() const { return document_; }
  void ForgetDocument() { document_ = nullptr; }

  // The host may write to it.
  TargetSpec& Spec() { return spec_; }
  // The same with the raster as it really is, whatever the host has written.
  TargetSpec TrueSpec() const;
  veltrip::ImageBuffer& Buffer() const { return *buffer_; }
  veltrip::ColorModel Model() const;

  // Makes a renderer over the buffer the context's driver.
  veltrip::Ref<veltrip::PsDvTk> NewDriver(veltrip::DvContext& context) const;
  void EraseWith(veltrip::PsDv& driver) const;
  void Erase();

 private:
  explicit RipTarget(RipDocument& document);

  veltrip::RuntimeUse runtime_;
  RipDocument* document_ = nullptr;
  TargetSpec spec_{};
  uint16_t x_resolution_ = 0;
  uint16_t y_resolution_ = 0;
  veltrip::Ref<veltrip::Generic> color_space_;  // that `spec_` names
  veltrip::Ref<veltrip::ImageBuffer> buffer_;
};
