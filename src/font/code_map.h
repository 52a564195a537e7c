// The table behind every multi-byte conversion: which byte sequences are codes, and the value of
// each. Encoding files and CMaps are both read into one; once sealed it never changes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font/builtin_encodings.h"
#include "font/char_map.h"

namespace veltrip {

inline constexpr size_t kMaxCodeLength = 4;

// The bytes of a code as one number, the first being the highest.
uint32_t CodeValue(std::string_view code);

// The codes of one length each of whose bytes lies between those of `low` and `high`.
struct CodespaceRange {
  uint32_t low = 0;
  uint32_t high = 0;
  size_t length = 0;

  // How many leading bytes of the input fit.
  size_t MatchingBytes(std::string_view input) const;
};

// Maps `low` to `value`, and each further code to one more.
struct ValueRange {
  uint32_t low = 0;
  uint32_t high = 0;
  uint16_t value = 0;
  // The units that come before the value when a code stands for several: a part of `unit_pool`.
  uint16_t prefix_length = 0;
  uint32_t prefix_offset = 0;

  uint16_t ValueOf(uint32_t code) const { return static_cast<uint16_t>(value + (code - low)); }
};

struct CodeMapBlock {
  static constexpr uint16_t kUnmapped = 0xFFFF;

  std::string name;
  std::string parent_name;
  std::string to_unicode_name;    // the map from this one's values to Unicode
  std::string from_unicode_name;  // the map from Unicode to this one's values
  bool unicode_codes = false;     // the codes are themselves Unicode, in some form
  bool vertical = false;
  int charset = 0;
  std::shared_ptr<const CodeMapBlock> parent;  // answers for the codes that this one lacks

  std::vector<CodespaceRange> codespace;
  std::vector<ValueRange> notdef_ranges;
  std::array<std::vector<ValueRange>, kMaxCodeLength> value_ranges;  // by code length, less one
  std::u16string unit_pool;
  std::optional<CodeTable> single_byte_map;  // looked at before the ranges; 0 for no value

  // For building. Both raise LimitCheck when the table grows beyond reason.
  void AddCodespace(const CodespaceRange& range);
  void AddRange(size_t code_length, const ValueRange& range);
  // Takes over the parent's codespace and notdef ranges. Comes before Seal.
  void Inherit(std::shared_ptr<const CodeMapBlock> base);
  // Orders the ranges for searching; where they overlap, the later one wins.
  void Seal();

  size_t CodeLength(std::string_view input) const;
  // Appends the units of each code. `input_order` is that of two-byte codes.
  void Convert(std::string_view input, UnitOrder input_order, UnitOrder output_order,
               std::string& output) const;
  // The units of a code that stands for several; otherwise empty.
  std::u16string FindMultiUnit(uint32_t code) const;
  size_t MappingCount() const;
  size_t MultiUnitCount() const;
  // Whether it is the trivial ToUnicode map that some producers attach to every font.
  bool IsIdentityUCS() const;

  bool HasCodesOfLength(size_t length) const;
  std::u16string_view Prefix(const ValueRange& range) const {
    return std::u16string_view(unit_pool).substr(range.prefix_offset, range.prefix_length);
  }

 private:
  const ValueRange* FindRange(uint32_t code, size_t length) const;
  void AppendValue(uint32_t code, size_t length, UnitOrder order, std::string& output) const;
  bool IsRowByRow(const ValueRange& range) const;
  void SplitIntoRows();
  void FillSingleByteMap();

  size_t uniform_length_ = 0;  // of every code, or 0 when the lengths differ
};

}  // namespace veltrip
