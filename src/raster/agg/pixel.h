// The pixels of a render target: colour channels premultiplied by alpha, then alpha, at 8 or 16
// bits in the machine's byte order; and the rounded arithmetic on their values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "geometry/rect.h"
#include "runtime/numeric.h"

namespace veltrip {

// Colour channels and alpha together.
inline constexpr int kMaxPixelValues = 32;

// Coverage has eight bits at both depths.
inline constexpr uint8_t kFullCover = 255;

struct PixelFormat {
  static constexpr int kNoBlack = -1;

  int channels = 3;  // without alpha
  int bits = 8;
  bool subtractive = false;  // values are amounts of colorant, so white is all zeros
  int black_channel = kNoBlack;

  constexpr int Values() const { return channels + 1; }
  constexpr bool IsWide() const { return bits > 8; }
  constexpr size_t ValueBytes() const { return IsWide() ? 2 : 1; }
  constexpr size_t PixelBytes() const { return Values() * ValueBytes(); }
  constexpr int Maximum() const { return IsWide() ? UINT16_MAX : UINT8_MAX; }

  friend constexpr bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

// Calls `body` with a value of the format's channel type.
template <typename Body>
decltype(auto) WithChannelType(const PixelFormat& format, Body&& body) {
  if (format.IsWide()) return body(uint16_t{});
  return body(uint8_t{});
}

// One pixel of any format.
class PackedColor {
 public:
  PackedColor() = default;  // transparent
  // Premultiplies and rounds values of 0..1. Channels that are not given are 0.
  PackedColor(const PixelFormat& format, std::span<const double> channels, double alpha);

  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(storage_.data()); }

 private:
  std::array<uint16_t, kMaxPixelValues> storage_{};
};

// Borrowed rows of pixels, addressed by their place on the page.
struct RasterView {
  uint8_t* data = nullptr;
  size_t stride = 0;
  size_t pixel_bytes = 0;
  GxIRect box;

  explicit operator bool() const { return data != nullptr; }
  uint8_t* At(int x, int y) const {
    return data + static_cast<size_t>(y - box.y0) * stride +
           static_cast<size_t>(x - box.x0) * pixel_bytes;
  }
};

// The pixels x0 <= x < x1 of one row, all with the same coverage.
struct CoverRun {
  int32_t x0 = 0;
  int32_t x1 = 0;
  uint8_t cover = 0;

  friend constexpr bool operator==(const CoverRun&, const CoverRun&) = default;
};

template <typename Channel>
inline constexpr uint32_t kChannelMax = std::numeric_limits<Channel>::max();

template <typename Channel>
inline constexpr int kChannelBits = std::numeric_limits<Channel>::digits;

// The product divided by the channel's maximum, rounded to nearest.
template <typename Channel>
constexpr uint32_t MulChannels(uint32_t a, uint32_t b) {
  constexpr int kBits = kChannelBits<Channel>;
  const uint32_t product = a * b + (1u << (kBits - 1));
  return (product + (product >> kBits)) >> kBits;
}

// A value of either depth under a coverage.
constexpr uint32_t ApplyCover(uint32_t value, uint32_t cover) {
  return cover == kFullCover ? value : MulChannels<uint8_t>(value, cover);
}

// The shares of red, green and blue in luminosity: 0.3, 0.59 and 0.11, adding up to exactly one.
inline constexpr int kLuminosityShift = 15;
inline constexpr int kRedWeight = 9830;
inline constexpr int kGreenWeight = 19333;
inline constexpr int kBlueWeight = 3605;

// A coverage seen through a mask.
constexpr uint8_t CombineCovers(uint32_t cover, uint32_t mask) {
  return static_cast<uint8_t>(static_cast<uint16_t>(cover * mask + kFullCover) >> 8);
}

inline void MaskCovers(uint8_t* __restrict covers, const uint8_t* __restrict mask, int count) {
  for (int i = 0; i < count; ++i) covers[i] = CombineCovers(covers[i], mask[i]);
}

}  // namespace veltrip
