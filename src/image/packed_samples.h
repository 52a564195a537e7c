// Access to single samples and pixels in packed rows, whose most significant bits come first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace veltrip {

// Each byte's eight bits, most significant first, as bytes of 0 or 255.
using ExpandedByte = std::array<uint8_t, 8>;
inline constexpr std::array<ExpandedByte, 256> kExpandedBytes = [] {
  std::array<ExpandedByte, 256> table{};
  for (size_t byte = 0; byte < table.size(); ++byte)
    for (size_t bit = 0; bit < 8; ++bit) table[byte][bit] = (byte << bit) & 0x80 ? UINT8_MAX : 0;
  return table;
}();

constexpr uint32_t MaxSample(int bits) { return (uint32_t{1} << bits) - 1; }

// `bits` is 1, 2, 4, 8, 12 or 16.
inline uint32_t GetSample(const uint8_t* row, size_t index, int bits) {
  const size_t position = index * bits;
  const uint8_t* at = row + position / 8;
  if (bits <= 8) return at[0] >> (8 - bits - position % 8) & MaxSample(bits);
  return (at[0] << 8 | at[1]) >> (16 - bits - position % 8) & MaxSample(bits);
}

inline void PutSample(uint8_t* row, size_t index, int bits, uint32_t value) {
  const size_t position = index * bits;
  uint8_t* at = row + position / 8;
  const size_t shift = 16 - bits - position % 8;
  const uint32_t keep = ~(MaxSample(bits) << shift);
  at[0] = static_cast<uint8_t>((at[0] & keep >> 8) | value << shift >> 8);
  if (bits > 8) at[1] = static_cast<uint8_t>((at[1] & keep) | value << shift);
}

// Copies a pixel of `components` samples, each `bits` deep, from one place in a row to another.
inline void CopyPixel(const uint8_t* from_row, size_t from, uint8_t* to_row, size_t to,
                      int components, int bits) {
  if (bits % 8 == 0) {
    const size_t size = static_cast<size_t>(components) * bits / 8;
    std::memcpy(to_row + to * size, from_row + from * size, size);
    return;
  }
  for (int k = 0; k < components; ++k) {
    PutSample(to_row, to * components + k, bits, GetSample(from_row, from * components + k, bits));
  }
}

// Writes the pixels of a row in reverse order. The rows must not overlap.
inline void MirrorRow(const uint8_t* in, uint8_t* out, size_t width, int components, int bits) {
  for (size_t x = 0; x < width; ++x) CopyPixel(in, x, out, width - 1 - x, components, bits);
}

// A sample of one or two whole bytes, the high one first.
template <int kBytes>
uint32_t LoadSample(const uint8_t* at) {
  return kBytes == 1 ? at[0] : at[0] << 8 | at[1];
}

template <int kBytes>
void StoreSample(uint8_t* at, uint32_t value) {
  if constexpr (kBytes == 2) *at++ = static_cast<uint8_t>(value >> 8);
  *at = static_cast<uint8_t>(value);
}

}  // namespace veltrip
