#include "runtime/str_map.h"

#include <algorithm>

#include "runtime/text.h"

namespace veltrip {

StringMap StringMap::NewFromText(std::string_view text, char separator, char comment) {
  const auto separates = [&](char c) { return separator ? c == separator : IsWhite(c); };
  StringMap map;
  for (auto line = TakeLine(text); !line.empty(); line = TakeLine(text)) {
    line = TrimLeft(line);
    const size_t split = std::ranges::find_if(line, separates) - line.begin();
    if (line.starts_with(comment) || split == line.size()) continue;
    map.Set(Trim(line.substr(0, split)), std::string(Trim(line.substr(split + 1))));
  }
  return map;
}

std::string_view StringSet::Intern(std::string_view text, const void* value) {
  if (const auto found = values_.find(text); found != values_.end()) return found->first;
  return values_.emplace(pool_.AddString(text), value).first->first;
}

const void* StringSet::GetValue(std::string_view text) const {
  const auto found = values_.find(text);
  return found == values_.end() ? nullptr : found->second;
}

void StringIndex::SetAt(size_t index, std::string_view text) {
  if (index >= Count()) SetCount(index + 1);
  strings_[index] = pool_.AddString(text);
  indexes_[*strings_[index]] = index;
}

size_t StringIndex::Append(std::string_view text) {
  SetAt(Count(), text);
  return Count() - 1;
}

std::optional<std::string_view> StringIndex::At(size_t index) const {
  return index < Count() ? strings_[index] : std::nullopt;
}

std::optional<size_t> StringIndex::Find(std::string_view text) const {
  const auto found = indexes_.find(text);
  return found == indexes_.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace veltrip
