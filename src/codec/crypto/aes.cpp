/*
 * Runs AES on columns held as 32-bit words, top byte first, with tables worked out at compile
 * time. The constructor expands the key and, for deciphering, converts the round keys so that one
 * Transform serves both directions. Crypt then chains blocks through that transform, keeping the
 * last enciphered block between calls. The free functions add the random vector and the padding
 * around it.
 */
#include "codec/crypto/aes.h"

#include <algorithm>
#include <bit>

#include "platform/random.h"
#include "runtime/bytes.h"
#include "runtime/error.h"

namespace veltrip {
namespace {

using ByteTable = std::array<uint8_t, 256>;
using WordTable = std::array<uint32_t, 256>;

// Multiplication in the cipher's field of 256 elements.
constexpr uint8_t Multiply(uint8_t a, uint8_t b) {
  constexpr uint8_t kReduction = 0x1B;
  uint8_t product = 0;
  // Adds a shifted copy of `a` for each set bit of `b`, reducing whenever the shift overflows a
  // byte: 0x80 times 2 gives 0x1B.
  for (; b; b >>= 1) {
    if (b & 1) product ^= a;
    a = static_cast<uint8_t>((a << 1) ^ (a & 0x80 ? kReduction : 0));
  }
  return product;
}

constexpr ByteTable MakeSubstitution() {
  constexpr uint8_t kGenerator = 0x03;
  constexpr uint8_t kInverseGenerator = 0xF6;
  constexpr uint8_t kAffineConstant = 0x63;
  // Zero has no inverse and is not reached by the loop, so its entry is set here.
  ByteTable table = {kAffineConstant};
  uint8_t element = 1;
  uint8_t inverse = 1;
  // The generator's powers pass through all 255 nonzero elements before returning to 1, and the
  // inverse generator's powers keep step, so no inverse has to be searched for. For element 1 the
  // entry is 0x63 ^ 0x1F = 0x7C.
  do {
    table[element] = kAffineConstant;
    for (int shift = 0; shift < 5; ++shift) table[element] ^= std::rotl(inverse, shift);
    element = Multiply(element, kGenerator);
    inverse = Multiply(inverse, kInverseGenerator);
  } while (element != 1);
  return table;
}

constexpr ByteTable Invert(const ByteTable& table) {
  ByteTable inverse = {};
  // Fills every entry, because the substitution maps no two bytes to the same one.
  for (size_t i = 0; i < table.size(); ++i) inverse[table[i]] = static_cast<uint8_t>(i);
  return inverse;
}

// What the top byte of a column adds to the column when it is substituted and mixed.
constexpr WordTable MakeRoundTable(const ByteTable& substitution, std::array<uint8_t, 4> factors) {
  WordTable table = {};
  for (size_t i = 0; i < table.size(); ++i) {
    // The first factor ends in the top byte. Entry 0 of the forward table, from the substitute
    // 0x63, is 0xC66363A5.
    for (const uint8_t factor : factors)
      table[i] = table[i] << 8 | Multiply(substitution[i], factor);
  }
  return table;
}

constexpr ByteTable kSubstitution = MakeSubstitution();
constexpr ByteTable kInverseSubstitution = Invert(kSubstitution);
constexpr WordTable kRound = MakeRoundTable(kSubstitution, {2, 1, 1, 3});
constexpr WordTable kInverseRound = MakeRoundTable(kInverseSubstitution, {14, 9, 13, 11});

// Each of these builds a column from one byte of each of four words, top byte first.
uint32_t Substitute(const ByteTable& table, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return uint32_t{table[a >> 24]} << 24 | table[b >> 16 & 0xFF] << 16 | table[c >> 8 & 0xFF] << 8 |
         table[d & 0xFF];
}
uint32_t Mix(const WordTable& table, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  // The factors for the other three bytes are the same ones rotated, so one table does for all
  // four positions.
  return table[a >> 24] ^ std::rotr(table[b >> 16 & 0xFF], 8) ^
         std::rotr(table[c >> 8 & 0xFF], 16) ^ std::rotr(table[d & 0xFF], 24);
}

uint32_t SubstituteWord(uint32_t word) { return Substitute(kSubstitution, word, word, word, word); }

std::array<uint32_t, 4> LoadBlock(const uint8_t* bytes) {
  return {LoadBigEndian<uint32_t>(bytes), LoadBigEndian<uint32_t>(bytes + 4),
          LoadBigEndian<uint32_t>(bytes + 8), LoadBigEndian<uint32_t>(bytes + 12)};
}

std::array<uint32_t, 4> Xor(const std::array<uint32_t, 4>& a, const std::array<uint32_t, 4>& b) {
  return {a[0] ^ b[0], a[1] ^ b[1], a[2] ^ b[2], a[3] ^ b[3]};
}

std::string DecryptBlocks(ByteView key, const AesBlock& vector, ByteView blocks) {
  // Drops an incomplete last block: 35 bytes give 32.
  std::string plain(AsText(blocks.first(blocks.size() - blocks.size() % kAesBlockSize)));
  AesCbc(key, vector, AesCbc::Direction::kDecrypt).Crypt(AsWritableBytes(plain));
  return plain;
}

}  // namespace

AesCbc::AesCbc(ByteView key, const AesBlock& vector, Direction direction)
    : chain_(LoadBlock(vector.data())), direction_(direction) {
  RT_ASSERT(key.size() == 16 || key.size() == 24 || key.size() == 32);
  ExpandKey(key);
  if (direction == Direction::kDecrypt) InvertKeys();
}

void AesCbc::ExpandKey(ByteView key) {
  const size_t key_words = key.size() / 4;
  // Gives 10, 12 or 14 rounds for 16, 24 or 32 bytes of key; the last fills the round key array
  // exactly.
  rounds_ = key_words + 6;
  const auto word_at = [this](size_t i) -> uint32_t& { return round_keys_[i / 4][i % 4]; };
  for (size_t i = 0; i < key_words; ++i) word_at(i) = LoadBigEndian<uint32_t>(&key[4 * i]);
  uint8_t round_constant = 1;
  for (size_t i = key_words; i < 4 * (rounds_ + 1); ++i) {
    uint32_t word = word_at(i - 1);
    if (i % key_words == 0) {
      word = SubstituteWord(std::rotl(word, 8)) ^ uint32_t { round_constant } << 24;
      // Doubled in the field, not as an integer, so that 0x80 is followed by 0x1B. A 16-byte key
      // gets that far.
      round_constant = Multiply(round_constant, 2);
    } else if (key_words == 8 && i % key_words == 4) {
      // Only a 32-byte key has this extra substitution, halfway between two rotated words.
      word = SubstituteWord(word);
    }
    word_at(i) = word_at(i - key_words) ^ word;
  }
}

// Gives the keys of the equivalent inverse cipher, which has the same shape as the forward one.
void AesCbc::InvertKeys() {
  std::reverse(round_keys_.begin(), round_keys_.begin() + rounds_ + 1);
  // The first and last keys stay as they are, since Transform adds them outside the mixing rounds.
  for (size_t round = 1; round < rounds_; ++round) {
    for (uint32_t& word : round_keys_[round]) {
      const uint32_t w = SubstituteWord(word);  // cancels the substitution built into the table
      word = Mix(kInverseRound, w, w, w, w);
    }
  }
}

template <AesCbc::Direction kDirection>
AesCbc::State AesCbc::Transform(State state) const {
  constexpr bool kForward = kDirection == Direction::kEncrypt;
  const auto shift_rows = [](const State& s, const auto& table, auto build) -> State {
    // Row r comes from r columns to the right when enciphering and to the left when deciphering. A
    // step of 3 is one to the left modulo 4, and row 2 moves by two either way.
    constexpr size_t kStep = kForward ? 1 : 3;
    const auto column = [&](size_t i) {
      return build(table, s[i], s[(i + kStep) % 4], s[(i + 2) % 4], s[(i + 3 * kStep) % 4]);
    };
    return {column(0), column(1), column(2), column(3)};
  };
  state = Xor(state, round_keys_[0]);
  for (size_t round = 1; round < rounds_; ++round) {
    state = Xor(shift_rows(state, kForward ? kRound : kInverseRound, Mix), round_keys_[round]);
  }
  // The last round substitutes and shifts without mixing, hence the byte table in place of the
  // word table.
  state = shift_rows(state, kForward ? kSubstitution : kInverseSubstitution, Substitute);
  return Xor(state, round_keys_[rounds_]);
}

void AesCbc::Crypt(ByteSpan bytes) {
  for (; bytes.size() >= kAesBlockSize; bytes = bytes.subspan(kAesBlockSize)) {
    // A copy, because the block is overwritten below while deciphering still needs its enciphered
    // form for the next one.
    const State input = LoadBlock(bytes.data());
    State output;
    if (direction_ == Direction::kEncrypt) {
      chain_ = output = Transform<Direction::kEncrypt>(Xor(input, chain_));
    } else {
      output = Xor(Transform<Direction::kDecrypt>(input), chain_);
      chain_ = input;
    }
    for (size_t i = 0; i < output.size(); ++i) StoreBigEndian<uint32_t>(&bytes[4 * i], output[i]);
  }
}

AesBlock AES_RandomVector() {
  AesBlock vector = {};
  if (!platform::FillRandom(vector)) ERR_RaiseMsg(Error::Failure, "no source of random bytes");
  return vector;
}

size_t AES_PadLength(ByteView plain) {
  // A last byte above 16, or above the length of the data, counts as no padding, so the caller's
  // subtraction cannot go below zero.
  return !plain.empty() && plain.back() <= std::min(kAesBlockSize, plain.size()) ? plain.back() : 0;
}

std::string AES_CbcEncrypt(ByteView key, ByteView plain) {
  const AesBlock vector = AES_RandomVector();
  // From 1 to 16, never 0: 5 bytes get 11 more, and 16 bytes get a whole block, so that the last
  // byte is always a pad length.
  const size_t pad = kAesBlockSize - plain.size() % kAesBlockSize;
  std::string message(AsText(vector));
  message.append(AsText(plain)).append(pad, static_cast<char>(pad));
  // The vector at the front stays unenciphered, since the receiver needs it to start the chain.
  AesCbc(key, vector, AesCbc::Direction::kEncrypt)
      .Crypt(AsWritableBytes(message).subspan(kAesBlockSize));
  return message;
}

std::string AES_CbcDecrypt(ByteView key, ByteView message) {
  if (message.size() < 2 * kAesBlockSize) return {};
  AesBlock vector = {};
  std::copy_n(message.begin(), vector.size(), vector.begin());
  std::string plain = DecryptBlocks(key, vector, message.subspan(kAesBlockSize));
  plain.resize(plain.size() - AES_PadLength(AsBytes(plain)));
  return plain;
}

std::string AES_CbcDecryptZeroIV(ByteView key, ByteView blocks) {
  return DecryptBlocks(key, {}, blocks);
}

}  // namespace veltrip
