// Reads bits, most significant first, and big-endian numbers from JBIG2 data in memory.
// Reading past the end raises EOFError.
#pragma once

#include <concepts>

#include "runtime/bytes.h"
#include "runtime/error.h"

namespace veltrip {

class Bio {
 public:
  explicit Bio(ByteView data = {}) : data_(data) {}

  uint32_t ReadBit() {
    if (position_ / 8 >= data_.size()) ERR_Raise(Error::EOFError);
    const uint32_t bit = (data_[position_ / 8] >> (7 - position_ % 8)) & 1;
    ++position_;
    return bit;
  }
  // Up to 32.
  uint32_t ReadBits(int count) {
    uint32_t bits = 0;
    for (; count > 0; --count) bits = bits << 1 | ReadBit();
    return bits;
  }

  // Drops the rest of a byte that has been partly read, as all of the following do first.
  void Align() { position_ = (position_ + 7) / 8 * 8; }
  // The unread bytes, which stay unread.
  ByteView Rest() {
    Align();
    return data_.subspan(position_ / 8);
  }
  ByteView ReadBytes(size_t count) {
    const ByteView rest = Rest();
    if (count > rest.size()) ERR_Raise(Error::EOFError);
    position_ += count * 8;
    return rest.first(count);
  }
  template <std::integral T>
  T Read() {
    return LoadBigEndian<T>(ReadBytes(sizeof(T)).data());
  }

 private:
  ByteView data_;
  size_t position_ = 0;  // in bits
};

// Takes the fields of a flags word in turn, from its least significant bit up.
class Jb2Flags {
 public:
  explicit Jb2Flags(uint32_t word) : word_(word) {}

  int Take(int bits) {
    return static_cast<int>(std::exchange(word_, word_ >> bits) & ((1u << bits) - 1));
  }
  bool TakeFlag() { return Take(1) != 0; }

 private:
  uint32_t word_;
};

}  // namespace veltrip
