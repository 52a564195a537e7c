// Reads our own text format for code maps: a header of "KEY: value" lines that declares how many
// entries follow, then one section for each table. resources/encoding has examples.
#pragma once

#include <string_view>

#include "font/code_map.h"

namespace veltrip {

// The block is not sealed. Raises SyntaxError, with the reason and the line number as its message.
CodeMapBlock CodeMap_ReadEncodingFile(std::string_view text);

}  // namespace veltrip
