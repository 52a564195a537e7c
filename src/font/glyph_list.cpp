#include "font/glyph_list.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace veltrip {
namespace {

// Offsets into one text keep the large table free of pointers that the loader would have to fix.
struct GlyphRow {
  uint16_t offset = 0;
  uint16_t length = 0;
  char16_t unicode = 0;
};

#include "font/tables/glyph_list.inc"

struct Alternates {
  std::string_view glyph;
  std::array<std::string_view, 3> substitutes;
};

// By name.
constexpr Alternates kAlternates[] = {
    {"Zcaron", {"Z"}},
    {"bullet", {"hyphen", "minus"}},
    {"copyright", {"copyrightsans", "copyrightserif"}},
    {"copyrightsans", {"copyright", "copyrightserif"}},
    {"copyrightserif", {"copyright", "copyrightsans"}},
    {"degree", {"ring"}},
    {"emdash", {"minus", "endash", "hyphen"}},
    {"endash", {"hyphen", "minus", "emdash"}},
    {"grave", {"quoteleft", "quotesingle"}},
    {"hyphen", {"minus", "endash"}},
    {"minus", {"hyphen", "emdash"}},
    {"quotedblleft", {"quotedbl"}},
    {"quotedblright", {"quotedbl"}},
    {"quoteleft", {"grave", "quotesingle"}},
    {"quoteright", {"quotesingle"}},
    {"quotesingle", {"quoteright"}},
    {"ring", {"degree"}},
    {"zcaron", {"z"}},
};

static_assert(std::ranges::is_sorted(kAlternates, {}, &Alternates::glyph));

// In the order of their characters.
constexpr char16_t kFirstLigature = 0xFB00;
constexpr std::string_view kLigatures[] = {"ff", "fi", "fl", "ffi", "ffl", "ft", "st"};

constexpr std::string_view kControlNames[] = {
    "ACK", "BEL", "BS",  "CAN", "CR",  "DC1", "DC2", "DC3", "DC4", "DEL", "DLE",
    "EM",  "ENQ", "EOT", "ESC", "ETB", "ETX", "FF",  "FS",  "GS",  "HT",  "LF",
    "NAK", "NUL", "RS",  "SI",  "SO",  "SOH", "STX", "SUB", "SYN", "US",  "VT"};

std::string_view NameOf(const GlyphRow& row) { return {kGlyphNameText + row.offset, row.length}; }

char16_t ListedUnicode(std::string_view name) {
  const auto* row = std::ranges::lower_bound(kGlyphsByName, name, {}, NameOf);
  return row != std::end(kGlyphsByName) && NameOf(*row) == name ? row->unicode : 0;
}

// 0 unless the whole text is a hexadecimal number of 16 bits.
char16_t HexUnit(std::string_view digits) {
  uint16_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto result = std::from_chars(digits.data(), end, value, 16);
  return result.ptr == end ? value : 0;
}

}  // namespace

char16_t StdFont_GlyphNameToUnicode(std::string_view name) {
  if (const char16_t value = ListedUnicode(name)) return value;
  if (const size_t dot = name.find('.'); dot != 0 && dot != name.npos)
    return ListedUnicode(name.substr(0, dot));
  return name.starts_with('U') ? HexUnit(name.substr(1)) : 0;
}

char16_t GlyphNameToCharacter(std::string_view name) {
  constexpr std::string_view kPrefix = "uni";
  constexpr size_t kDigits = 4;
  if (const char16_t value = StdFont_GlyphNameToUnicode(name)) return value;
  name = name.substr(0, name.find('.'));
  if (!name.starts_with(kPrefix) || name.size() != kPrefix.size() + kDigits) return 0;
  return HexUnit(name.substr(kPrefix.size()));
}

std::string_view StdFont_UnicodeToGlyphName(char32_t value) {
  const auto unicode = [](uint16_t row) -> char32_t { return kGlyphsByName[row].unicode; };
  const auto* row = std::ranges::lower_bound(kGlyphRowsByUnicode, value, {}, unicode);
  if (row == std::end(kGlyphRowsByUnicode) || unicode(*row) != value) return {};
  return NameOf(kGlyphsByName[*row]);
}

std::span<const std::string_view> StdFont_GlyphAlternates(std::string_view name) {
  const auto* entry = std::ranges::lower_bound(kAlternates, name, {}, &Alternates::glyph);
  if (entry == std::end(kAlternates) || entry->glyph != name) return {};
  return {entry->substitutes.begin(), std::ranges::find(entry->substitutes, std::string_view())};
}

std::string_view StdFont_LigatureText(std::string_view name) {
  const auto* ligature = std::ranges::find(kLigatures, name);
  return ligature != std::end(kLigatures) ? *ligature : std::string_view();
}

char16_t StdFont_LigatureCode(std::u16string_view letters) {
  const auto* ligature = std::ranges::find_if(
      kLigatures, [&](std::string_view text) { return std::ranges::equal(text, letters); });
  return ligature != std::end(kLigatures) ? kFirstLigature + (ligature - kLigatures) : 0;
}

bool StdFont_IsControlGlyphName(std::string_view name) {
  return std::ranges::binary_search(kControlNames, name);
}

}  // namespace veltrip
