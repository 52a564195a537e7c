// Finds a string in bytes that arrive one at a time and cannot be read again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/error.h"

namespace veltrip {

class MarkerMatcher {
 public:
  explicit MarkerMatcher(std::string_view marker) : marker_(marker), fallback_(marker.size() + 1) {
    RT_ASSERT(!marker.empty());
    for (size_t length = 2; length <= marker.size(); ++length)
      fallback_[length] = Advance(marker[length - 1]);
    Restart();
  }

  const std::string& marker() const { return marker_; }
  // How many of the latest bytes are a start of the marker.
  size_t matched() const { return matched_; }

  size_t Advance(uint8_t byte) {
    while (matched_ > 0 && !Continues(byte)) matched_ = fallback_[matched_];
    return matched_ += Continues(byte);
  }

  void Restart() { matched_ = 0; }

 private:
  bool Continues(uint8_t byte) const {
    return matched_ < marker_.size() && static_cast<uint8_t>(marker_[matched_]) == byte;
  }

  std::string marker_;
  std::vector<size_t> fallback_;  // for each matched length, the longest shorter match it ends in
  size_t matched_ = 0;
};

}  // namespace veltrip
