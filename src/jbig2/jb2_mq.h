// The MQ arithmetic decoder of ITU-T T.88 Annex E, and the integer procedures of its Annex A.
// The decoder is a small value, so that an inner loop can keep a copy of it in registers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "runtime/bytes.h"

namespace veltrip {

// Twice the index into the table of probabilities, plus the more probable symbol. Starts at 0.
using Jb2Context = uint8_t;
using Jb2IntContexts = std::array<Jb2Context, 512>;

struct Jb2Estimate {
  uint16_t qe = 0;
  Jb2Context after_more_probable = 0;
  Jb2Context after_less_probable = 0;
};

// By context.
extern const std::array<Jb2Estimate, 94> kJb2Estimates;

class Jb2MQ {
 public:
  // Past the end of the data the decoder is fed 0xFF.
  explicit Jb2MQ(ByteView data = {});

  [[gnu::always_inline]] uint32_t DecodeBit(Jb2Context& context) {
    const Jb2Estimate estimate = kJb2Estimates[context];
    const uint32_t qe = estimate.qe, likely = context & 1;
    a_ -= qe;
    bool surprise = a_ < qe;
    if ((c_ >> kHigh) >= qe) {
      c_ -= qe << kHigh;
      if (a_ >= kHalf) return likely;
    } else {
      surprise = !surprise;
      a_ = qe;
    }
    context = surprise ? estimate.after_less_probable : estimate.after_more_probable;
    do {
      if (count_ == 0) ByteIn();
      a_ <<= 1;
      c_ <<= 1;
      --count_;
    } while (a_ < kHalf);
    return likely ^ surprise;
  }

  // Takes `count` decisions at once if all are 0 and none changes the context.
  bool SkipZeros(Jb2Context context, uint32_t count) {
    const uint32_t total = kJb2Estimates[context].qe * count;
    if ((context & 1) != 0 || a_ < kHalf + total || (c_ >> kHigh) < total) return false;
    a_ -= total;
    c_ -= total << kHigh;
    return true;
  }

  // Whether the decoder has read past the end of its data. Sound data may leave out trailing
  // bytes that the decoder is fed in their place, but damaged data can take it anywhere from
  // there, so how much more is decoded must be bounded.
  bool PastEnd() const { return past_end_ > kSlackBytes; }
  // Whether it has read so far past the end that nothing sound is left to decode.
  bool RanOut() const { return past_end_ > kMaxBytesPastEnd; }

  // None for the out-of-band value.
  std::optional<int64_t> DecodeInt(Jb2IntContexts& contexts);
  // A symbol's number, of as many bits as it takes to index the contexts.
  uint32_t DecodeId(std::span<Jb2Context> contexts);

 private:
  static constexpr int kHigh = 16;
  static constexpr uint32_t kHalf = 0x8000;
  static constexpr uint32_t kEscape = 0xFF;
  static constexpr uint32_t kLastStuffed = 0x8F;
  // Complete data takes the decoder a byte or two past its end, or past the marker that ends it.
  static constexpr int kSlackBytes = 2;
  static constexpr int kMaxBytesPastEnd = 1 << 16;

  [[gnu::always_inline]] void ByteIn() {
    const uint32_t next = next_ < end_ ? *next_ : kEscape;
    if (byte_ == kEscape && next > kLastStuffed) {  // a marker, which is never passed
      c_ += kEscape << 8;
      count_ = 8;
      past_end_ += past_end_ <= kMaxBytesPastEnd;
      return;
    }
    past_end_ += next_ == end_ && past_end_ <= kMaxBytesPastEnd;
    count_ = byte_ == kEscape ? 7 : 8;
    c_ += next << (kHigh - count_);
    byte_ = next;
    next_ += next_ < end_;
  }

  const uint8_t* next_;
  const uint8_t* end_;
  uint32_t byte_ = kEscape;
  uint32_t a_ = kHalf;
  uint32_t c_ = 0;
  int count_ = 0;
  int32_t past_end_ = 0;  // bytes fed to the decoder after the end of its data, or at a marker
};

}  // namespace veltrip
