/*
 * Measures a painted surface into one mask value per pixel, and later multiplies that mask into
 * covers or source pixels. The constructor converts the touched box row by row with SoftMaskRow,
 * then sends the values through a SoftMaskMap that was built beforehand. The backdrop takes the
 * same two steps and becomes the single value for everything outside the box. Eight-bit masks go
 * into covers and sixteen-bit masks into pixels, so IsDeep decides which Apply fits.
 */
#include "raster/agg/soft_mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "function/function.h"
#include "raster/agg/rgba_kernels.h"

namespace veltrip {
namespace {

constexpr uint32_t kFull16 = UINT16_MAX;
constexpr int kLastStep = 255;

double EncodeSrgb(double linear) {
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

double ApplyGamma(double value, double gamma) {
  if (gamma < 0) return EncodeSrgb(value);
  return gamma > 0 ? std::pow(value, 1 / gamma) : value;
}

// The slack matters only where the power comes out a hair under a whole number. At value 1 it
// pushes the product just past 255, so this path needs the saturating cast.
uint8_t GammaByte(double value, double gamma) {
  constexpr double kRoundingSlack = 1e-9;
  if (gamma < 0) return RoundCast<uint8_t>(EncodeSrgb(value) * UINT8_MAX);
  if (gamma > 0)
    return SaturateCast<uint8_t>(std::pow(value, 1 / gamma) * UINT8_MAX + kRoundingSlack);
  return RoundCast<uint8_t>(value * UINT8_MAX);
}

constexpr uint32_t Luminosity(uint32_t red, uint32_t green, uint32_t blue) {
  return (kRedWeight * red + kGreenWeight * green + kBlueWeight * blue) >> kLuminosityShift;
}

// Colours are premultiplied, so alpha less black is the most light any channel can have. With
// alpha 255, black 55 and inks 100, 0 and 220, light is 200 and the channels are 100, 200 and 0.
// The subtraction is signed, so that ink beyond the light can be clamped to 0.
template <typename Channel>
uint32_t CmykLuminosity(const Channel* pixel) {
  const int light = pixel[4] - pixel[3];
  const auto left_by = [light](int ink) { return static_cast<uint32_t>(std::max(light - ink, 0)); };
  return Luminosity(left_by(pixel[0]), left_by(pixel[1]), left_by(pixel[2]));
}

// Masks are rendered in RGB or CMYK, and keep the depth of their channels.
void SoftMaskRow(const PixelFormat& format, const uint8_t* row, int count, bool luminosity,
                 uint8_t* out) {
  // The kernel answers how many pixels it has converted, and the loops below go on from there.
  // Alpha masks take the plain loop from the first pixel.
  const int done = luminosity && UsesRgbaKernels(format) ? RgbaLuminosities(row, count, out) : 0;
  WithChannelType(format, [&]<typename Channel>(Channel) {
    auto* const values_out = reinterpret_cast<Channel*>(out);
    const auto convert = [=, values = format.Values()](auto measure) {
      const auto* pixel = reinterpret_cast<const Channel*>(row) + done * values;
      for (int i = done; i < count; ++i, pixel += values)
        values_out[i] = static_cast<Channel>(measure(pixel));
    };
    if (!luminosity)
      convert([alpha = format.channels](const Channel* pixel) { return pixel[alpha]; });
    else if (format.subtractive)
      convert([](const Channel* pixel) { return CmykLuminosity(pixel); });
    else
      convert([](const Channel* pixel) { return Luminosity(pixel[0], pixel[1], pixel[2]); });
  });
}

uint16_t MapWord(const SoftMaskMap& map, uint32_t value) {
  if (map.identity) return static_cast<uint16_t>(value);
  // Scales the value so that the quotient is the table step and the remainder the way to the next.
  // 32768 gives step 127 and rest 32895, so words 32639 and 32896 yield 32639 + 129 = 32768.
  const uint32_t position = value * kLastStep;
  const uint32_t step = position / kFull16, rest = position % kFull16;
  // Only 65535 gets here; without this, step + 1 would read past the table.
  if (step >= kLastStep) return map.words[kLastStep];
  // Signed, because a transfer function may make the table fall.
  const int64_t low = map.words[step], high = map.words[step + 1];
  return static_cast<uint16_t>(low + ((high - low) * rest + kFull16 / 2) / int64_t{kFull16});
}

template <typename Channel>
void MapValues(const SoftMaskMap& map, std::span<uint8_t> storage) {
  auto* const values = reinterpret_cast<Channel*>(storage.data());
  for (size_t i = 0; i < storage.size() / sizeof(Channel); ++i) {
    if constexpr (sizeof(Channel) == 1) {
      values[i] = map.bytes[values[i]];
    } else {
      values[i] = MapWord(map, values[i]);
    }
  }
}

}  // namespace

SoftMaskMap SoftMaskMapForGamma(double gamma, Function* transfer) {
  SoftMaskMap map{};
  // The tables are filled even for the identity, since the constructor looks up the outside byte
  // without asking.
  map.identity = gamma == 0 && !transfer;
  for (size_t i = 0; i < map.bytes.size(); ++i) {
    const double value = i / double{UINT8_MAX};
    if (!transfer) {
      map.bytes[i] = GammaByte(value, gamma);
      map.words[i] = RoundCast<uint16_t>(ApplyGamma(value, gamma) * kFull16);
      continue;
    }
    const double transferred = std::clamp(transfer->Evaluate(value), 0.0, 1.0);
    // The byte is rounded to eight bits before gamma, but the word is not: a transferred 0.25
    // enters gamma as 64/255 here and as 0.25 below.
    map.bytes[i] =
        GammaByte(RoundCast<uint8_t>(transferred * UINT8_MAX) / double{UINT8_MAX}, gamma);
    map.words[i] = RoundCast<uint16_t>(ApplyGamma(transferred, gamma) * kFull16);
  }
  return map;
}

tk_AggSoftMask::tk_AggSoftMask(const Surface& surface, const PackedColor& backdrop, bool luminosity,
                               const SoftMaskMap& map) {
  const GxIRect& box = surface.touched();
  const size_t value_bytes = surface.format().bits / 8;
  // May start uninitialised, as the loop over the rows writes every value. Rows have no padding,
  // which lets MapValues run over the storage in one pass.
  storage_ = Buffer<uint8_t>::Uninitialized(
      CheckedMul(CheckedMul(box.Width(), box.Height()), value_bytes));
  values_ = {storage_.data(), box.Width() * value_bytes, value_bytes, box};
  std::array<uint8_t, sizeof(uint16_t)> outside{};
  // The backdrop is measured as a row of one pixel, so untouched pixels get the value they would
  // have had inside the box.
  SoftMaskRow(surface.format(), backdrop.bytes(), 1, luminosity, outside.data());
  for (int y = box.y0; y < box.y1; ++y) {
    SoftMaskRow(surface.format(), surface.pixels().At(box.x0, y), box.Width(), luminosity,
                values_.At(box.x0, y));
  }
  if (IsDeep()) {
    uint16_t value = 0;
    std::memcpy(&value, outside.data(), sizeof value);
    outside_ = MapWord(map, value);
    if (!map.identity) MapValues<uint16_t>(map, storage_);
  } else {
    outside_ = map.bytes[outside[0]];
    if (!map.identity) MapValues<uint8_t>(map, storage_);
  }
}

// Splits the span into outside, inside and outside again. For a box from 10 to 20, x = 5 and count
// = 20, first is 5 and end is 15. Without overlap both equal count, and the first loop does all
// the work.
void tk_AggSoftMask::Apply(int x, int y, int count, uint8_t* covers) const {
  const GxIRect inside = values_.box.Intersect({x, y, x + count, y + 1});
  const int first = inside.IsEmpty() ? count : inside.x0 - x;
  const int end = inside.IsEmpty() ? count : inside.x1 - x;
  const uint8_t outside = static_cast<uint8_t>(outside_);
  for (int i = 0; i < first; ++i) covers[i] = CombineCovers(covers[i], outside);
  if (first < end) MaskCovers(covers + first, values_.At(inside.x0, y), end - first);
  for (int i = end; i < count; ++i) covers[i] = CombineCovers(covers[i], outside);
}

uint32_t tk_AggSoftMask::ValueAt(int x, int y) const {
  const GxIRect& box = values_.box;
  if (x < box.x0 || x >= box.x1 || y < box.y0 || y >= box.y1) return outside_;
  uint16_t value = 0;
  // Reads two bytes, so this holds for deep masks only.
  std::memcpy(&value, values_.At(x, y), sizeof value);
  return value;
}

SourceSpan tk_AggSoftMask::Apply(const PixelFormat& format, int x, int y, int count,
                                 const SourceSpan& source, std::vector<uint8_t>& scratch) const {
  const int values = format.Values();
  scratch.resize(static_cast<size_t>(count) * format.PixelBytes());
  const auto* in = reinterpret_cast<const uint16_t*>(source.pixels);
  auto* out = reinterpret_cast<uint16_t*>(scratch.data());
  // A step of 0 reads the same solid colour for each pixel. The result differs from pixel to
  // pixel, so it is written out in full.
  const int step = source.solid ? 0 : values;
  for (int i = 0; i < count; ++i, in += step, out += values) {
    const uint64_t mask = ValueAt(x + i, y);
    // Alpha is scaled along with the colours, which keeps the pixel premultiplied. A value of
    // 40000 under a mask of 32768 becomes 20000.
    for (int k = 0; k < values; ++k)
      out[k] = static_cast<uint16_t>((in[k] * mask + kFull16 / 2) / kFull16);
  }
  // The span points into `scratch`, so it lasts only until that is resized or freed. Covers and
  // shape pass through unchanged.
  return {scratch.data(), false,        source.covers,
          false,          source.shape, source.solid || source.masked_solid};
}

}  // namespace veltrip
