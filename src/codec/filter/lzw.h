// The LZW code-table engines. Neither allocates while it works, and the decoder takes no byte from
// its source beyond the end code.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "stream/ffs.h"

namespace veltrip {

// The defaults are those of PDF and PostScript.
struct LzwCodes {
  static constexpr int kMaxBits = 12;
  static constexpr size_t kMaxTableSize = 1 << kMaxBits;

  int FirstFree() const { return std::max(clear_code, eod_code) + 1; }
  bool IsValid() const;

  int min_bits = 9;
  int max_bits = kMaxBits;
  int clear_code = 256;  // the codes below it stand for single bytes
  int eod_code = 257;
  bool lsb_first = false;
  bool early_change = true;  // codes widen one entry before they must
};

class LzwDecoder {
 public:
  explicit LzwDecoder(const LzwCodes& codes);

  // Appends whole strings at out[count], which must have room for the longest, until the next does
  // not fit. False at the end code or the end of the source.
  bool Decode(FFs& source, ByteSpan out, size_t& count);

 private:
  static constexpr int kNoCode = -1;

  struct Entry {
    uint16_t prefix = 0;
    uint16_t length = 0;
    uint8_t first = 0;
    uint8_t last = 0;
  };

  int ReadCode(FFs& source);
  int NextString(FFs& source);
  void Learn(int code);

  LzwCodes codes_;
  std::array<Entry, LzwCodes::kMaxTableSize> table_;
  int next_ = 0;  // 0 until the first clear code
  int width_ = 0;
  int previous_ = kNoCode;
  int pending_ = kNoCode;  // read, but its string did not fit
  uint32_t bits_ = 0;
  int bit_count_ = 0;
};

class LzwEncoder {
 public:
  explicit LzwEncoder(const LzwCodes& codes);

  void Encode(ByteView bytes, FFs& out);
  void Finish(FFs& out);

 private:
  static constexpr int kNoCode = -1;
  static constexpr int kHashBits = LzwCodes::kMaxBits + 1;

  struct Slot {
    int32_t key = 0;    // a code, and the byte that extends it
    uint16_t code = 0;  // 0 in a free slot
  };

  void Restart(FFs& out);
  void PutCode(int code, FFs& out);
  void PutCurrent(FFs& out);
  Slot& FindSlot(int32_t key);

  LzwCodes codes_;
  std::array<Slot, 1 << kHashBits> slots_;
  int next_ = 0;  // 0 until the first clear code
  int width_ = 0;
  int current_ = kNoCode;
  uint32_t bits_ = 0;
  int bit_count_ = 0;
};

}  // namespace veltrip
