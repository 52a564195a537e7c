// Guesses the character set of a map from the Unicode characters that it gives.
// The result is one of the charset values.
#pragma once

#include <string_view>

namespace veltrip {

struct CodeMapBlock;

int GuessCharset(std::u16string_view characters);
int CMap_GuessCharset(const CodeMapBlock& block);

}  // namespace veltrip
