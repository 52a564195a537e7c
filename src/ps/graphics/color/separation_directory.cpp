/*
 * Keeps one colour space for each colorant name, and answers a list of names either completely or
 * not at all. Custom colour lines and process inks are given as CMYK amounts and pass through
 * RecordCmyk, while Record takes a finished space.
 */
#include "ps/graphics/color/separation_directory.h"

#include <algorithm>

#include "color/clr_separation.h"
#include "color/colorant_file.h"
#include "color/device_spaces.h"
#include "runtime/settings.h"

namespace veltrip {
namespace {

constexpr int kInks = ComponentsOf(ColorModel::kCmyk);

}  // namespace

bool SeparationDirectory::IsForcedBySetting() { return ini_GetBool("DeviceNSeparations", false); }

void SeparationDirectory::Record(std::string_view colorant, const Clr& space) {
  // A later definition of the same name replaces the earlier one.
  spaces_.insert_or_assign(std::string(colorant), space.Clone());
}

void SeparationDirectory::RecordCmyk(std::string_view colorant, std::span<const double> full_tint) {
  Record(colorant, *ClrSepTint::New(CLR_GetDeviceSpace(kInks), colorant, full_tint));
}

void SeparationDirectory::AddCustomColor(std::string_view line) {
  if (const std::optional<Colorant> colorant = ParseColorantLine(line, kInks))
    RecordCmyk(colorant->name, colorant->values);
}

std::vector<Ref<Clr>> SeparationDirectory::Find(std::span<const std::string> colorants) {
  if (spaces_.empty()) return {};
  std::vector<Ref<Clr>> found;
  for (const std::string& colorant : colorants) {
    if (!spaces_.contains(colorant)) {
      // A process ink is added on first request, unless the job has recorded that name itself. Its
      // tint is 1 at the ink's own place in the list, so the second one gets 0, 1, 0, 0.
      const auto process = std::ranges::find(kProcessColorants, colorant);
      if (process == kProcessColorants.end()) return {};
      CmykColor ink = {};
      ink[process - kProcessColorants.begin()] = 1;
      RecordCmyk(colorant, ink);
    }
    found.push_back(spaces_.at(colorant));
  }
  return found;
}

}  // namespace veltrip
