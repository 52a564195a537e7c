// Reads the unsigned fields, packed without padding and high bit first,
// in which sampled functions and mesh shadings store their numbers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veltrip {

inline constexpr int kMaxFieldBits = 32;

constexpr bool IsFieldWidth(int bits) { return bits >= 1 && bits <= kMaxFieldBits; }

constexpr uint64_t LargestField(int bits) { return (uint64_t{1} << bits) - 1; }

// The caller has checked that the field lies within the data.
constexpr uint32_t ReadBitField(const uint8_t* data, size_t first_bit, int bits) {
  const size_t end_bit = first_bit + bits;
  uint64_t window = 0;
  for (size_t byte = first_bit / 8; byte * 8 < end_bit; ++byte) window = window << 8 | data[byte];
  return static_cast<uint32_t>(window >> (-end_bit % 8) & LargestField(bits));
}

}  // namespace veltrip
