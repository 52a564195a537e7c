// The text forms of objects, and wildcard matching on text.
#pragma once

#include <string>
#include <string_view>

#include "ps/core/object.h"

namespace veltrip {

// A real with at most four decimals, and no "." when it needs none.
std::string PSUTIL_RealText(float value);

// What `cvs` makes of an object.
std::string PSUTIL_ObjectText(const PsObject& object);

// What `==` prints, without the line end. Raises limitcheck for arrays nested too deeply.
std::string PSUTIL_SourceText(const PsObject& object);

// Whether `pattern`, with the wildcards "*" and "?" and the escape "\", matches all of `text`.
// What follows a "*" is matched at its first occurrence only.
bool PSUTIL_WildcardMatch(std::string_view text, std::string_view pattern);

}  // namespace veltrip
