#include "runtime/string_pool.h"

namespace veltrip {

std::span<char> StringPool::Alloc(size_t size) {
  if (size > free_.size()) {
    // A page that is still more than half free is too good to leave behind.
    if (size > page_size_ || 2 * free_.size() > page_size_) return blocks_.emplace_back(size);
    free_ = blocks_.emplace_back(page_size_);
  }
  const std::span<char> block = free_.first(size);
  free_ = free_.subspan(size);
  return block;
}

std::string_view StringPool::AddString(std::string_view text) {
  char* copy = Alloc(text.size() + text.size() % 2 + 2).data();
  return {copy, text.copy(copy, text.size())};
}

}  // namespace veltrip
