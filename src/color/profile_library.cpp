/*
 * Finds or builds ICC profiles through the CMM and keeps them for the next request. Named profiles
 * go through Load, which tries the built-in names before any file and stores what it gets in
 * by_name_. Embedded profiles are looked up by their bytes, and calibrated ones by the numbers
 * that describe them, in two bounded caches that DropCaches empties. Calibrated requests first
 * reduce the white point to its chromaticity and refuse numbers that are not finite, so that such
 * numbers never become part of a key.
 */
#include "color/profile_library.h"

#include <algorithm>
#include <cmath>

#include "runtime/text.h"
#include "stream/search_path.h"

namespace veltrip {
namespace {

// White points as colour temperatures, in kelvin.
constexpr int kD50 = 5003;
constexpr int kD65 = 6504;

constexpr double kDefaultGrayGamma = 2.2;
constexpr std::string_view kGrayPrefix = "Gray ";

struct RgbSpec {
  std::string_view name;
  double primaries[3][2];  // x and y of red, green and blue
  double gamma;
  int white;
};

// The position of a row is its index for WorkingSpace, so reordering rows changes what callers get
// by number. The array has a fixed size: with too few rows, the last ones would be left without a
// name.
constexpr std::array<RgbSpec, ProfileLibrary::kWorkingSpaceCount> kRgbSpecs = {{
    {"Adobe_RGB", {{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}}, 2.2, kD65},
    {"Apple_RGB", {{0.625, 0.34}, {0.28, 0.595}, {0.155, 0.07}}, 1.8, kD65},
    {"CIE_RGB", {{0.7355, 0.2645}, {0.2658, 0.7243}, {0.1669, 0.0085}}, 2.2, kD65},
    {"CMatch_RGB", {{0.63, 0.34}, {0.295, 0.605}, {0.155, 0.077}}, 1.8, kD50},
    {"EBU_RGB", {{0.624, 0.339}, {0.285, 0.604}, {0.15, 0.065}}, 2.2, kD50},
    {"Ekta_RGB", {{0.696, 0.3}, {0.215, 0.765}, {0.13, 0.035}}, 2.2, kD50},
    {"Fuji_RGB", {{0.7347, 0.2653}, {0.215, 0.775}, {0.13, 0.035}}, 2.2, kD50},
    {"HDTV_RGB", {{0.67, 0.33}, {0.21, 0.71}, {0.15, 0.06}}, 2.2, kD65},
    {"IEC_RGB", {{0.64, 0.33}, {0.3, 0.6}, {0.15, 0.06}}, 2.2, kD65},
    {"NTSC_RGB", {{0.67, 0.33}, {0.21, 0.71}, {0.14, 0.08}}, 2.2, kD65},
    {"OPTI-50_RGB", {{0.734, 0.266}, {0.1, 0.9}, {0.12, 0.0001}}, 2.2, kD50},
    {"OPTI-65_RGB", {{0.64, 0.33}, {0.28, 0.65}, {0.15, 0.06}}, 2.2, kD65},
    {"ProPhoto_RGB", {{0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}}, 1.8, kD50},
    {"ROMM_RGB", {{0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}}, 2.2, kD50},
    {"SMPTE_RGB", {{0.63, 0.34}, {0.31, 0.595}, {0.155, 0.07}}, 2.2, kD65},
    {"Wide_RGB", {{0.7347, 0.2653}, {0.1152, 0.8264}, {0.1566, 0.0177}}, 2.2, kD50},
}};

// A colour whose X, Y and Z add up to 0 has no chromaticity, as x is X / (X + Y + Z). A NaN would
// also spoil a cache key, because it is not equal even to itself.
bool AreFinite(std::span<const double> numbers) {
  return std::ranges::all_of(numbers, [](double number) { return std::isfinite(number); });
}

}  // namespace

// Only success is remembered. A name that failed is tried afresh next time, so it can still be
// found after AddDirectory has added its directory.
Ref<ColorProfile> ProfileLibrary::Load(std::string_view name) {
  if (const auto known = by_name_.find(name); known != by_name_.end()) return known->second;
  Ref<ColorProfile> profile = MakeNamed(name);
  if (!profile) {
    rt_Log(ERR_LOG_PROFILES, "ColorMgr: failed to load profile %s", name);
    return nullptr;
  }
  by_name_.emplace(name, profile);
  rt_Log(ERR_LOG_PROFILES, "ColorMgr: loaded profile %s", name);
  return profile;
}

// The order matters: a file that bears a built-in name is not reached, because OpenFile comes
// last. Names are compared with case.
Ref<ColorProfile> ProfileLibrary::MakeNamed(std::string_view name) {
  if (const auto spec = std::ranges::find(kRgbSpecs, name, &RgbSpec::name);
      spec != kRgbSpecs.end()) {
    return WorkingSpace(static_cast<int>(spec - kRgbSpecs.begin()));
  }
  if (name == "sRGB") return cmm_.NewSrgbProfile();
  if (name.starts_with(kGrayPrefix)) return MakeGray(name.substr(kGrayPrefix.size()));
  if (name == "CIELAB" || name == "CIELAB D50")
    return cmm_.NewLabProfile(cmm_.WhitePointFromTemp(kD50));
  if (name == "CIELAB D65") return cmm_.NewLabProfile(cmm_.WhitePointFromTemp(kD65));
  return OpenFile(name);
}

// Each TakeWord removes a word from parameters, so kelvin has to be read before gamma. "Gray 6504
// 1.8" gives 6504 K and 1.8; a word that does not parse gives way to its default, 5003 K or 2.2.
Ref<ColorProfile> ProfileLibrary::MakeGray(std::string_view parameters) {
  const int kelvin = ParseInt(TakeWord(parameters)).value_or(kD50);
  const double gamma = ParseDouble(TakeWord(parameters)).value_or(kDefaultGrayGamma);
  return cmm_.NewGrayProfile(cmm_.WhitePointFromTemp(kelvin), gamma);
}

// A name without a dot gets ".icc", so "Press" looks for Press.icc, while "Press.icm" stays as it
// is. The first path that opens wins: the name itself, then the added directories in their order,
// then the search path, without and with "color". A directory is put before the name as it stands,
// with no separator added.
Ref<ColorProfile> ProfileLibrary::OpenFile(std::string_view name) {
  const std::string file = std::string(name) + (Contains(name, ".") ? "" : ".icc");
  std::vector<std::string> paths = {file};
  for (const std::string& directory : directories_) paths.push_back(directory + file);
  for (const std::string& relative : {file, FFS_MakePath("color", file)}) {
    if (std::optional<std::string> path = FFS_ApplySearchPath(relative)) paths.push_back(*path);
  }
  for (const std::string& path : paths) {
    if (Ref<ColorProfile> profile = cmm_.OpenProfileFile(path)) return profile;
  }
  return nullptr;
}

// An index out of range raises an error instead of giving null. Index 0 is Adobe_RGB and 15 is
// Wide_RGB.
Ref<ColorProfile> ProfileLibrary::WorkingSpace(int index) {
  if (index < 0 || index >= kWorkingSpaceCount) ERR_Raise(Error::RangeCheck);
  const RgbSpec& spec = kRgbSpecs[index];
  const auto primary = [&](int i) {
    return CieColor{spec.primaries[i][0], spec.primaries[i][1], 1};
  };
  const CMM::Gammas gammas = {spec.gamma, spec.gamma, spec.gamma};
  return cmm_.NewRgbProfile(cmm_.WhitePointFromTemp(spec.white),
                            {primary(0), primary(1), primary(2)}, &gammas);
}

Ref<ColorProfile> ProfileLibrary::Embedded(std::span<const uint8_t> data) {
  const auto open = [&] { return cmm_.OpenProfileMemory(data); };
  // The key is a copy of all the bytes, so equal profiles from different documents share an entry.
  // Leaving out those above 4 MiB holds the keys of the eight entries to 32 MiB at most.
  if (data.size() > kMaxCachedSize) return open();
  return embedded_.FindOrMake({data.begin(), data.end()}, open);
}

// Only the chromaticity counts: documents give Y as 1 or as 100.
CieColor ProfileLibrary::WhiteChromaticity(const CieColor& white_xyz) {
  const CieColor white = cmm_.XYZToxyY(white_xyz);
  // XYZ of 0.9505, 1, 1.089 gives about 0.3127, 0.3290, and so does the same white a hundred times
  // larger.
  return {white[0], white[1], 1};
}

Ref<ColorProfile> ProfileLibrary::Lab(const CieColor& white_xyz) {
  const CieColor white = WhiteChromaticity(white_xyz);
  if (!AreFinite(white)) return nullptr;
  return calibrated_.FindOrMake({white[0], white[1]}, [&] { return cmm_.NewLabProfile(white); });
}

// Gamma is part of the key and is tested with the white point, so one white with two gammas makes
// two entries.
Ref<ColorProfile> ProfileLibrary::Gray(const CieColor& white_xyz, double gamma) {
  const CieColor white = WhiteChromaticity(white_xyz);
  const std::vector<double> numbers = {white[0], white[1], gamma};
  if (!AreFinite(numbers)) return nullptr;
  return calibrated_.FindOrMake(numbers, [&] { return cmm_.NewGrayProfile(white, gamma); });
}

Ref<ColorProfile> ProfileLibrary::Rgb(const CieColor& white_xyz,
                                      const CMM::Primaries& primaries_xyz,
                                      const CMM::Gammas& gammas) {
  const CieColor white = WhiteChromaticity(white_xyz);
  const auto has_chromaticity = [this](const CieColor& xyz) {
    return AreFinite(cmm_.XYZToxyY(xyz));
  };
  // The primaries are only tested here for having a chromaticity; the key and the profile use
  // their XYZ as given.
  if (!std::ranges::all_of(primaries_xyz, has_chromaticity)) return nullptr;
  std::vector<double> numbers;
  // Five triples make a key of 15 numbers, against 2 for Lab and 3 for gray, so the three kinds
  // cannot be mistaken for each other in calibrated_.
  for (const CieColor& triple :
       {white, primaries_xyz[0], primaries_xyz[1], primaries_xyz[2], gammas}) {
    numbers.insert(numbers.end(), triple.begin(), triple.end());
  }
  if (!AreFinite(numbers)) return nullptr;
  return calibrated_.FindOrMake(
      numbers, [&] { return cmm_.NewRgbProfileXYZ(white, primaries_xyz, &gammas); });
}

}  // namespace veltrip
