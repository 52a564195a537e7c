// Remembers the conversion of recent pixels, in front of a conversion that is costly for each.
// Every pixel hashes to one slot, which holds the last one that came there.
#pragma once

#include <algorithm>
#include <cstdint>

#include "runtime/memory.h"

namespace veltrip {

class PixelMemo {
 public:
  // The sizes of a pixel in bytes, before and after.
  PixelMemo(size_t in_size, size_t out_size) : in_size_(in_size), out_size_(out_size) {}

  // `convert(in, out)` handles the pixels that are not remembered.
  template <typename Convert>
  void ConvertRow(const uint8_t* in, uint8_t* out, int count, Convert convert) {
    const size_t slot_size = 1 + in_size_ + out_size_;
    if (slots_.empty()) slots_ = Buffer<uint8_t>(slot_size << kSlotBits);
    for (int i = 0; i < count; ++i, in += in_size_) {
      uint8_t* const used = &slots_[SlotOf(in) * slot_size];
      uint8_t* const key = used + 1;
      uint8_t* const result = key + in_size_;
      if (!*used || !IsSame(in, key)) {
        *used = false;
        convert(in, result);
        std::copy_n(in, in_size_, key);
        *used = true;
      }
      for (size_t byte = 0; byte < out_size_; ++byte) *out++ = result[byte];
    }
  }

 private:
  static constexpr int kSlotBits = 15;
  static constexpr uint32_t kGoldenRatio = 0x9E3779B1;

  size_t SlotOf(const uint8_t* pixel) const {
    uint32_t hash = 0;
    for (size_t i = 0; i < in_size_; ++i) hash = (hash + pixel[i]) * kGoldenRatio;
    return hash >> (32 - kSlotBits);
  }

  // Pixels are too short for a call to pay.
  bool IsSame(const uint8_t* a, const uint8_t* b) const {
    int differing = 0;
    for (size_t i = 0; i < in_size_; ++i) differing |= a[i] ^ b[i];
    return differing == 0;
  }

  size_t in_size_ = 0;
  size_t out_size_ = 0;
  Buffer<uint8_t> slots_;
};

}  // namespace veltrip
