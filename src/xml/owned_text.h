// A terminated text that may be absent, held as one pointer into the tracked allocator, so that
// a record holding it has the layout plug-ins expect of a `char*` field.
#pragma once

#include <string_view>
#include <utility>

namespace veltrip {

class OwnedText {
 public:
  OwnedText() = default;
  explicit OwnedText(std::string_view text);
  OwnedText(const OwnedText& other);
  OwnedText(OwnedText&& other) noexcept : text_(other.Release()) {}
  OwnedText& operator=(OwnedText other) noexcept {
    std::swap(text_, other.text_);
    return *this;
  }
  ~OwnedText();

  // Takes over a text that came from rt_alloc.
  static OwnedText Adopt(char* text);

  // Hands the text to a caller that frees it with rt_free.
  char* Release() { return std::exchange(text_, nullptr); }

  explicit operator bool() const { return text_ != nullptr; }
  const char* c_str() const { return text_; }  // null when absent
  std::string_view view() const { return text_ ? text_ : std::string_view(); }

 private:
  char* text_ = nullptr;
};

}  // namespace veltrip
