/*
 * Sets up the arithmetic decoder and builds integers and symbol numbers out of its single
 * decisions. The table of estimates is worked out at compile time, one entry per context byte, so
 * DecodeBit finds the probability and both possible next contexts in one lookup. DecodeInt and
 * DecodeId choose each context by the decisions already taken for the same value, and write the
 * advanced decoder back before returning.
 */
#include "jbig2/jb2_mq.h"

namespace veltrip {
namespace {

struct State {
  uint16_t qe;
  uint8_t next_more_probable;
  uint8_t next_less_probable;
  bool switches;
};

// T.88 table E.1.
constexpr State kStates[] = {
    {0x5601, 1, 1, true},    {0x3401, 2, 6, false},   {0x1801, 3, 9, false},
    {0x0AC1, 4, 12, false},  {0x0521, 5, 29, false},  {0x0221, 38, 33, false},
    {0x5601, 7, 6, true},    {0x5401, 8, 14, false},  {0x4801, 9, 14, false},
    {0x3801, 10, 14, false}, {0x3001, 11, 17, false}, {0x2401, 12, 18, false},
    {0x1C01, 13, 20, false}, {0x1601, 29, 21, false}, {0x5601, 15, 14, true},
    {0x5401, 16, 14, false}, {0x5101, 17, 15, false}, {0x4801, 18, 16, false},
    {0x3801, 19, 17, false}, {0x3401, 20, 18, false}, {0x3001, 21, 19, false},
    {0x2801, 22, 19, false}, {0x2401, 23, 20, false}, {0x2201, 24, 21, false},
    {0x1C01, 25, 22, false}, {0x1801, 26, 23, false}, {0x1601, 27, 24, false},
    {0x1401, 28, 25, false}, {0x1201, 29, 26, false}, {0x1101, 30, 27, false},
    {0x0AC1, 31, 28, false}, {0x09C1, 32, 29, false}, {0x08A1, 33, 30, false},
    {0x0521, 34, 31, false}, {0x0441, 35, 32, false}, {0x02A1, 36, 33, false},
    {0x0221, 37, 34, false}, {0x0141, 38, 35, false}, {0x0111, 39, 36, false},
    {0x0085, 40, 37, false}, {0x0049, 41, 38, false}, {0x0025, 42, 39, false},
    {0x0015, 43, 40, false}, {0x0009, 44, 41, false}, {0x0005, 45, 42, false},
    {0x0001, 45, 43, false}, {0x5601, 46, 46, false}};

struct IntRange {
  int bits;
  // The smallest magnitude of the range, which is where the one before ends: 4 + 2^4 = 20.
  int64_t first;
};

// By the number of ones in the prefix.
constexpr IntRange kIntRanges[] = {{2, 0}, {4, 4}, {6, 20}, {8, 84}, {12, 340}, {32, 4436}};

}  // namespace

constexpr std::array<Jb2Estimate, 2 * std::size(kStates)> kJb2Estimates = [] {
  std::array<Jb2Estimate, 2 * std::size(kStates)> estimates;
  for (size_t context = 0; context < estimates.size(); ++context) {
    const State& state = kStates[context / 2];
    const bool likely = context % 2 != 0;
    // A less probable decision in a state that switches flips the low bit: context 1 goes to 3 or
    // to 2.
    estimates[context] = {
        state.qe, static_cast<Jb2Context>(2 * state.next_more_probable + likely),
        static_cast<Jb2Context>(2 * state.next_less_probable + (likely != state.switches))};
  }
  return estimates;
}();

Jb2MQ::Jb2MQ(ByteView data) : next_(data.data()), end_(data.data() + data.size()) {
  constexpr int kFirstShift = 7;
  if (next_ < end_) byte_ = *next_++;
  c_ = byte_ << kHigh;
  ByteIn();
  c_ <<= kFirstShift;
  // ByteIn gave 8 bits, or 7 after a 0xFF byte, so 1 or 0 are left.
  count_ -= kFirstShift;
}

// Each works on a copy of the decoder, which can stay in registers.
std::optional<int64_t> Jb2MQ::DecodeInt(Jb2IntContexts& contexts) {
  constexpr uint32_t kLong = std::tuple_size_v<Jb2IntContexts> / 2;
  Jb2MQ decoder = *this;
  uint32_t previous = 1;
  const auto next_bit = [&]() __attribute__((always_inline)) {
    const uint32_t bit = decoder.DecodeBit(contexts[previous]);
    // From the eighth decision on, bit 8 stays set and the low bits hold the last eight decisions,
    // so the index stays below 512.
    previous = ((previous << 1 | bit) & (2 * kLong - 1)) | (previous & kLong);
    return bit;
  };
  const bool negative = next_bit() != 0;
  size_t range = 0;
  while (range + 1 < std::size(kIntRanges) && next_bit() != 0) ++range;
  int64_t value = 0;
  for (int i = 0; i < kIntRanges[range].bits; ++i) value = value << 1 | next_bit();
  // Prefix 1, 0 picks the second range; its four bits 0101 then give 5 + 4 = 9.
  value += kIntRanges[range].first;
  *this = decoder;
  // Minus zero is the out-of-band value.
  if (negative && value == 0) return std::nullopt;
  return negative ? -value : value;
}

uint32_t Jb2MQ::DecodeId(std::span<Jb2Context> contexts) {
  Jb2MQ decoder = *this;
  size_t previous = 1;
  // The size must be a power of two. With 8 contexts, decisions 1, 0, 1 take 1 to 3, 6 and 13, and
  // 13 - 8 = 5.
  while (previous < contexts.size())
    previous = previous << 1 | decoder.DecodeBit(contexts[previous]);
  *this = decoder;
  return static_cast<uint32_t>(previous - contexts.size());
}

}  // namespace veltrip
