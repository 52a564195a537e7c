// Remembers the conversion of recent pixels, in front of a conversion that is costly for each.
// Every pixel hashes to one slot, which holds the last one that came there.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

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
    const auto sizes = std::pair(in_size_, out_size_);
    if (sizes == std::pair<size_t, size_t>(3, 3)) return InBatches<3, 3>(in, out, count, convert);
    if (sizes == std::pair<size_t, size_t>(4, 3)) return InBatches<4, 3>(in, out, count, convert);
    if (sizes == std::pair<size_t, size_t>(3, 4)) return InBatches<3, 4>(in, out, count, convert);
    if (sizes == std::pair<size_t, size_t>(4, 4)) return InBatches<4, 4>(in, out, count, convert);
    InBatches<0, 0>(in, out, count, convert);
  }

 private:
  static constexpr int kBatch = 256;

  // With sizes known beforehand, or else 0, the compiler makes short work of each pixel.
  template <size_t kIn, size_t kOut, typename ConvertMany>
  void InBatches(const uint8_t* in, uint8_t* out, int count, ConvertMany& convert) {
    const size_t in_size = kIn ? kIn : in_size_;
    const size_t out_size = kOut ? kOut : out_size_;
    const size_t slot_size = 1 + in_size + out_size;
    if (slots_.empty()) slots_ = Buffer<uint8_t>(slot_size << slot_bits_);
    if (missed_.empty()) missed_ = Buffer<uint8_t>(kBatch * (in_size + out_size));
    uint8_t* const missed_out = missed_.data() + kBatch * in_size;
    std::array<uint8_t*, kBatch> missed_at;
    int missed = 0;
    const auto convert_missed = [&] {
      convert(missed_.data(), missed_out, missed);
      for (int i = 0; i < missed; ++i) {
        const uint8_t* const pixel = &missed_[i * in_size];
        const uint8_t* const result = missed_out + i * out_size;
        uint8_t* const used = &slots_[SlotOf<kIn>(pixel) * slot_size];
        std::memcpy(used + 1, pixel, in_size);
        std::memcpy(used + 1 + in_size, result, out_size);
        *used = true;
        std::memcpy(missed_at[i], result, out_size);
      }
      missed = 0;
    };
    // The previous pixel, while its result is already in place: pictures come in runs of one
    // colour, and a run costs less to see than a slot to look up.
    const uint8_t* previous = nullptr;
    for (int i = 0; i < count; ++i, in += in_size, out += out_size) {
      if (previous && std::memcmp(in, previous, in_size) == 0) {
        std::memcpy(out, out - out_size, out_size);
        previous = in;
        continue;
      }
      const uint8_t* const used = &slots_[SlotOf<kIn>(in) * slot_size];
      if (*used && std::memcmp(in, used + 1, in_size) == 0) {
        std::memcpy(out, used + 1 + in_size, out_size);
        previous = in;
        continue;
      }
      previous = nullptr;
      std::memcpy(&missed_[missed * in_size], in, in_size);
      missed_at[missed] = out;
      if (++missed == kBatch) convert_missed();
    }
    if (missed > 0) convert_missed();
  }
  static constexpr uint32_t kGoldenRatio = 0x9E3779B1;

  template <size_t kIn = 0>
  size_t SlotOf(const uint8_t* pixel) const {
    uint32_t hash = 0;
    for (size_t i = 0; i < (kIn ? kIn : in_size_); ++i) hash = (hash + pixel[i]) * kGoldenRatio;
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
