// A counted list of strings. Its texts are terminated, and stay in place as long as the list lives.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "runtime/object.h"
#include "runtime/string_pool.h"

namespace veltrip {

class StringArray final : public Generic {
  GCO_CLASS(StringArray, Generic);

 public:
  static Ref<StringArray> New() { return Make<StringArray>(); }
  static Ref<StringArray> NewCopy(std::span<const std::string_view> strings);
  // The list ends at the first empty line.
  static Ref<StringArray> NewFromLines(std::string_view text);
  Ref<StringArray> Clone() const { return NewCopy(strings_); }

  size_t Count() const { return strings_.size(); }
  // New strings are empty.
  void SetCount(size_t count) { strings_.resize(count, ""); }
  void EnsureCount(size_t count) { SetCount(std::max(count, Count())); }
  size_t Append(std::string_view text);

  // These raise "RangeCheck" outside the list.
  std::string_view At(size_t index) const;
  void SetAt(size_t index, std::string_view text);
  void Delete(size_t at, size_t count);

  auto begin() const { return strings_.begin(); }
  auto end() const { return strings_.end(); }

 private:
  StringPool pool_{512};
  std::vector<std::string_view> strings_;
};

}  // namespace veltrip
