/*
 * Turns text lines into colorants in two steps: one function finds the next line with content, the
 * other splits it into values and a name.
 */
#include "color/colorant_file.h"

#include <algorithm>

#include "runtime/text.h"
#include "stream/services.h"

namespace veltrip {

std::optional<std::string> ReadColorantLine(FFs& file, size_t max_length) {
  std::string line;
  while (FFS_ReadLine(file, line, max_length)) {
    std::string_view text = Trim(line);
    // A line of nothing but '%' and '+' finds no other character, and the minimum turns that into
    // an empty text, which is skipped.
    text = TrimLeft(text.substr(std::min(text.find_first_not_of("%+"), text.size())));
    if (!text.empty() && !text.starts_with('#')) return std::string(text);
  }
  return std::nullopt;
}

std::optional<Colorant> ParseColorantLine(std::string_view line, int n_values) {
  Colorant colorant;
  for (int i = 0; i < n_values; ++i) {
    const std::optional<double> value = ParseDouble(TakeWord(line));
    if (!value) return std::nullopt;
    colorant.values.push_back(*value);
  }
  line = Trim(line);
  // An extra number or text after the name fails here. With two values, "0.1 0.2 (Spot)" passes
  // and "0.1 0.2 0.3 (Spot)" does not.
  if (!line.starts_with('(') || !line.ends_with(')')) return std::nullopt;
  colorant.name = Trim(line.substr(1, line.size() - 2));
  return colorant;
}

}  // namespace veltrip
