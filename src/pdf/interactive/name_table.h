// Turns a PDF name into an enumerator, through a table in the enumeration's order.
#pragma once

#include <algorithm>
#include <span>
#include <string_view>

namespace veltrip {

// The table starts at enumerator 1; 0 stands for every other name.
template <typename Enum>
Enum FindInNameTable(std::span<const std::string_view> names, std::string_view name) {
  const auto found = std::ranges::find(names, name);
  return static_cast<Enum>(found == names.end() ? 0 : found - names.begin() + 1);
}

}  // namespace veltrip
