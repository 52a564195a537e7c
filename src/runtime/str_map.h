// Containers keyed by byte strings. Keys compare byte for byte, and are looked up without a copy.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/string_array.h"
#include "runtime/string_pool.h"

namespace veltrip {

// Iterates in ascending unsigned byte order, and never moves a value.
template <typename Value>
class StrMap {
 public:
  using value_type = std::pair<const std::string, Value>;
  using const_iterator = typename std::map<std::string, Value>::const_iterator;

  // Inserts or replaces.
  Value& Set(std::string_view key, Value value) {
    return entries_.insert_or_assign(std::string(key), std::move(value)).first->second;
  }

  // Null when absent.
  Value* Get(std::string_view key) {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
  }
  const Value* Get(std::string_view key) const { return const_cast<StrMap*>(this)->Get(key); }

  void Remove(std::string_view key) {
    if (const auto found = entries_.find(key); found != entries_.end()) entries_.erase(found);
  }
  void Clear() { entries_.clear(); }
  size_t Count() const { return entries_.size(); }

  // Pairs of key and value.
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::map<std::string, Value, std::less<>> entries_;
};

class StringMap : public StrMap<std::string> {
 public:
  // From lines of a name, the separator (0 for white space) and a value, both trimmed. Like
  // StringArray::NewFromLines, it ends at the first empty line.
  static StringMap NewFromText(std::string_view text, char separator, char comment);
};

// Interning: equal texts give the same terminated copy, which lives as long as the set.
class StringSet {
 public:
  // `value` is kept only the first time.
  std::string_view Intern(std::string_view text, const void* value = nullptr);
  bool Contains(std::string_view text) const { return values_.contains(text); }
  const void* GetValue(std::string_view text) const;

 private:
  StringPool pool_;
  std::unordered_map<std::string_view, const void*> values_;
};

// Strings by index and indexes by string.
class StringIndex {
 public:
  // Grows to hold the index. A string that is replaced can still be found.
  void SetAt(size_t index, std::string_view text);
  size_t Append(std::string_view text);
  std::optional<std::string_view> At(size_t index) const;
  std::optional<size_t> Find(std::string_view text) const;
  size_t Count() const { return strings_.size(); }
  void SetCount(size_t count) { strings_.resize(count); }

 private:
  StringPool pool_;
  std::vector<std::optional<std::string_view>> strings_;
  std::unordered_map<std::string_view, size_t> indexes_;
};

}  // namespace veltrip
