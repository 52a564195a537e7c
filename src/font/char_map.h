// Converters between forms of text: byte codes, CIDs, UTF-8 and 16-bit units, all held in byte
// strings. Units are in "proper" order (big-endian) or "native" order (little-endian).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/object.h"

namespace veltrip {

enum class UnitOrder { kNative, kProper };

inline constexpr size_t kUnitSize = 2;

// The unit at the start of `bytes`, which must hold one.
constexpr char16_t ReadUnit(std::string_view bytes, UnitOrder order) {
  const auto first = static_cast<uint8_t>(bytes[0]);
  const auto second = static_cast<uint8_t>(bytes[1]);
  return order == UnitOrder::kProper ? first << 8 | second : second << 8 | first;
}

inline void AppendUnit(std::string& bytes, char16_t unit, UnitOrder order) {
  const auto high = static_cast<char>(unit >> 8);
  const auto low = static_cast<char>(unit);
  bytes.push_back(order == UnitOrder::kProper ? high : low);
  bytes.push_back(order == UnitOrder::kProper ? low : high);
}

// Without an odd last byte, which the functions below drop too.
constexpr std::string_view WholeUnits(std::string_view bytes) {
  return bytes.substr(0, bytes.size() / kUnitSize * kUnitSize);
}

std::u16string BytesToUnits(std::string_view bytes, UnitOrder order);
std::string UnitsToBytes(std::u16string_view units, UnitOrder order);
std::string Encoding_SwapBytes16(std::string_view bytes);

class CharMap : public Generic {
  GCO_CLASS(CharMap, Generic);

 public:
  virtual std::string_view GetName() const { return {}; }
  // The bytes taken by the first code of `input`, which must not be empty. At least 1, and more
  // than the input holds when the code is cut off.
  virtual size_t CodeLength(std::string_view input) const = 0;
  // Appends the converted input to `output`. A code that is cut off is dropped.
  virtual void Convert(std::string_view input, std::string& output) const = 0;

  std::string ConvertToBytes(std::string_view input) const;
  // For a map that writes units in the given order.
  std::u16string ConvertToUnits(std::string_view input, UnitOrder order) const;
  // The first of those units, or 0. Allocates nothing for a single code.
  virtual char16_t ConvertToUnit(std::string_view code, UnitOrder order) const;
};

// A map whose input codes all have the same length.
template <size_t kLength>
class FixedLengthMap : public CharMap {
 public:
  size_t CodeLength(std::string_view /*input*/) const final { return kLength; }
};

}  // namespace veltrip
