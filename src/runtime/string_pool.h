// An arena for strings and other bytes that are freed all together and never move.
#pragma once

#include <string_view>
#include <vector>

#include "runtime/memory.h"

namespace veltrip {

class StringPool {
 public:
  explicit StringPool(size_t page_size = 1024) : page_size_(page_size) {}
  StringPool(StringPool&&) = default;
  StringPool& operator=(StringPool&&) = default;

  // Zeroed and not aligned.
  std::span<char> Alloc(size_t size);
  // The copy is followed by a zero 16-bit unit, so it is terminated as narrow and as wide text.
  std::string_view AddString(std::string_view text);

 private:
  size_t page_size_;
  std::vector<Buffer<char>> blocks_;
  std::span<char> free_;  // the rest of the current page
};

}  // namespace veltrip
