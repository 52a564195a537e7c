// Samples of 8 or 16 bits in a row of bytes, high byte first,
// and their conversion to and from fractions of 0..1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "runtime/bytes.h"
#include "runtime/numeric.h"

namespace veltrip {

template <typename Sample>
inline constexpr int kMaxSample = std::numeric_limits<Sample>::max();

// Widens an 8-bit sample to 16 bits.
inline constexpr int kSample8To16 = kMaxSample<uint16_t> / kMaxSample<uint8_t>;

// Added before truncating, so that a level which arithmetic has left a hair short is not lost.
inline constexpr double kSampleSlack = 1e-3;

template <typename Sample>
constexpr int LoadSample(const uint8_t* row, size_t index) {
  return LoadBigEndian<Sample>(row + index * sizeof(Sample));
}

template <typename Sample>
constexpr void StoreSample(uint8_t* row, size_t index, int value) {
  StoreBigEndian<Sample>(row + index * sizeof(Sample), static_cast<Sample>(value));
}

template <typename Sample>
constexpr double SampleToUnit(int value) {
  return static_cast<double>(value) / kMaxSample<Sample>;
}

// Both clamp to 0..1 first.
template <typename Sample>
constexpr Sample TruncateToSample(double unit) {
  return static_cast<Sample>(ClampUnit(unit) * kMaxSample<Sample> + kSampleSlack);
}

template <typename Sample>
constexpr Sample RoundToSample(double unit) {
  return static_cast<Sample>(ClampUnit(unit) * kMaxSample<Sample> + 0.5);
}

}  // namespace veltrip
