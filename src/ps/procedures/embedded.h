// The PostScript files of this folder, which the build compiles into the library.
#pragma once

#include <string_view>

namespace veltrip {

// The text of NAME.ps, or an empty view when there is no such file.
std::string_view EmbeddedProcedures(std::string_view name);

}  // namespace veltrip
