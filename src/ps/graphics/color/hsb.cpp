/*
 * Converts between HSB and RGB by cutting the hue circle into six sectors, in each of which one
 * component is the largest, one the smallest and one lies between.
 */
#include "ps/graphics/color/hsb.h"

#include <algorithm>

#include "geometry/point.h"
#include "runtime/numeric.h"

namespace veltrip {
namespace {

constexpr int kSectors = 6;

}  // namespace

RgbColor PSCOLOR_HsbToRgb(const HsbColor& hsb) {
  const double angle = ClampUnit(hsb[0]) * kSectors;
  const double saturation = ClampUnit(hsb[1]);
  const double full = ClampUnit(hsb[2]);
  // Hue 1 gives angle 6, one past the table. Held in sector 5, `falling` equals `least`, so the
  // result is the same as for hue 0.
  const int sector = std::min(static_cast<int>(angle), kSectors - 1);
  const double least = (1 - saturation) * full;
  const double falling = (1 - (angle - sector) * saturation) * full;
  const double rising = (1 - (sector + 1 - angle) * saturation) * full;
  const RgbColor by_sector[kSectors] = {{full, rising, least}, {falling, full, least},
                                        {least, full, rising}, {least, falling, full},
                                        {rising, least, full}, {full, least, falling}};
  return by_sector[sector];
}

HsbColor PSCOLOR_RgbToHsb(const RgbColor& rgb) {
  // Grays leave here, since their spread would be a zero divisor below.
  if (NearlyEqual(rgb[0], rgb[1]) && NearlyEqual(rgb[1], rgb[2])) return {0, 0, rgb[0]};
  const size_t top = std::ranges::max_element(rgb) - rgb.begin();
  const double spread = rgb[top] - std::ranges::min(rgb);
  const double angle =
      2.0 * static_cast<double>(top) + (rgb[(top + 1) % 3] - rgb[(top + 2) % 3]) / spread;
  // {1, 0, 0.5} gives the angle -0.5, which becomes 5.5 before the division.
  return {(angle < 0 ? angle + kSectors : angle) / kSectors, rgb[top] > 0 ? spread / rgb[top] : 0,
          rgb[top]};
}

}  // namespace veltrip
