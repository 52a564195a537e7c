// Databases of typed settings, by name (rt_OptDB, which reads the ini format) or by index
// (rt_OptAR). A read that meets a value of the wrong type finds nothing.
#pragma once

#include <atomic>
#include <deque>
#include <optional>
#include <string>
#include <variant>

#include "runtime/object.h"
#include "runtime/str_map.h"

namespace veltrip {

using OptionValue = std::variant<std::monostate, std::string, bool, int32_t, double, Ref<Generic>>;

struct OptionEntry {
  // Also takes the integers 0 and 1.
  std::optional<bool> GetBool() const;
  // Also takes a real, cut toward zero.
  std::optional<int32_t> GetInt() const;
  // Also takes an integer.
  std::optional<double> GetDouble() const;
  const std::string* GetString() const { return std::get_if<std::string>(&value); }
  Ref<Generic> GetObject() const;

  std::string name;
  OptionValue value;
  mutable std::atomic<bool> logged = false;
};

class rt_OptDB final : public Generic {
  GCO_CLASS(rt_OptDB, Generic);

 public:
  // Null when the file does not open or is not a settings file.
  static Ref<rt_OptDB> Load(const std::string& path);

  // Lines of "name = value". The value's form decides its type.
  void LoadText(std::string_view text);
  // False, with nothing loaded, when the file does not open or is not a settings file.
  bool LoadFile(const std::string& path);

  void Set(std::string_view name, OptionValue value);
  // An entry without a value when the name is not set.
  const OptionEntry& Get(std::string_view name) const;
  const std::string* GetString(std::string_view name) const { return Get(name).GetString(); }

  size_t Count() const { return entries_.size(); }
  // In the order in which the names were first set; null past the end.
  const OptionEntry* EntryAt(size_t index) const;

 private:
  std::deque<OptionEntry> entries_;
  StrMap<OptionEntry*> by_name_;
  OptionEntry absent_;
};

class rt_OptAR final : public Generic {
  GCO_CLASS(rt_OptAR, Generic);

 public:
  // A negative index appends.
  void Set(int index, OptionValue value);
  size_t Count() const { return entries_.size(); }
  const OptionEntry* EntryAt(size_t index) const;

 private:
  std::deque<OptionEntry> entries_;
};

}  // namespace veltrip
