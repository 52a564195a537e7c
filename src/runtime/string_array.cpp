/*
 * Copies each text into the list's pool and keeps views of the copies, so replacing or deleting a
 * string leaves its bytes in the pool, and a view handed out earlier stays readable while the list
 * lives.
 */
#include "runtime/string_array.h"

#include "runtime/text.h"

namespace veltrip {

Ref<StringArray> StringArray::NewCopy(std::span<const std::string_view> strings) {
  Ref<StringArray> array = New();
  for (const std::string_view text : strings) array->Append(text);
  return array;
}

Ref<StringArray> StringArray::NewFromLines(std::string_view text) {
  Ref<StringArray> array = New();
  for (auto line = TakeLine(text); !line.empty(); line = TakeLine(text)) array->Append(line);
  return array;
}

size_t StringArray::Append(std::string_view text) {
  strings_.push_back(pool_.AddString(text));
  return Count() - 1;
}

std::string_view StringArray::At(size_t index) const {
  if (index >= Count()) ERR_Raise(Error::RangeCheck);
  return strings_[index];
}

void StringArray::SetAt(size_t index, std::string_view text) {
  if (index >= Count()) ERR_Raise(Error::RangeCheck);
  strings_[index] = pool_.AddString(text);
}

void StringArray::Delete(size_t at, size_t count) {
  // `count` is compared with what is left after `at`, because `at + count` could overflow.
  // Deleting nothing at the very end is allowed.
  if (at > Count() || count > Count() - at) ERR_Raise(Error::RangeCheck);
  const auto first = strings_.begin() + static_cast<ptrdiff_t>(at);
  strings_.erase(first, first + static_cast<ptrdiff_t>(count));
}

}  // namespace veltrip
