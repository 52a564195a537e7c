// A driver that is pushed in front of the one in force, and may pass requests on to it.
#pragma once

#include "driver/dv_context.h"

namespace veltrip {

class StackedDriver : public PsiDriver {
  GCO_CLASS(StackedDriver, PsiDriver);

 public:
  // Each does nothing when it has been done already. Drivers may be popped in any order.
  void Push(DvContext& context);
  void Pop();

  // The topmost driver of that class, or null.
  template <typename T>
  static T* Find(const DvContext& context) {
    StackedDriver* driver = Cast<StackedDriver>(context.driver);
    while (driver && !Cast<T>(driver)) driver = Cast<StackedDriver>(driver->below_);
    return Cast<T>(driver);
  }

 protected:
  virtual void OnPush(DvContext& /*context*/) {}
  virtual void OnPop(DvContext& /*context*/) {}

  bool HasDriverBelow() const { return static_cast<bool>(below_); }
  DvAnswer Forward(DvRequest request, DvArgs* args) {
    return below_ ? below_->Handle(request, args, *context_) : DvAnswer::kRefused;
  }

 private:
  DvContext* context_ = nullptr;  // while pushed
  Ref<PsiDriver> below_;
};

// Keeps a driver, if there is one, pushed until the scope ends.
class [[nodiscard]] PushedDriver {
 public:
  PushedDriver(Ref<StackedDriver> driver, DvContext& context) : driver_(std::move(driver)) {
    if (driver_) driver_->Push(context);
  }
  PushedDriver(const PushedDriver&) = delete;
  PushedDriver& operator=(const PushedDriver&) = delete;
  ~PushedDriver() {
    if (driver_) driver_->Pop();
  }

 private:
  Ref<StackedDriver> driver_;
};

}  // namespace veltrip
