// The low-level text handling that the XML tokenizer, attribute lists and style texts share:
// readers for blanks, names and quoted values, and helpers for trimming, quoting and escaping.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltrip {

class FFs;

inline constexpr size_t kXmlMaxNameLength = 255;
// The most bytes of one value, text, comment or section. Input that holds a longer one is refused
// rather than held in memory.
inline constexpr size_t kXmlMaxTokenLength = size_t{16} << 20;

constexpr bool XML_IsBlank(int byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// Consumes the next byte when it is `byte`.
bool XML_Accept(FFs& stream, char byte);

// Both answer true when the input has ended. The second also skips "/* ... */" comments,
// whose two opening bytes must come in one buffer, as they do in a memory stream.
bool XML_SkipBlanks(FFs& stream);
bool XML_SkipBlanksComments(FFs& stream);

// The bytes between a pair of equal quotes; references are not replaced. Nothing when they are more
// than kXmlMaxTokenLength.
std::optional<std::string> XML_ReadQuoted(FFs& stream);

// A run of digits that one of `stops`, which is not consumed, ends.
std::optional<std::string> XML_ReadDigits(FFs& stream, std::string_view stops);

std::optional<std::string> XML_ReadTagName(FFs& stream);

// Also consumes the equals sign after the name.
std::optional<std::string> XML_ReadAttrName(FFs& stream);

// The interned halves of "prefix:local". Null for a name that has no such half or is malformed.
const char* XML_PrefixOf(std::string_view qname);
const char* XML_LocalOf(std::string_view qname);

void Xmlutil_TrimRight(std::string& text);

// Appends `value` between whichever quotes it does not hold.
void Xmlutil_AppendQuoted(std::string& out, std::string_view value);

// Appends `text` with the five markup characters replaced by their entities.
void Xmlutil_AppendEscaped(std::string& out, std::string_view text);

// Appends "prefix:name", or the name alone when `prefix` is null.
void Xmlutil_AppendName(std::string& out, const char* prefix, const char* name);

// The character that one of the five predefined entities ("lt", "amp", ...) stands for.
std::optional<char> XML_EntityCharacter(std::string_view name);

}  // namespace veltrip
