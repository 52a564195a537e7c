// AES (FIPS 197) in cipher block chaining mode, with keys of 16, 24 or 32 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/bytes.h"

namespace veltrip {

inline constexpr size_t kAesBlockSize = 16;
using AesBlock = std::array<uint8_t, kAesBlockSize>;

class AesCbc {
 public:
  enum class Direction { kEncrypt, kDecrypt };

  AesCbc(ByteView key, const AesBlock& vector, Direction direction);

  // Works in place on the whole blocks of `bytes`; consecutive calls continue one chain.
  void Crypt(ByteSpan bytes);

 private:
  using State = std::array<uint32_t, 4>;
  static constexpr size_t kMaxRounds = 14;

  void ExpandKey(ByteView key);
  void InvertKeys();
  template <Direction kDirection>
  State Transform(State state) const;

  std::array<State, kMaxRounds + 1> round_keys_ = {};
  size_t rounds_ = 0;
  State chain_ = {};
  Direction direction_ = Direction::kEncrypt;
};

// An initialisation vector from the system's random source.
AesBlock AES_RandomVector();
// How many bytes of padding end deciphered data, going by its last byte alone.
size_t AES_PadLength(ByteView plain);

// Whole messages: a vector, then the enciphered data with its PKCS #5 padding. A message shorter
// than two blocks deciphers to nothing.
std::string AES_CbcEncrypt(ByteView key, ByteView plain);
std::string AES_CbcDecrypt(ByteView key, ByteView message);
// Whole blocks, without vector or padding.
std::string AES_CbcDecryptZeroIV(ByteView key, ByteView blocks);

}  // namespace veltrip
