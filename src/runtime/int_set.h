// A set of the integers below a fixed bound, one bit each.
#pragma once

#include <optional>

#include "runtime/memory.h"

namespace veltrip {

class IntSet {
 public:
  explicit IntSet(size_t bound) : bound_(bound), bytes_(DivideRoundingUp(bound, 8)) {}

  // Both raise "RangeCheck" from the bound on.
  void Set(size_t index, bool present);
  bool Test(size_t index) const;

  std::optional<size_t> First() const { return FindFrom(0); }
  std::optional<size_t> Next(size_t index) const { return FindFrom(index + 1); }

 private:
  std::optional<size_t> FindFrom(size_t index) const;

  size_t bound_;
  Buffer<uint8_t> bytes_;
};

}  // namespace veltrip
