/*
 * Builds the shared list once, texts first and then pointers into them, and freezes it as const.
 */
#include "color/colorant_names.h"

#include <array>
#include <utility>

#include "color/color_types.h"
#include "runtime/error.h"

namespace veltrip {

ColorantNames::ColorantNames(std::span<const std::string> names) {
  if (names.size() > kMaxColorComponents) ERR_Raise(Error::LimitCheck);
  auto list = std::make_shared<List>();
  for (const std::string& name : names)
    list->texts.push_back(name.substr(name.starts_with('/') ? 1 : 0));
  // This needs its own loop: growing the vector of texts can move the strings and leave earlier
  // pointers dangling.
  for (const std::string& text : list->texts) list->pointers.push_back(text.c_str());
  list_ = std::move(list);
}

ColorantNames::ColorantNames(std::string_view name)
    : ColorantNames(std::array{std::string(name)}) {}

}  // namespace veltrip
