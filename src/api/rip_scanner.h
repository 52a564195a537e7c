// The colorant scanner: while a document's pages run under the null driver, a recording database
// in the thread's colour manager hears of every separation that they use.
#pragma once

#include <memory>

#include "api/runtime_use.h"
#include "color/colorant_db.h"
#include "veltrip/veltrip.h"

// The public header names this type, so it lies outside the namespace.
struct RipScanner {
 public:
  // Null when the interpreter does not start, or the document already has a scanner.
  static std::unique_ptr<RipScanner> Create(RipDocument& document);
  RipScanner(const RipScanner&) = delete;
  RipScanner& operator=(const RipScanner&) = delete;
  ~RipScanner();

  void Reset();
  const veltrip::Ref<veltrip::ColorantDBCapture>& Colorants() const { return capture_; }
  void ForgetDocument() { document_ = nullptr; }

 private:
  RipScanner() = default;

  veltrip::RuntimeUse runtime_;
  RipDocument* document_ = nullptr;
  veltrip::Ref<veltrip::ColorantDBCapture> capture_;
};
