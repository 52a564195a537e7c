// What glyph names mean: the Adobe Glyph List in both directions, substitutes and ligatures.
// An empty name stands for no name. Returned names are constants followed by a zero byte.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace veltrip {

inline constexpr std::string_view kNotdefGlyph = ".notdef";

// By the list, also for "A.sc", and for "U20AC"; 0 when unknown.
char16_t StdFont_GlyphNameToUnicode(std::string_view name);
// The same, and also for "uni20AC".
char16_t GlyphNameToCharacter(std::string_view name);
std::string_view StdFont_UnicodeToGlyphName(char32_t value);

// Glyphs that may stand in for one that a font lacks, best first.
std::span<const std::string_view> StdFont_GlyphAlternates(std::string_view name);
// The letters of a ligature glyph such as "ffi"; empty for any other name.
std::string_view StdFont_LigatureText(std::string_view name);
// The ligature character that stands for the letters, or 0.
char16_t StdFont_LigatureCode(std::u16string_view letters);
// Whether it names an ASCII control character, as "BEL" does.
bool StdFont_IsControlGlyphName(std::string_view name);

}  // namespace veltrip
