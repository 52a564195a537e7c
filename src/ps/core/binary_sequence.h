// Binary object sequences: a whole array with its nested objects, in the language's binary form.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ps/core/object.h"

namespace veltrip {

class PsiContext;

// A sequence starts with one of four tokens; the object format is the token's number from 1.
inline constexpr uint8_t kPsFirstSequenceToken = 128;
inline constexpr int kPsMaxObjectFormat = 4;

struct PsSequenceHeader {
  static constexpr size_t kNormalSize = 4;
  static constexpr size_t kExtendedSize = 8;

  // The size of the header that starts with these kNormalSize bytes.
  static size_t SizeOf(std::span<const uint8_t> start);
  // Raises syntaxerror when the total length is less than the header's own.
  static PsSequenceHeader Parse(std::span<const uint8_t> bytes);

  bool low_byte_first = false;
  size_t top_level_count = 0;
  size_t body_size = 0;
};

// The top-level objects of a sequence, as a procedure.
PsObject PSI_DecodeBinObjSeq(PsiContext& ctx, const PsSequenceHeader& header,
                             std::span<const uint8_t> body);

// The whole sequence that `writeobject` writes, in object format 1 to 4.
std::vector<uint8_t> PSI_EncodeBinObjSeq(const PsObject& object, uint8_t tag, int format);

// An entry of the language's system name table; empty where there is none.
std::string_view PSCAN_SystemName(uint32_t index);

}  // namespace veltrip
