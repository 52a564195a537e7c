/*
 * Shuffles a 256-byte permutation by the key, then XORs the data with bytes drawn from it as it
 * keeps changing.
 */
#include "codec/crypto/rc4.h"

#include <numeric>
#include <utility>

namespace veltrip {

Rc4State::Rc4State(ByteView key) {
  std::iota(permutation_.begin(), permutation_.end(), uint8_t{0});
  uint8_t j = 0;
  for (size_t i = 0; i < permutation_.size(); ++i) {
    // The uint8_t sum wraps modulo 256, so j stays a valid index; a short key repeats.
    j += permutation_[i] + key[i % key.size()];
    std::swap(permutation_[i], permutation_[j]);
  }
}

void Rc4State::Crypt(ByteSpan bytes) {
  uint8_t i = i_;
  uint8_t j = j_;
  for (uint8_t& byte : bytes) {
    j += permutation_[++i];
    std::swap(permutation_[i], permutation_[j]);
    byte ^= permutation_[static_cast<uint8_t>(permutation_[i] + permutation_[j])];
  }
  i_ = i;
  j_ = j;
}

}  // namespace veltrip
