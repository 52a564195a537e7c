// The message digests that PDF's security handler needs: MD5 (RFC 1321) and SHA-256 (FIPS 180).
// A context takes its message in any number of pieces and is ready for a new one after Final.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "runtime/bytes.h"

namespace veltrip {

// What both digests share: cutting the message into blocks and padding the last one.
class BlockDigest {
 public:
  void Update(ByteView bytes);

 protected:
  static constexpr size_t kBlockSize = 64;

  ~BlockDigest() = default;
  virtual void Compress(const uint8_t* block) = 0;
  void Pad(bool big_endian_length);

 private:
  std::array<uint8_t, kBlockSize> block_ = {};
  uint64_t length_ = 0;
};

class Md5Context final : public BlockDigest {
 public:
  using Digest = std::array<uint8_t, 16>;

  Digest Final();

 private:
  void Compress(const uint8_t* block) override;

  std::array<uint32_t, 4> state_ = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
};

class Sha256Context final : public BlockDigest {
 public:
  using Digest = std::array<uint8_t, 32>;

  Digest Final();

 private:
  void Compress(const uint8_t* block) override;

  std::array<uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
};

// The digest of several byte strings, one after the other.
template <typename Context>
std::string DigestOf(std::initializer_list<std::string_view> pieces) {
  Context context;
  for (const std::string_view piece : pieces) context.Update(AsBytes(piece));
  return std::string(AsText(context.Final()));
}

}  // namespace veltrip
