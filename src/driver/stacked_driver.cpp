/*
 * Links drivers into a chain that starts at the context's driver and runs through below_; context_
 * is set exactly while a driver is in the chain.
 */
#include "driver/stacked_driver.h"

#include <utility>

namespace veltrip {

void StackedDriver::Push(DvContext& context) {
  if (context_) return;
  context_ = &context;
  below_ = std::exchange(context.driver, this);
  context.ForgetClip();
  OnPush(context);
}

void StackedDriver::Pop() {
  if (!context_) return;
  // Unlinking may drop the last other reference to this driver, and OnPop still has to run on it.
  const Ref<StackedDriver> keep_alive = this;
  DvContext& context = *std::exchange(context_, nullptr);
  Ref<PsiDriver>* link = &context.driver;
  // Drivers pushed later may still lie above, so the link to this one is searched for from the
  // top.
  while (link->get() != this) {
    StackedDriver* above = Cast<StackedDriver>(*link);
    RT_ASSERT(above);
    link = &above->below_;
  }
  *link = std::move(below_);
  context.ForgetClip();
  OnPop(context);
}

}  // namespace veltrip
