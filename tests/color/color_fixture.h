// Gives each colour test a fresh colour manager and empty settings, and a few short forms.
#pragma once

#include <gmock/gmock.h>

#include "color/clr_indirect.h"
#include "color/color_mgr.h"
#include "support/test_functions.h"

namespace veltrip {

using Bytes = std::vector<uint8_t>;

class ColorTest : public testing::Test {
 protected:
  void TearDown() override {
    ColorMgr::Install(nullptr);
    ini_UnloadGlobals();
  }
};

inline auto Near(const Numbers& expected, double tolerance = 1e-4) {
  return testing::Pointwise(testing::DoubleNear(tolerance), expected);
}

// The resolved values after setting a colour.
inline Numbers Resolved(const Ref<Clr>& space, const Numbers& values) {
  space->SetValues(values);
  return {space->GetResolvedValues().begin(), space->GetResolvedValues().end()};
}

inline Bytes ConvertRow(const Ref<Clr>& space, const Bytes& in, int bytes_per_sample = 1) {
  ClrIndirect& indirect = *Cast<ClrIndirect>(space);
  const size_t samples = in.size() / space->GetNComponents();
  Bytes out(samples * space->GetBase()->GetNComponents());
  const auto convert =
      bytes_per_sample == 1 ? &ClrIndirect::ConvertRow8 : &ClrIndirect::ConvertRow16;
  (indirect.*convert)(in.data(), out.data(), static_cast<int>(samples) / bytes_per_sample);
  return out;
}

}  // namespace veltrip
