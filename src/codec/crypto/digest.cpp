/*
 * Computes MD5 and SHA-256 over data that arrives in pieces of any size. Update gathers bytes into
 * a block and hands each full one to the derived context's Compress, which folds it into the
 * state. Final pads through the same Update, so the last block is compressed before the state is
 * read out, and then resets the context. The two digests differ in byte order as well as in their
 * steps.
 */
#include "codec/crypto/digest.h"

#include <algorithm>
#include <bit>

#include "runtime/bytes.h"

namespace veltrip {
namespace {

constexpr size_t kSteps = 64;
constexpr size_t kBlockWords = 16;

constexpr std::array<uint32_t, kSteps> kMd5Constants = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// One row for each round of 16 steps; the four shifts of a row repeat through it.
constexpr int kMd5Shifts[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr std::array<uint32_t, kSteps> kSha256Constants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

template <size_t kWords>
std::array<uint8_t, 4 * kWords> ToBytes(const std::array<uint32_t, kWords>& words,
                                        bool big_endian) {
  std::array<uint8_t, 4 * kWords> bytes = {};
  for (size_t i = 0; i < bytes.size(); ++i) {
    // For the word 0x01020304, big-endian order gives 01 02 03 04, and little-endian order 04 03
    // 02 01.
    const size_t significance = big_endian ? 3 - i % 4 : i % 4;
    bytes[i] = static_cast<uint8_t>(words[i / 4] >> (8 * significance));
  }
  return bytes;
}

}  // namespace

void BlockDigest::Update(ByteView bytes) {
  while (!bytes.empty()) {
    // The fill level is not stored but follows from the total length. With 60 bytes held, 10 new
    // ones split into 4 that complete the block and 6 that start the next.
    const size_t held = length_ % kBlockSize;
    const size_t taken = std::min(kBlockSize - held, bytes.size());
    std::copy_n(bytes.begin(), taken, block_.begin() + held);
    bytes = bytes.subspan(taken);
    length_ += taken;
    if (held + taken == kBlockSize) Compress(block_.data());
  }
}

void BlockDigest::Pad(bool big_endian_length) {
  constexpr std::array<uint8_t, kBlockSize> kPadding = {0x80};
  // Taken before the padding goes in, because Update counts those bytes into the length too.
  const uint64_t bits = length_ * 8;
  const auto high = static_cast<uint32_t>(bits >> 32);
  const auto low = static_cast<uint32_t>(bits);
  // The two halves change places as well as their bytes, so that the eight bytes form a single
  // 64-bit number in either order.
  const auto length =
      big_endian_length ? ToBytes<2>({high, low}, true) : ToBytes<2>({low, high}, false);
  // Adds 1 to 64 bytes, so the 0x80 mark is always there, and leaves room for the length at the
  // end of a block. A message of 3 bytes gets 53; one of 56 bytes gets 64 and ends in a second
  // block.
  Update(std::span(kPadding).first(kBlockSize - (length_ + length.size()) % kBlockSize));
  Update(length);
}

Md5Context::Digest Md5Context::Final() {
  Pad(false);
  // Has to be copied out before the reset that follows.
  const Digest digest = ToBytes(state_, false);
  *this = {};
  return digest;
}

void Md5Context::Compress(const uint8_t* block) {
  auto [a, b, c, d] = state_;
  for (size_t step = 0; step < kSteps; ++step) {
    const size_t round = step / kBlockWords;
    // All four mixes and word positions are worked out at each step, and the round picks one of
    // each. Step 17 is in round 1 and reads word (5 * 17 + 1) % 16 = 6.
    const uint32_t mixes[] = {(b & c) | (~b & d), (d & b) | (~d & c), b ^ c ^ d, c ^ (b | ~d)};
    const size_t words[] = {step, 5 * step + 1, 3 * step + 5, 7 * step};
    const uint32_t word = LoadLittleEndian<uint32_t>(block + 4 * (words[round] % kBlockWords));
    const uint32_t sum = a + mixes[round] + kMd5Constants[step] + word;
    a = d;
    d = c;
    c = b;
    // `b` still has its old value here, which the step adds to; `c` has just received the same
    // value.
    b += std::rotl(sum, kMd5Shifts[round][step % 4]);
  }
  state_ = {state_[0] + a, state_[1] + b, state_[2] + c, state_[3] + d};
}

Sha256Context::Digest Sha256Context::Final() {
  Pad(true);
  const Digest digest = ToBytes(state_, true);
  *this = {};
  return digest;
}

void Sha256Context::Compress(const uint8_t* block) {
  using std::rotr;
  std::array<uint32_t, kSteps> w = {};
  for (size_t i = 0; i < kBlockWords; ++i) w[i] = LoadBigEndian<uint32_t>(block + 4 * i);
  // Each word draws on words up to 16 places back, so the schedule has to be filled in ascending
  // order.
  for (size_t i = kBlockWords; i < kSteps; ++i) {
    const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::array<uint32_t, 8> working = state_;
  for (size_t i = 0; i < kSteps; ++i) {
    const auto [a, b, c, d, e, f, g, h] = working;
    const uint32_t choice = (e & f) ^ (~e & g);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t t1 =
        h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + choice + kSha256Constants[i] + w[i];
    const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + majority;
    // Every variable moves down one place; only the first and the fifth take in new material.
    working = {t1 + t2, a, b, c, d + t1, e, f, g};
  }
  // Adding to the old state, rather than replacing it, chains this block to all those before it.
  for (size_t i = 0; i < state_.size(); ++i) state_[i] += working[i];
}

}  // namespace veltrip
