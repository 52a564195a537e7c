// Where the colorants of a Separation or DeviceN colour fall among the plates of a device. A
// colorant that the device has goes straight onto its plate; "None" marks nothing, and "All" marks
// every plate.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "color/color_types.h"

namespace veltrip {

struct PlateMap {
  int plates = 0;
  bool additive = false;  // plates hold light, so a tint takes it away
  // For each plate, a bit for each colorant that marks it.
  std::array<uint32_t, kMaxColorComponents> markers = {};

  bool Marks(int plate) const { return markers[plate] != 0; }
  // The plates' values: each takes the greatest tint of the colorants that mark it.
  ColorValues ValuesOf(std::span<const double> tints) const;
  // The same for rows of samples, one byte or one big-endian pair each.
  void MapRow8(const uint8_t* in, int n_colorants, uint8_t* out, int count) const;
  void MapRow16(const uint8_t* in, int n_colorants, uint8_t* out, int count) const;
};

// Whether a colorant name is "All", which marks every plate.
bool CLR_IsAllName(std::string_view colorant);

// None when a colorant that marks is none of the named plates. Plates without a name, as those of
// gray and RGB devices, take only "All".
std::optional<PlateMap> CLR_MapOntoPlates(std::span<const char* const> colorants,
                                          std::span<const char* const> plate_names, int plates,
                                          bool additive);
// The same for the plates of a device model: the process colorants of CMYK.
std::optional<PlateMap> CLR_MapOntoModel(std::span<const char* const> colorants, ColorModel model);

}  // namespace veltrip
