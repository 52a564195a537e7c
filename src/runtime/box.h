// Typed values as counted objects, so that they can sit in containers of objects.
// Nothing converts: an access of the wrong type raises "TypeError".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "runtime/object.h"
#include "runtime/str_map.h"

namespace veltrip {

// One or more items of int32_t, uint32_t, double, char, char16_t or uint8_t.
class rt_Box final : public Generic {
  GCO_CLASS(rt_Box, Generic);

 public:
  template <typename T>
  static Ref<rt_Box> NewArray(std::span<const T> items) {
    RT_ASSERT(!items.empty());
    return Make<rt_Box>(std::vector<T>(items.begin(), items.end()));
  }

  template <typename T>
  static Ref<rt_Box> New(T value) {
    return NewArray<T>({&value, 1});
  }

  // The terminator is an item too.
  static Ref<rt_Box> NewString(const std::string& text) {
    return NewArray<char>({text.c_str(), text.size() + 1});
  }
  static Ref<rt_Box> NewWString(const std::u16string& text) {
    return NewArray<char16_t>({text.c_str(), text.size() + 1});
  }

  template <typename T>
  bool Is() const {
    return std::holds_alternative<std::vector<T>>(items_);
  }
  size_t Count() const {
    return std::visit([](const auto& items) { return items.size(); }, items_);
  }
  bool IsArray() const { return Count() > 1; }

  template <typename T>
  std::span<T> GetArray() {
    if (!Is<T>()) ERR_Raise(Error::TypeError);
    return std::get<std::vector<T>>(items_);
  }

  // For reading and writing; "RangeCheck" past the end.
  template <typename T>
  T& At(size_t index = 0) {
    const std::span<T> items = GetArray<T>();
    if (index >= items.size()) ERR_Raise(Error::RangeCheck);
    return items[index];
  }

  const char* GetString() { return GetArray<char>().data(); }

 private:
  template <typename... T>
  using ItemsOf = std::variant<std::vector<T>...>;
  using Items = ItemsOf<int32_t, uint32_t, double, char, char16_t, uint8_t>;

  explicit rt_Box(Items items) : items_(std::move(items)) {}

  Items items_;
};

class rt_BoxDict : public StrMap<Ref<rt_Box>> {
 public:
  template <typename T>
  void SetValue(std::string_view key, T value) {
    Set(key, rt_Box::New(value));
  }
  void SetString(std::string_view key, const std::string& text) {
    Set(key, rt_Box::NewString(text));
  }
  void SetWString(std::string_view key, const std::u16string& text) {
    Set(key, rt_Box::NewWString(text));
  }

  template <typename T>
  std::optional<T> GetValue(std::string_view key) const {
    const Ref<rt_Box>* box = Get(key);
    return box ? std::optional((*box)->At<T>()) : std::nullopt;
  }
  const char* GetString(std::string_view key) const {
    const Ref<rt_Box>* box = Get(key);
    return box ? (*box)->GetString() : nullptr;
  }
};

}  // namespace veltrip
