// An unchangeable list of colorant names that copies share,
// and that can be read as C strings.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrip {

class ColorantNames {
 public:
  // A leading "/" is dropped from each name. More than kMaxColorComponents raise LimitCheck.
  explicit ColorantNames(std::span<const std::string> names);
  explicit ColorantNames(std::string_view name);

  int Count() const { return static_cast<int>(list_->texts.size()); }
  std::span<const std::string> Texts() const { return list_->texts; }
  std::span<const char* const> Pointers() const { return list_->pointers; }

 private:
  struct List {
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
  };

  std::shared_ptr<const List> list_;
};

}  // namespace veltrip
