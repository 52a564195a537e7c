// Ranges of bytes: seen as text and back, and integers stored in either byte order.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace veltrip {

using ByteView = std::span<const uint8_t>;
using ByteSpan = std::span<uint8_t>;

inline ByteView AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline ByteSpan AsWritableBytes(std::span<char> text) {
  return {reinterpret_cast<uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// These need no alignment. The caller has checked that sizeof(T) bytes are there.
template <std::integral T>
constexpr T LoadBigEndian(const uint8_t* bytes) {
  std::make_unsigned_t<T> value = 0;
#pragma GCC unroll 8
  for (size_t i = 0; i < sizeof(T); ++i) value = value << 8 | bytes[i];
  return static_cast<T>(value);
}

template <std::integral T>
constexpr T LoadLittleEndian(const uint8_t* bytes) {
  std::make_unsigned_t<T> value = 0;
#pragma GCC unroll 8
  for (size_t i = 1; i <= sizeof(T); ++i) value = value << 8 | bytes[sizeof(T) - i];
  return static_cast<T>(value);
}

template <std::integral T>
constexpr void StoreBigEndian(uint8_t* bytes, std::type_identity_t<T> value) {
#pragma GCC unroll 8
  for (size_t i = 0; i < sizeof(T); ++i) bytes[sizeof(T) - 1 - i] = value >> (8 * i);
}

template <std::integral T>
constexpr void StoreLittleEndian(uint8_t* bytes, std::type_identity_t<T> value) {
#pragma GCC unroll 8
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = value >> (8 * i);
}

// Exchanges bytes 0 and 1, 2 and 3, and so on. An odd last byte stays.
constexpr void SwapBytePairs(ByteSpan bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

}  // namespace veltrip
