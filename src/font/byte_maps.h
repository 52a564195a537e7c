// The character maps that read or write single-byte codes: between two encodings, and between an
// encoding and 16-bit units.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "font/char_enc.h"
#include "font/char_map.h"
#include "font/wide_cmap.h"

namespace veltrip {

// Codes of one encoding to the codes of the same glyphs in another. A ligature that the target
// lacks is spelled out; any other missing glyph becomes a space.
class CharEncMap final : public FixedLengthMap<1> {
  GCO_CLASS(CharEncMap, CharMap);

 public:
  // Null when no code maps.
  static Ref<CharEncMap> New(const CharEnc& source, const CharEnc& target);
  static Ref<CharEncMap> NewFromNames(const GlyphNames& source, const CharEnc& target);

  CharEncMap(const GlyphNames& source, const CharEnc& target);

  void Convert(std::string_view input, std::string& output) const override;
  int GetMappedCount() const { return mapped_count_; }
  // For each target code the lowest source code that maps to it, or 0.
  std::array<uint8_t, kEncodingSize> ReverseTable() const;

 private:
  std::array<uint8_t, kEncodingSize> codes_{};
  GlyphNames expansions_{};
  int mapped_count_ = 0;
};

// Bytes to the native Unicode values of an encoding.
class UniMap final : public FixedLengthMap<1> {
  GCO_CLASS(UniMap, CharMap);

 public:
  static Ref<UniMap> New(Ref<CharEnc> encoding) { return Make<UniMap>(std::move(encoding)); }
  explicit UniMap(Ref<CharEnc> encoding) : encoding_(std::move(encoding)) {}
  void Convert(std::string_view input, std::string& output) const override;

 private:
  Ref<CharEnc> encoding_;
};

// Unicode values to the lowest code that an encoding has for them, or to a space.
class FromUniMap final : public FixedLengthMap<kUnitSize> {
  GCO_CLASS(FromUniMap, CharMap);

 public:
  static Ref<FromUniMap> New(const CharEnc& encoding, UnitOrder input_order);
  FromUniMap(const CodeTable& unicode, UnitOrder input_order);
  void Convert(std::string_view input, std::string& output) const override;

 private:
  CodeTable unicode_{};
  UnitOrder input_order_ = UnitOrder::kNative;
};

// Native Unicode values to the highest code that has them in a table, or to 0.
class ToNarrow final : public FixedLengthMap<kUnitSize> {
  GCO_CLASS(ToNarrow, CharMap);

 public:
  static Ref<ToNarrow> New(const CodeTable& unicode) { return Make<ToNarrow>(unicode); }
  explicit ToNarrow(const CodeTable& unicode) : unicode_(unicode) {}
  void Convert(std::string_view input, std::string& output) const override;

 private:
  CodeTable unicode_{};
};

// Bytes to native units through a table; a byte may also stand for several units.
class ToWide final : public FixedLengthMap<1> {
  GCO_CLASS(ToWide, CharMap);

 public:
  static constexpr uint16_t kUnset = 0xFFFF;

  // Without a table every entry is kUnset; with one, those that MergeTable skips are 0.
  static Ref<ToWide> New(const CodeTable* table) { return Make<ToWide>(table); }
  explicit ToWide(const CodeTable* table);

  void Convert(std::string_view input, std::string& output) const override;
  const CodeTable& GetTable() const { return table_; }
  // Takes the entries other than 0 and kUnset.
  void MergeTable(const CodeTable& table);
  // A guess from the characters in the table.
  int GetCharset() const;
  // Codes that have a multi-unit entry in that map convert to all its units.
  void SetMultiUnitMap(Ref<WideCMap> map) { multi_unit_map_ = std::move(map); }
  // Enters the first unit of each of that map's multi-unit entries into the table.
  void ApplyMultiUnitEntries(const WideCMap& map);

 private:
  CodeTable table_{};
  Ref<WideCMap> multi_unit_map_;
};

// Bytes to native units of the same value.
class WidenMap final : public FixedLengthMap<1> {
  GCO_CLASS(WidenMap, CharMap);

 public:
  static Ref<WidenMap> New() { return Make<WidenMap>(); }
  void Convert(std::string_view input, std::string& output) const override;
};

// Bytes to proper units of the same value.
class WidenProper final : public FixedLengthMap<1> {
  GCO_CLASS(WidenProper, CharMap);

 public:
  static Ref<WidenProper> New() { return Make<WidenProper>(); }
  void Convert(std::string_view input, std::string& output) const override;
};

// The low bytes of proper units, through another map.
class UnwidenProperAndMap final : public FixedLengthMap<kUnitSize> {
  GCO_CLASS(UnwidenProperAndMap, CharMap);

 public:
  static Ref<UnwidenProperAndMap> New(Ref<CharMap> map);
  explicit UnwidenProperAndMap(Ref<CharMap> map) : map_(std::move(map)) {}
  void Convert(std::string_view input, std::string& output) const override;

 private:
  Ref<CharMap> map_;
};

// Bytes to the indexes of the glyphs that they name, in a font whose glyph names are known.
class CharGlyphMap final : public Generic {
  GCO_CLASS(CharGlyphMap, Generic);

 public:
  static Ref<CharGlyphMap> New(std::vector<std::string> glyph_names);
  explicit CharGlyphMap(std::vector<std::string> glyph_names);

  void SetGlyphName(size_t index, std::string_view name);
  void SetEncoding(const CharEnc& encoding) { SetCodeNames(encoding.GetGlyphNames()); }
  void SetCodeNames(const GlyphNames& names);
  // A ligature that the font lacks gives the glyphs of its letters.
  std::vector<uint16_t> Convert(std::string_view codes) const;

 private:
  std::vector<std::string> glyph_names_;
  CodeTable glyphs_{};
  GlyphNames expansions_{};
};

}  // namespace veltrip
