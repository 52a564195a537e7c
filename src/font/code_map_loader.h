// Finds CMaps and encoding files by name, and keeps what it has read for all threads.
// Names come from documents, so only the search path and the encoding folder are looked at.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "font/cmap_parser.h"
#include "font/code_map.h"

namespace veltrip {

class FFs;

using CodeMapPtr = std::shared_ptr<const CodeMapBlock>;

// The path of the file for a plain name, as written or in lower case.
std::optional<std::string> FindEncodingFile(std::string_view name);

// Null when the file is missing or broken.
CodeMapPtr CodeMap_Load(std::string_view name);
// Reads a CMap that is not kept. `parent` serves when it names none itself. Raises as CMap_Parse.
CodeMapPtr CodeMap_Read(FFs& stream, CMapMode mode, CodeMapPtr parent);
void CodeMap_FreeAll();

}  // namespace veltrip
