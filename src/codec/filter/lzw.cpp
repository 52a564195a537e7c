/*
 * Turns LZW codes into bytes and back, with tables that both sides build from the data alone. The
 * decoder pulls codes through NextString, lets Learn extend the table, and follows prefixes to
 * write out each string. The encoder looks up ever longer strings in a hash table and writes a
 * code when the next byte leads to an unknown one. Both begin with a clear code and must change
 * width at the same code, or the rest of the data is misread.
 */
#include "codec/filter/lzw.h"

namespace veltrip {

bool LzwCodes::IsValid() const {
  constexpr int kByteValues = 256;
  return min_bits >= 2 && min_bits <= max_bits && max_bits <= kMaxBits && clear_code > 0 &&
         clear_code <= kByteValues && eod_code == clear_code + 1 && eod_code < (1 << min_bits);
}

LzwDecoder::LzwDecoder(const LzwCodes& codes) : codes_(codes), width_(codes.min_bits) {
  for (int code = 0; code < codes.clear_code; ++code) {
    const auto byte = static_cast<uint8_t>(code);
    table_[code] = {.length = 1, .first = byte, .last = byte};
  }
}

// The end of the source reads as the end code.
inline int LzwDecoder::ReadCode(FFs& source) {
  for (; bit_count_ < width_; bit_count_ += 8) {
    const int byte = source.GetC();
    if (byte == kEndOfData) return codes_.eod_code;
    bits_ = codes_.lsb_first ? bits_ | byte << bit_count_ : bits_ << 8 | byte;
  }
  bit_count_ -= width_;
  const uint32_t code =
      codes_.lsb_first ? std::exchange(bits_, bits_ >> width_) : bits_ >> bit_count_;
  return static_cast<int>(code & ((1 << width_) - 1));
}

// Adds the previous string, extended by the first byte of this code's, to the table.
inline void LzwDecoder::Learn(int code) {
  // A code may name the very entry about to be added; its string is then the previous one plus
  // that string's own first byte. Right after a clear code only single bytes are valid.
  const int highest = previous_ == kNoCode ? codes_.clear_code - 1 : next_;
  if (next_ == 0 || code > highest) ERR_Raise(Error::DataError);
  if (previous_ != kNoCode && next_ < 1 << codes_.max_bits) {
    const Entry& prefix = table_[previous_];
    table_[next_] = {.prefix = static_cast<uint16_t>(previous_),
                     .length = static_cast<uint16_t>(prefix.length + 1),
                     .first = prefix.first,
                     .last = code == next_ ? prefix.first : table_[code].first};
    ++next_;
  }
  // With early change, 9-bit codes give way to 10 bits once next_ is 511; without it, at 512.
  if (next_ + codes_.early_change >= 1 << width_ && width_ < codes_.max_bits) ++width_;
  previous_ = code;
}

inline int LzwDecoder::NextString(FFs& source) {
  int code = ReadCode(source);
  for (; code == codes_.clear_code; code = ReadCode(source)) {
    next_ = codes_.FirstFree();
    width_ = codes_.min_bits;
    previous_ = kNoCode;
  }
  if (code == codes_.eod_code) return kNoCode;
  Learn(code);
  return code;
}

bool LzwDecoder::Decode(FFs& source, ByteSpan out, size_t& count) {
  // A pending code was already learned when it was read, so it must not pass through Learn again.
  int code = pending_ != kNoCode ? std::exchange(pending_, kNoCode) : NextString(source);
  for (; code != kNoCode; code = NextString(source)) {
    const size_t length = table_[code].length;
    if (length > out.size() - count) {
      pending_ = code;
      return true;
    }
    uint8_t* const start = &out[count];
    // Prefixes lead from the last byte to the first, so the string is filled from its end.
    for (size_t i = length; i-- > 0; code = table_[code].prefix) start[i] = table_[code].last;
    count += length;
  }
  return false;
}

LzwEncoder::LzwEncoder(const LzwCodes& codes) : codes_(codes), width_(codes.min_bits) {}

void LzwEncoder::PutCode(int code, FFs& out) {
  bits_ = bits_ << width_ | code;
  for (bit_count_ += width_; bit_count_ >= 8; bit_count_ -= 8) {
    out.PutC(static_cast<uint8_t>(bits_ >> (bit_count_ - 8)));
  }
}

void LzwEncoder::Restart(FFs& out) {
  // The clear code still goes out at the old width, because the decoder resets only after reading
  // it.
  PutCode(codes_.clear_code, out);
  slots_.fill({});
  next_ = codes_.FirstFree();
  width_ = codes_.min_bits;
}

// Writes the current string's code, and widens the codes in step with the decoder.
void LzwEncoder::PutCurrent(FFs& out) {
  PutCode(current_, out);
  if (next_ + codes_.early_change == 1 << width_) ++width_;
}

LzwEncoder::Slot& LzwEncoder::FindSlot(int32_t key) {
  constexpr uint32_t kGoldenRatio = 0x9E3779B9;
  // There are 8192 slots for fewer than 4096 codes, so the probe always meets a free slot or the
  // key.
  size_t index = static_cast<uint32_t>(key) * kGoldenRatio >> (32 - kHashBits);
  while (slots_[index].code != 0 && slots_[index].key != key) index = (index + 1) % slots_.size();
  return slots_[index];
}

void LzwEncoder::Encode(ByteView bytes, FFs& out) {
  if (next_ == 0) Restart(out);
  for (const uint8_t byte : bytes) {
    if (current_ != kNoCode) {
      const int32_t key = current_ << 8 | byte;
      Slot& slot = FindSlot(key);
      if (slot.code != 0) {
        current_ = slot.code;
        continue;
      }
      PutCurrent(out);
      slot = {key, static_cast<uint16_t>(next_)};
      // Restarting when next_ reaches 4095, for 12-bit codes, keeps the width from growing to 13.
      if (++next_ == (1 << codes_.max_bits) - 1) Restart(out);
    }
    current_ = byte;
  }
}

void LzwEncoder::Finish(FFs& out) {
  if (next_ == 0) Restart(out);
  if (current_ != kNoCode) PutCurrent(out);
  PutCode(codes_.eod_code, out);
  if (bit_count_ > 0) out.PutC(static_cast<uint8_t>(bits_ << (8 - bit_count_)));
}

}  // namespace veltrip
