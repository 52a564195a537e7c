// The character maps between 16-bit units and the Unicode encoding forms.
// None of them needs a font or a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "font/char_map.h"

namespace veltrip {

struct DecodedUtf8 {
  std::u16string units;
  bool malformed = false;
};

// What is malformed, a surrogate or beyond U+FFFF becomes '?'.
DecodedUtf8 CharMap_Utf8ToUtf16(std::string_view text);
std::string CharMap_Utf16ToUtf8(std::u16string_view units);

// UTF-8 to native UTF-16.
class Utf8Map final : public CharMap {
  GCO_CLASS(Utf8Map, CharMap);

 public:
  static Ref<Utf8Map> New() { return Make<Utf8Map>(); }
  size_t CodeLength(std::string_view input) const override;
  void Convert(std::string_view input, std::string& output) const override;
};

// Big-endian UCS-4 to native UTF-16. Without surrogates a value beyond U+FFFF becomes a space.
class Utf32Map final : public FixedLengthMap<4> {
  GCO_CLASS(Utf32Map, CharMap);

 public:
  static Ref<Utf32Map> New(bool surrogates) { return Make<Utf32Map>(surrogates); }
  explicit Utf32Map(bool surrogates) : surrogates_(surrogates) {}
  void Convert(std::string_view input, std::string& output) const override;

 private:
  bool surrogates_ = false;
};

// Units to units through a table; those beyond its end become 0.
class WideToWide final : public FixedLengthMap<kUnitSize> {
  GCO_CLASS(WideToWide, CharMap);

 public:
  static Ref<WideToWide> New(std::u16string table, UnitOrder input_order, UnitOrder output_order);
  WideToWide(std::u16string table, UnitOrder input_order, UnitOrder output_order);
  void Convert(std::string_view input, std::string& output) const override;

 private:
  std::u16string table_;
  UnitOrder input_order_ = UnitOrder::kNative;
  UnitOrder output_order_ = UnitOrder::kNative;
};

// Copies units unchanged.
class CleanCidMap final : public FixedLengthMap<kUnitSize> {
  GCO_CLASS(CleanCidMap, CharMap);

 public:
  static Ref<CleanCidMap> New() { return Make<CleanCidMap>(); }
  void Convert(std::string_view input, std::string& output) const override;
  // The code itself, read without a copy: the map serves every glyph of a composite font.
  char16_t ConvertToUnit(std::string_view code, UnitOrder order) const override;
};

// Swaps the two bytes of each unit.
class ProperToNativeMap final : public FixedLengthMap<kUnitSize> {
  GCO_CLASS(ProperToNativeMap, CharMap);

 public:
  static Ref<ProperToNativeMap> New() { return Make<ProperToNativeMap>(); }
  void Convert(std::string_view input, std::string& output) const override;
};

// The swap is its own inverse.
using NativeToProperMap = ProperToNativeMap;

}  // namespace veltrip
