/*
 * Converts premultiplied pixels between colour models by dividing out alpha, converting the plain
 * colour and multiplying alpha back in. ConvertArea walks two surfaces row by row through
 * ConvertRow, which takes each pixel to ConvertPixel, by way of a memo when many pixels are
 * expected. The route for the colour itself is fixed at construction.
 */
#include "raster/agg/group_colors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "color/device_conversion.h"
#include "stream/progress.h"

namespace veltrip {

namespace {

// Below this many pixels the memo would cost more to set up than it saves.
constexpr int64_t kLeastRemembered = 16384;

}  // namespace

// The model is read from the member space_, since the parameter has been moved from by then;
// space_ must therefore stay declared before by_cube_.
GroupColorConverter::GroupColorConverter(Ref<Clr> space, const PixelFormat& from, RasterColors& to,
                                         int64_t pixels)
    : space_(std::move(space)),
      from_(from),
      to_(to),
      by_cube_(CLR_ModelOfColors(*space_) == ColorModel::kRgb && to.model() == ColorModel::kCmyk &&
               !CLR_UseFastCmyk()) {
  if (pixels >= kLeastRemembered) memo_.emplace(from.PixelBytes(), to.format().PixelBytes());
}

// A host that asks to stop is heard between rows; what has been converted then goes unused.
void GroupColorConverter::ConvertRow(const uint8_t* in, uint8_t* out, int count) {
  FFS_CountWork(static_cast<uint32_t>(count));
  WithChannelType(from_, [&]<typename Channel>(Channel) {
    // The memo's answers hold only as long as a result depends on nothing but the bytes of its
    // pixel.
    if (memo_) {
      return memo_->ConvertRow(in, out, count, [this](const uint8_t* pixel, uint8_t* result) {
        ConvertPixel<Channel>(pixel, result);
      });
    }
    for (int i = 0; i < count; ++i, in += from_.PixelBytes(), out += to_.format().PixelBytes())
      ConvertPixel<Channel>(in, out);
  });
}

void GroupColorConverter::ConvertArea(Surface& from, Surface& to, const GxIRect& area) {
  if (area.IsEmpty()) return;
  // Both surfaces are touched before any row is addressed, the one that is only read included.
  from.Touch(area);
  to.Touch(area);
  for (int y = area.y0; y < area.y1; ++y)
    ConvertRow(from.pixels().At(area.x0, y), to.pixels().At(area.x0, y), area.Width());
}

// The memo keeps its pixels unaligned.
template <typename Channel>
void GroupColorConverter::ConvertPixel(const uint8_t* in, uint8_t* out) {
  const PixelFormat& into = to_.format();
  std::array<Channel, kMaxPixelValues> pixel{};
  std::memcpy(pixel.data(), in, from_.PixelBytes());
  std::array<Channel, kMaxPixelValues> result{};
  const uint32_t alpha = pixel[from_.channels];
  // With no alpha there is no colour to recover and the division would fail, so the result stays
  // all zero.
  if (alpha != 0) {
    ColorValues values{};
    // A channel may slightly exceed alpha, hence the limit of 1. At alpha 128 a channel of 64
    // becomes 0.5.
    for (int i = 0; i < from_.channels; ++i)
      values[i] = std::min(1.0, static_cast<double>(pixel[i]) / alpha);
    ColorValues channels{};
    if (by_cube_) {
      std::ranges::copy(CLR_RgbToCmykByCube({values[0], values[1], values[2]}), channels.begin());
    } else {
      to_.ConvertColor(*space_, std::span(values).first(from_.channels),
                       std::span(channels).first(into.channels));
    }
    // Clamping before the multiplication keeps each channel at or below alpha: 0.25 at alpha 128
    // gives 32.
    for (int i = 0; i < into.channels; ++i)
      result[i] = static_cast<Channel>(std::lround(ClampUnit(channels[i]) * alpha));
    result[into.channels] = static_cast<Channel>(alpha);
  }
  std::memcpy(out, result.data(), into.PixelBytes());
}

}  // namespace veltrip
