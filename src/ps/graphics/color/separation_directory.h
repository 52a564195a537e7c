// The Separation spaces over CMYK that a job has named so far, so that later DeviceN spaces can be
// made of them in place of their tint transforms.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "color/clr.h"
#include "driver/dv_caps.h"

namespace veltrip {

class SeparationDirectory {
 public:
  // The setting "DeviceNSeparations".
  static bool IsForcedBySetting();
  // Whether the driver or that setting wants separations recorded.
  static bool IsRecording(const DvCaps& caps) { return caps.separations || IsForcedBySetting(); }

  void Record(std::string_view colorant, const Clr& space);
  // "c m y k (name)"; any other text is ignored.
  void AddCustomColor(std::string_view line);
  // One for each colorant, where the process inks are always known; none when one is unknown, or
  // nothing has been recorded.
  std::vector<Ref<Clr>> Find(std::span<const std::string> colorants);

 private:
  void RecordCmyk(std::string_view colorant, std::span<const double> full_tint);

  std::map<std::string, Ref<Clr>, std::less<>> spaces_;
};

}  // namespace veltrip
