// Remembers the conversion of recent pixels, in front of a conversion that is costly for each.
// Every pixel hashes to one slot, which holds the last one that came there.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "runtime/memory.h"

namespace veltrip {

class PixelMemo {
 public:
  static constexpr int kDefaultSlotBits = 15;

  // The sizes of a pixel in bytes, before and after, and of the table in bits of a slot's number.
  PixelMemo(size_t in_size, size_t out_size, int slot_bits = kDefaultSlotBits)
      : in_size_(in_size), out_size_(out_size), slot_bits_(slot_bits) {}

  // `convert(in, out)` handles the pixels that are not remembered.
  template <typename Convert>
  void ConvertRow(const uint8_t* in, uint8_t* out, int count, Convert convert) {
    const size_t slot_size = 1 + in_size_ + out_size_;
    if (slots_.empty()) slots_ = Buffer<uint8_t>(slot_size << slot_bits_);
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

  // The same for a conversion that costs much for each call: `convert(in, out, count)` takes the
  // pixels that are not remembered many at a time.
  template <typename ConvertMany>
  void ConvertRowInBatches(const uint8_t* in, uint8_t* out, int count, ConvertMany convert) {
    const size_t slot_size = 1 + in_size_ + out_size_;
    if (slots_.empty()) slots_ = Buffer<uint8_t>(slot_size << slot_bits_);
    if (missed_.empty()) missed_ = Buffer<uint8_t>(kBatch * (in_size_ + out_size_));
    uint8_t* const missed_out = missed_.data() + kBatch * in_size_;
    std::array<uint8_t*, kBatch> missed_at;
    int missed = 0;
    const auto convert_missed = [&] {
      convert(missed_.data(), missed_out, missed);
      for (int i = 0; i < missed; ++i) {
        const uint8_t* const pixel = &missed_[i * in_size_];
        const uint8_t* const result = missed_out + i * out_size_;
        uint8_t* const used = &slots_[SlotOf(pixel) * slot_size];
        std::copy_n(pixel, in_size_, used + 1);
        std::copy_n(result, out_size_, used + 1 + in_size_);
        *used = true;
        std::copy_n(result, out_size_, missed_at[i]);
      }
      missed = 0;
    };
    for (int i = 0; i < count; ++i, in += in_size_, out += out_size_) {
      const uint8_t* const used = &slots_[SlotOf(in) * slot_size];
      if (*used && IsSame(in, used + 1)) {
        for (size_t byte = 0; byte < out_size_; ++byte) out[byte] = used[1 + in_size_ + byte];
        continue;
      }
      std::copy_n(in, in_size_, &missed_[missed * in_size_]);
      missed_at[missed] = out;
      if (++missed == kBatch) convert_missed();
    }
    if (missed > 0) convert_missed();
  }

 private:
  static constexpr int kBatch = 256;
  static constexpr uint32_t kGoldenRatio = 0x9E3779B1;

  size_t SlotOf(const uint8_t* pixel) const {
    uint32_t hash = 0;
    for (size_t i = 0; i < in_size_; ++i) hash = (hash + pixel[i]) * kGoldenRatio;
    return hash >> (32 - slot_bits_);
  }

  // Pixels are too short for a call to pay.
  bool IsSame(const uint8_t* a, const uint8_t* b) const {
    int differing = 0;
    for (size_t i = 0; i < in_size_; ++i) differing |= a[i] ^ b[i];
    return differing == 0;
  }

  size_t in_size_ = 0;
  size_t out_size_ = 0;
  int slot_bits_ = kDefaultSlotBits;
  Buffer<uint8_t> slots_;
  Buffer<uint8_t> missed_;  // the pixels of a batch, then their results
};

}  // namespace veltrip
