// Numbers as PostScript writes them: in text, and in the binary encodings.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ps/core/object.h"

namespace veltrip {

// The integer or real that the whole of `text` spells, or nothing.
// Raises limitcheck for a real that is out of range.
std::optional<PsObject> PSCAN_ParseNumber(std::string_view text);

// How a binary number is laid out: the representation byte of the language's binary encodings.
class PsNumberFormat {
 public:
  static constexpr uint8_t kInteger32 = 0;
  static constexpr uint8_t kInteger16 = 32;
  static constexpr uint8_t kIeeeReal = 48;
  static constexpr uint8_t kNativeReal = 49;
  static constexpr uint8_t kLowByteFirst = 0x80;

  constexpr explicit PsNumberFormat(uint8_t representation)
      : form_(representation & ~kLowByteFirst), low_first_(representation >= kLowByteFirst) {}

  bool IsValid() const { return form_ <= kNativeReal; }
  bool IsFixedPoint() const { return form_ < kIeeeReal; }
  size_t Size() const { return form_ >= kInteger16 && IsFixedPoint() ? 2 : 4; }

  // An unsigned number of up to four bytes, in this format's byte order.
  uint32_t ReadUnsigned(std::span<const uint8_t> bytes) const;
  // The number in the first Size() bytes: an integer when there are no fraction bits.
  // Raises undefinedresult for a real that is not finite.
  PsObject Read(std::span<const uint8_t> bytes) const;
  PsObject FromBits(uint32_t bits) const;

 private:
  uint8_t form_;
  bool low_first_;
};

// The first byte of a homogeneous number array, and the size of its header.
inline constexpr uint8_t kPsNumberArrayToken = 149;
inline constexpr size_t kPsNumberArrayHeaderSize = 4;

// The whole size of the number array that starts with `header`, or nothing when none does.
std::optional<size_t> PSCAN_NumArraySize(std::span<const uint8_t> header);

// The elements of an encoded number string, or nothing when `data` is not exactly one.
std::optional<std::vector<PsObject>> PSCAN_DecodeNumArray(std::span<const uint8_t> data);

// The values of an operand that is an array of numbers or an encoded number string.
// Raises typecheck for anything else.
std::vector<float> PSCAN_NumberList(const PsObject& operand);

}  // namespace veltrip
