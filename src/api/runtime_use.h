// Keeps the object runtime started. Each document, target and scanner has one, so that a host may
// close them in any order.
#pragma once

#include "veltrip/object.h"

namespace veltrip {

class RuntimeUse {
 public:
  RuntimeUse() { GCO_Init(); }
  RuntimeUse(const RuntimeUse&) = delete;
  RuntimeUse& operator=(const RuntimeUse&) = delete;
  ~RuntimeUse() { GCO_Done(); }
};

}  // namespace veltrip
