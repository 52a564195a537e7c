// The RC4 stream cipher. Enciphering and deciphering are the same operation.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/bytes.h"

namespace veltrip {

class Rc4State {
 public:
  // The key has 1 to 256 bytes.
  explicit Rc4State(ByteView key);

  // Works in place; consecutive calls continue one key stream.
  void Crypt(ByteSpan bytes);

 private:
  std::array<uint8_t, 256> permutation_ = {};
  uint8_t i_ = 0;
  uint8_t j_ = 0;
};

}  // namespace veltrip
