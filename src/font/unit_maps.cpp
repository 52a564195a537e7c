/*
 * Converts text between UTF-8, big-endian UCS-4 and 16-bit units, through free functions and
 * through CharMap classes whose Convert appends to the caller's output. UTF-8 is read one sequence
 * at a time by TakeUnit and written by AppendSequence. Utf8Map and Utf32Map collect native units
 * before writing them out as bytes, while the other maps work on units from the start.
 */
#include "font/unit_maps.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "runtime/bytes.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr char16_t kReplacement = '?';
constexpr char32_t kFirstHighSurrogate = 0xD800;
constexpr char32_t kFirstLowSurrogate = 0xDC00;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kLastCharacter = 0x10FFFF;
constexpr int kContinuationBits = 6;
constexpr uint8_t kContinuationMask = 0x3F;
constexpr uint8_t kContinuationMark = 0x80;
constexpr size_t kMaxUtf8Length = 4;

size_t Utf8Length(uint8_t lead) {
  // ASCII has no leading one bits and a stray continuation byte has one, so both count as 1; 0xE2
  // has three. The upper bound matters for 0xF8 to 0xFF.
  return std::clamp<size_t>(std::countl_one(lead), 1, kMaxUtf8Length);
}

// Removes one sequence, or as much of a malformed one as had to be looked at.
std::optional<char16_t> TakeUnit(std::string_view& text) {
  const auto take = [&] {
    const auto byte = static_cast<uint8_t>(text.front());
    text.remove_prefix(1);
    return byte;
  };
  // Needs at least one byte, for which CharMap_Utf8ToUtf16 tests before each call. Since a byte is
  // removed here in any case, its loop ends.
  const uint8_t lead = take();
  if (lead < kContinuationMark) return lead;
  const size_t length = Utf8Length(lead);
  if (length == 1) return std::nullopt;
  // Clears the length marker: for E2 82 AC the lead leaves 2, and the next bytes make it 0x82 and
  // then 0x20AC.
  char32_t value = lead & (UINT8_MAX >> (length + 1));
  for (size_t i = 1; i < length; ++i) {
    if (text.empty()) return std::nullopt;
    const uint8_t next = take();
    // The byte is already removed, so C3 41 yields one '?' for both.
    if ((next & ~kContinuationMask) != kContinuationMark) return std::nullopt;
    value = value << kContinuationBits | (next & kContinuationMask);
  }
  // Tested after the loop, so that a well-formed four-byte sequence is consumed whole and gives
  // one '?' instead of four.
  if (length == kMaxUtf8Length) return std::nullopt;
  // A surrogate is replaced as well, but as a value, so it does not set the malformed flag.
  return value >= kFirstHighSurrogate && value <= kLastSurrogate ? kReplacement : value;
}

// Unlike AppendUtf8, this also encodes a lone surrogate.
void AppendSequence(std::string& text, char32_t value) {
  if (value > kLastCharacter) value = kReplacement;
  if (AppendUtf8(text, value)) return;
  constexpr uint8_t kThreeByteLead = 0xE0;
  // AppendUtf8 has refused the value, so its three bytes are built here: 0xD800 becomes ED A0 80.
  text.push_back(kThreeByteLead | value >> (2 * kContinuationBits));
  text.push_back(kContinuationMark | (value >> kContinuationBits & kContinuationMask));
  text.push_back(kContinuationMark | (value & kContinuationMask));
}

}  // namespace

DecodedUtf8 CharMap_Utf8ToUtf16(std::string_view text) {
  DecodedUtf8 result;
  while (!text.empty()) {
    const std::optional<char16_t> unit = TakeUnit(text);
    result.units.push_back(unit.value_or(kReplacement));
    result.malformed |= !unit;
  }
  return result;
}

std::string CharMap_Utf16ToUtf8(std::u16string_view units) {
  constexpr int kSurrogateBits = 10;
  std::string text;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t value = units[i];
    if (value >= kFirstHighSurrogate && value < kFirstLowSurrogate) {
      // Takes the unit after a high surrogate as its partner and steps over it: D83D DE00 gives
      // 0x10000 + 0xF400 + 0x200 = 0x1F600.
      const char32_t low = ++i < units.size() ? units[i] : 0;
      value = kFirstSupplementary + ((value - kFirstHighSurrogate) << kSurrogateBits) + low -
              kFirstLowSurrogate;
    }
    AppendSequence(text, value);
  }
  return text;
}

// Judged by the first byte alone, so the input must not be empty, and the length may exceed what
// is left of it.
size_t Utf8Map::CodeLength(std::string_view input) const { return Utf8Length(input.front()); }

void Utf8Map::Convert(std::string_view input, std::string& output) const {
  output += UnitsToBytes(CharMap_Utf8ToUtf16(input).units, UnitOrder::kNative);
}

void Utf32Map::Convert(std::string_view input, std::string& output) const {
  std::u16string units;
  // One to three bytes left over at the end are ignored.
  for (; input.size() >= sizeof(char32_t); input.remove_prefix(sizeof(char32_t))) {
    const auto value = LoadBigEndian<uint32_t>(AsBytes(input).data());
    // This includes the surrogate range, which is copied as it stands.
    if (value < kFirstSupplementary) {
      units.push_back(value);
    } else if (!surrogates_ || !AppendUtf16(units, value)) {
      units.push_back(' ');
    }
  }
  output += UnitsToBytes(units, UnitOrder::kNative);
}

WideToWide::WideToWide(std::u16string table, UnitOrder input_order, UnitOrder output_order)
    : table_(std::move(table)), input_order_(input_order), output_order_(output_order) {}

Ref<WideToWide> WideToWide::New(std::u16string table, UnitOrder input_order,
                                UnitOrder output_order) {
  return Make<WideToWide>(std::move(table), input_order, output_order);
}

void WideToWide::Convert(std::string_view input, std::string& output) const {
  // Each unit is brought from the input order to its native value before it indexes the table.
  for (const char16_t unit : BytesToUnits(input, input_order_))
    AppendUnit(output, unit < table_.size() ? table_[unit] : 0, output_order_);
}

void CleanCidMap::Convert(std::string_view input, std::string& output) const {
  output += WholeUnits(input);
}

char16_t CleanCidMap::ConvertToUnit(std::string_view code, UnitOrder order) const {
  // A code shorter than one unit gives 0 instead of a read past its end.
  return code.size() >= kUnitSize ? ReadUnit(code, order) : 0;
}

void ProperToNativeMap::Convert(std::string_view input, std::string& output) const {
  output += Encoding_SwapBytes16(input);
}

}  // namespace veltrip
