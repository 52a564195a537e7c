/*
 * Packs a colour into the layout of a raster's pixels.
 */
#include "raster/agg/pixel.h"

#include <algorithm>

namespace veltrip {

PackedColor::PackedColor(const PixelFormat& format, std::span<const double> channels,
                         double alpha) {
  const double scale = ClampUnit(alpha) * format.Maximum();
  const size_t count = std::min<size_t>(channels.size(), format.channels);
  WithChannelType(format, [&]<typename Channel>(Channel) {
    auto* values = reinterpret_cast<Channel*>(storage_.data());
    // Channels and alpha share scale and rounding, so no channel exceeds alpha: 1 at alpha 0.5 in
    // eight bits gives 128 for both.
    for (size_t i = 0; i < count; ++i)
      values[i] = static_cast<Channel>(ClampUnit(channels[i]) * scale + 0.5);
    values[format.channels] = static_cast<Channel>(scale + 0.5);
  });
}

}  // namespace veltrip
