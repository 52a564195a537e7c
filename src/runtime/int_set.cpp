/*
 * Keeps one bit per integer, the lowest index in a byte's highest bit, so that counting leading
 * zeros finds the next member.
 */
#include "runtime/int_set.h"

#include <bit>

namespace veltrip {
namespace {

constexpr uint8_t BitOf(size_t index) { return 0x80 >> index % 8; }

}  // namespace

void IntSet::Set(size_t index, bool present) {
  if (Test(index) != present) bytes_[index / 8] ^= BitOf(index);
}

bool IntSet::Test(size_t index) const {
  if (index >= bound_) ERR_Raise(Error::RangeCheck);
  return bytes_[index / 8] & BitOf(index);
}

std::optional<size_t> IntSet::FindFrom(size_t index) const {
  for (; index < bound_; index += 8 - index % 8) {
    // Drops members below index: from 10, byte 1 shifts by 2, and 3 leading zeros give 13.
    const auto rest = static_cast<uint8_t>(bytes_[index / 8] << index % 8);
    if (rest) return index + std::countl_zero(rest);
  }
  return std::nullopt;
}

}  // namespace veltrip
