// Where a colour manager gets its profiles: built-in ones and files by name, and those that
// documents embed or describe. Each is made once and handed out again.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "color/cmm.h"
#include "runtime/recent_cache.h"

namespace veltrip {

// Every operation answers null for a profile that cannot be made.
class ProfileLibrary {
 public:
  static constexpr int kWorkingSpaceCount = 16;

  // The module must outlive the library.
  explicit ProfileLibrary(CMM& cmm) : cmm_(cmm) {}

  void AddDirectory(std::string_view directory) { directories_.emplace_back(directory); }

  Ref<ColorProfile> Load(std::string_view name);
  Ref<ColorProfile> WorkingSpace(int index);
  Ref<ColorProfile> Embedded(std::span<const uint8_t> data);
  Ref<ColorProfile> Lab(const CieColor& white_xyz);
  Ref<ColorProfile> Gray(const CieColor& white_xyz, double gamma);
  Ref<ColorProfile> Rgb(const CieColor& white_xyz, const CMM::Primaries& primaries_xyz,
                        const CMM::Gammas& gammas);
  // Forgets the embedded and calibrated profiles; named ones stay.
  void DropCaches() {
    embedded_.Clear();
    calibrated_.Clear();
  }

 private:
  static constexpr size_t kCachedEmbedded = 8;
  static constexpr size_t kMaxCachedSize = 4 << 20;
  static constexpr size_t kCachedCalibrated = 16;

  Ref<ColorProfile> MakeNamed(std::string_view name);
  Ref<ColorProfile> MakeGray(std::string_view parameters);
  Ref<ColorProfile> OpenFile(std::string_view name);
  CieColor WhiteChromaticity(const CieColor& white_xyz);

  CMM& cmm_;
  std::vector<std::string> directories_;
  std::map<std::string, Ref<ColorProfile>, std::less<>> by_name_;
  RecentCache<std::vector<uint8_t>, Ref<ColorProfile>, kCachedEmbedded> embedded_;
  // Lab, gray and RGB descriptions differ in how many numbers they have.
  RecentCache<std::vector<double>, Ref<ColorProfile>, kCachedCalibrated> calibrated_;
};

}  // namespace veltrip
