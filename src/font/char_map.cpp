#include "font/char_map.h"

#include "runtime/bytes.h"

namespace veltrip {

std::u16string BytesToUnits(std::string_view bytes, UnitOrder order) {
  std::u16string units(bytes.size() / kUnitSize, 0);
  for (size_t i = 0; i < units.size(); ++i) units[i] = ReadUnit(bytes.substr(i * kUnitSize), order);
  return units;
}

std::string UnitsToBytes(std::u16string_view units, UnitOrder order) {
  std::string bytes;
  for (const char16_t unit : units) AppendUnit(bytes, unit, order);
  return bytes;
}

std::string Encoding_SwapBytes16(std::string_view bytes) {
  std::string swapped(WholeUnits(bytes));
  SwapBytePairs(AsWritableBytes(swapped));
  return swapped;
}

std::string CharMap::ConvertToBytes(std::string_view input) const {
  std::string output;
  Convert(input, output);
  return output;
}

std::u16string CharMap::ConvertToUnits(std::string_view input, UnitOrder order) const {
  return BytesToUnits(ConvertToBytes(input), order);
}

char16_t CharMap::ConvertToUnit(std::string_view code, UnitOrder order) const {
  const std::string output = ConvertToBytes(code);
  return output.size() >= kUnitSize ? ReadUnit(output, order) : 0;
}

}  // namespace veltrip
