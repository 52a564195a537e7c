/*
 * Copies text into terminated memory from rt_alloc and frees it with rt_free.
 */
#include "xml/owned_text.h"

#include "runtime/memory.h"

namespace veltrip {

OwnedText::OwnedText(std::string_view text) : text_(static_cast<char*>(rt_alloc(text.size() + 1))) {
  text_[text.copy(text_, text.size())] = '\0';
}

OwnedText::OwnedText(const OwnedText& other) {
  // An absent text stays absent, while an empty one gets an allocation of its own.
  if (other) *this = OwnedText(other.view());
}

OwnedText::~OwnedText() {
  if (text_) rt_free(text_);
}

OwnedText OwnedText::Adopt(char* text) {
  OwnedText owned;
  owned.text_ = text;
  return owned;
}

}  // namespace veltrip
