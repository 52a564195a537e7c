/*
 * Turns the tints of named colorants into plate values without any colour conversion.
 * CLR_MapOntoPlates first resolves the names into one bit mask per plate, or refuses the whole
 * set. The resulting PlateMap then serves single colours through ValuesOf and rows through MapRow8
 * and MapRow16, which share one template. Bit n of a mask stands for the nth colorant, so tints
 * and samples must come in the order of the names.
 */
#include "color/plate_map.h"

#include <algorithm>
#include <bit>

#include "color/device_spaces.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

template <typename Sample>
void MapRow(const PlateMap& map, const uint8_t* in, int n_colorants, uint8_t* out, int count) {
  constexpr int kBytes = sizeof(Sample);
  // Full tint is 255 for one byte and 65535 for two.
  constexpr uint32_t kFull = (uint32_t{1} << (8 * kBytes)) - 1;
  const auto read = [](const uint8_t* p) -> uint32_t {
    return kBytes == 1 ? p[0] : (uint32_t{p[0]} << 8) | p[1];
  };
  for (int i = 0; i < count; ++i, in += n_colorants * kBytes) {
    for (int plate = 0; plate < map.plates; ++plate, out += kBytes) {
      uint32_t value = 0;
      // Each step clears the lowest set bit, so only marking colorants are visited: a mask of
      // binary 1010 reads colorants 1 and 3.
      for (uint32_t bits = map.markers[plate]; bits != 0; bits &= bits - 1) {
        const int colorant = std::countr_zero(bits);
        // A colorant that the row does not hold is skipped, as reading it would run into the next
        // pixel.
        if (colorant < n_colorants) value = std::max(value, read(in + colorant * kBytes));
      }
      if (map.additive) value = kFull - value;
      if constexpr (kBytes == 1) {
        out[0] = static_cast<uint8_t>(value);
      } else {
        out[0] = static_cast<uint8_t>(value >> 8);
        out[1] = static_cast<uint8_t>(value);
      }
    }
  }
}

}  // namespace

// Tints of 0.3 and 0.8 on one plate give 0.8, or 0.2 where plates are additive. A plate that
// nothing marks gets 0, or 1 if additive.
ColorValues PlateMap::ValuesOf(std::span<const double> tints) const {
  ColorValues values = {};
  for (int plate = 0; plate < plates; ++plate) {
    double value = 0;
    for (size_t colorant = 0; colorant < tints.size(); ++colorant) {
      if (markers[plate] >> colorant & 1) value = std::max(value, tints[colorant]);
    }
    value = std::clamp(value, 0.0, 1.0);
    values[plate] = additive ? 1 - value : value;
  }
  return values;
}

void PlateMap::MapRow8(const uint8_t* in, int n_colorants, uint8_t* out, int count) const {
  MapRow<uint8_t>(*this, in, n_colorants, out, count);
}

void PlateMap::MapRow16(const uint8_t* in, int n_colorants, uint8_t* out, int count) const {
  MapRow<uint16_t>(*this, in, n_colorants, out, count);
}

bool CLR_IsAllName(std::string_view colorant) { return colorant == "All"; }

std::optional<PlateMap> CLR_MapOntoPlates(std::span<const char* const> colorants,
                                          std::span<const char* const> plate_names, int plates,
                                          bool additive) {
  // Both limits keep the indexes within markers and its bits.
  if (colorants.empty() || colorants.size() > kMaxColorComponents || plates > kMaxColorComponents)
    return std::nullopt;
  PlateMap map{.plates = plates, .additive = additive};
  for (size_t colorant = 0; colorant < colorants.size(); ++colorant) {
    const std::string_view name = colorants[colorant];
    const uint32_t bit = uint32_t{1} << colorant;
    // The colorant sets no bit but still uses up its number, so later bits keep matching their
    // tints.
    if (ClrNone::IsNoneName(name)) continue;
    if (CLR_IsAllName(name)) {
      for (int plate = 0; plate < plates; ++plate) map.markers[plate] |= bit;
      continue;
    }
    const auto found = std::ranges::find_if(
        plate_names, [name](const char* plate) { return EqualsIgnoreCase(name, plate); });
    // A name found past the first `plates` entries counts as unknown, since the map has no such
    // plate.
    if (found == plate_names.end() || found - plate_names.begin() >= plates) return std::nullopt;
    map.markers[found - plate_names.begin()] |= bit;
  }
  return map;
}

std::optional<PlateMap> CLR_MapOntoModel(std::span<const char* const> colorants, ColorModel model) {
  const bool cmyk = model == ColorModel::kCmyk;
  return CLR_MapOntoPlates(colorants,
                           cmyk ? std::span(kProcessColorants) : std::span<const char* const>{},
                           ComponentsOf(model), !cmyk);
}

}  // namespace veltrip
