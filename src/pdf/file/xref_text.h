// How a cross-reference table writes its entries, for those who read it at open and those who read
// its long sections later, when their objects are asked for.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "pdf/file/xref_table.h"
#include "runtime/bytes.h"

namespace veltrip {

inline constexpr int64_t kLastGeneration = 65535;

// Entries that end the list of free objects, or can never be used again, stay unlisted: that is how
// files hide the objects which another section defines.
inline XRefEntry FreeEntry(int64_t next_free, int64_t generation) {
  return XRefEntry(next_free == 0 || generation >= kLastGeneration ? XRefEntry::Kind::kUnlisted
                                                                   : XRefEntry::Kind::kFree);
}

inline XRefEntry UsedEntry(int64_t offset, int64_t adjustment, int64_t generation) {
  if (offset == 0) return {};
  return XRefEntry::InFile(offset + adjustment,
                           static_cast<uint16_t>(std::min(generation, kLastGeneration)));
}

// A table's entry as the format lays it out: ten digits of offset, a space, five of generation, a
// space, "n" or "f" and two bytes of line end; 20 bytes in all.
inline constexpr size_t kOffsetDigits = 10;
inline constexpr size_t kEntryTail = 10;  // what follows the offset

struct TableEntry {
  int64_t offset = 0;
  int64_t generation = 0;
  bool used = false;
};

[[gnu::always_inline]] inline std::optional<int64_t> Digits(ByteView bytes) {
  int64_t value = 0;
  for (const uint8_t byte : bytes) {
    if (byte < '0' || byte > '9') return std::nullopt;
    value = value * 10 + (byte - '0');
  }
  return value;
}

// The value of eight decimal digits read as one word, a pair, then a quad, then all at once;
// nothing when any byte is no digit.
[[gnu::always_inline]] inline std::optional<int64_t> EightDigits(const uint8_t* bytes) {
  constexpr uint64_t kZeros = 0x3030303030303030;
  constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0;
  constexpr uint64_t kSixes = 0x0606060606060606;
  uint64_t word = LoadLittleEndian<uint64_t>(bytes);
  // Each byte lies in '0'..'9' when its high nibble is 3, and stays so with 6 added.
  if ((word & kHighNibbles) != kZeros || ((word + kSixes) & kHighNibbles) != kZeros) {
    return std::nullopt;
  }
  word -= kZeros;
  word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FF;
  word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFF;
  word = (word * 10000 + (word >> 32)) & 0xFFFFFFFF;
  return static_cast<int64_t>(word);
}

// The ten digits of an entry's offset.
[[gnu::always_inline]] inline std::optional<int64_t> OffsetDigits(const uint8_t* bytes) {
  constexpr int64_t kHundred = 100;
  const std::optional<int64_t> high = EightDigits(bytes);
  const std::optional<int64_t> low = Digits(ByteView(bytes + 8, 2));
  return high && low ? std::optional(*high * kHundred + *low) : std::nullopt;
}

// The generation and the kind from the ten bytes that follow the offset; nothing when they are
// laid out otherwise.
[[gnu::always_inline]] inline std::optional<TableEntry> ParseEntryTail(ByteView bytes,
                                                                       int64_t offset) {
  const auto ends_line = [](uint8_t byte) { return byte == ' ' || byte == '\r' || byte == '\n'; };
  if (bytes[0] != ' ' || bytes[6] != ' ' || (bytes[7] != 'n' && bytes[7] != 'f') ||
      !ends_line(bytes[8]) || !ends_line(bytes[9])) {
    return std::nullopt;
  }
  const std::optional<int64_t> generation = Digits(bytes.subspan(1, 5));
  if (!generation) return std::nullopt;
  return TableEntry{offset, *generation, bytes[7] == 'n'};
}

inline constexpr size_t kEntrySize = kOffsetDigits + kEntryTail;

// A whole entry of kEntrySize bytes laid out as the format says.
[[gnu::always_inline]] inline std::optional<TableEntry> ParseEntry(const uint8_t* bytes) {
  const std::optional<int64_t> offset = OffsetDigits(bytes);
  return offset ? ParseEntryTail(ByteView(bytes + kOffsetDigits, kEntryTail), *offset)
                : std::nullopt;
}

// The bytes of a cross-reference stream's record, whose fields have these widths.
inline size_t RecordSize(std::span<const int> widths) {
  size_t size = 0;
  for (const int width : widths) size += static_cast<size_t>(width);
  return size;
}

// The entry of a record of RecordSize bytes. A stream without a field of types lists objects in
// the file.
inline XRefEntry RecordEntry(const uint8_t* record, std::span<const int> widths,
                             int64_t adjustment) {
  enum RecordType { kFree, kInFile, kInObjectStream };
  constexpr uint64_t kBeyondAnyFile = uint64_t{1} << 56;
  std::array<int64_t, 3> fields = {};
  for (size_t i = 0; i < widths.size(); ++i) {
    uint64_t value = 0;
    for (int k = 0; k < widths[i]; ++k) value = value << 8 | *record++;
    if (i < fields.size()) fields[i] = static_cast<int64_t>(std::min(value, kBeyondAnyFile));
  }
  const auto [type, second, third] = fields;
  if (widths[0] == 0 || type == kInFile) return UsedEntry(second, adjustment, third);
  if (type == kFree) return FreeEntry(second, third);
  if (type == kInObjectStream && second <= kPdfMaxObjectNumber) {
    return XRefEntry::InObjectStream(static_cast<uint32_t>(second), third);
  }
  return {};
}

}  // namespace veltrip
