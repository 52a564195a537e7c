// The line format that ink files and colorant databases share: some numbers and then a name in
// parentheses. Leading '%' and '+' are skipped, so that document comments can be pasted in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "color/colorant_db.h"

namespace veltrip {

// The next line that is neither empty nor a '#' comment, trimmed.
std::optional<std::string> ReadColorantLine(FFs& file, size_t max_length);

// None when the line has any other shape.
std::optional<Colorant> ParseColorantLine(std::string_view line, int n_values);

}  // namespace veltrip
