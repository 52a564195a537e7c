/*
 * Translates between glyph names and Unicode values, and answers small questions about
 * substitutes, ligatures and control names. Everything is looked up in constant tables, so there
 * is no state to set up, and returned names and spans point into those tables rather than into the
 * arguments. Lookups by name try the listed names first and read digits out of the name only when
 * that fails. Zero or an empty result means that nothing was found.
 */
#include "font/glyph_list.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

namespace veltrip {
namespace {

// Offsets into one text keep the large table free of pointers that the loader would have to fix.
struct GlyphRow {
  uint16_t offset = 0;
  uint16_t length = 0;
  char16_t unicode = 0;
};

#include "font/tables/glyph_list.inc"

// Unused places in `substitutes` stay empty and mark the end of the list.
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

// Must stay sorted for the binary search in StdFont_IsControlGlyphName.
constexpr std::string_view kControlNames[] = {
    "ACK", "BEL", "BS",  "CAN", "CR",  "DC1", "DC2", "DC3", "DC4", "DEL", "DLE",
    "EM",  "ENQ", "EOT", "ESC", "ETB", "ETX", "FF",  "FS",  "GS",  "HT",  "LF",
    "NAK", "NUL", "RS",  "SI",  "SO",  "SOH", "STX", "SUB", "SYN", "US",  "VT"};

constexpr size_t kLongestControlName = 3;
// A cheap test that turns most names away before the search; the assertion below proves that it
// never rejects a listed one.
constexpr bool IsControlNameShape(std::string_view name) {
  return !name.empty() && name.size() <= kLongestControlName && name[0] >= 'A' && name[0] <= 'Z';
}
static_assert(std::ranges::all_of(kControlNames, IsControlNameShape));

constexpr std::string_view NameOf(const GlyphRow& row) {
  return {kGlyphNameText + row.offset, row.length};
}

// The index below reads the first byte of each name, so none may be empty.
static_assert(std::ranges::all_of(kGlyphsByName,
                                  [](const GlyphRow& row) { return row.length > 0; }));

// Where the names of each first byte begin, so that a search starts among those.
constexpr auto kFirstRowOfByte = [] {
  constexpr size_t kBytes = 256;
  // The extra last entry lets byte 255 find its end at byte + 1 like the others. A byte that
  // starts no name has equal bounds, hence an empty range.
  std::array<uint16_t, kBytes + 1> first{};
  size_t row = 0;
  for (size_t byte = 0; byte <= kBytes; ++byte) {
    while (row < std::size(kGlyphsByName) &&
           static_cast<uint8_t>(kGlyphNameText[kGlyphsByName[row].offset]) < byte) {
      ++row;
    }
    first[byte] = static_cast<uint16_t>(row);
  }
  return first;
}();

char16_t ListedUnicode(std::string_view name) {
  if (name.empty()) return 0;
  const auto byte = static_cast<uint8_t>(name[0]);
  const std::span<const GlyphRow> rows =
      std::span(kGlyphsByName)
          .subspan(kFirstRowOfByte[byte], kFirstRowOfByte[byte + 1] - kFirstRowOfByte[byte]);
  const auto row = std::ranges::lower_bound(rows, name, {}, NameOf);
  return row != rows.end() && NameOf(*row) == name ? row->unicode : 0;
}

// 0 unless the whole text is a hexadecimal number of 16 bits.
char16_t HexUnit(std::string_view digits) {
  uint16_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto result = std::from_chars(digits.data(), end, value, 16);
  // A number too large for 16 bits also ends at `end`, but from_chars then leaves `value` at 0.
  // "0041" gives 0x41, while "12345" gives 0.
  return result.ptr == end ? value : 0;
}

}  // namespace

char16_t StdFont_GlyphNameToUnicode(std::string_view name) {
  if (const char16_t value = ListedUnicode(name)) return value;
  // A suffix is dropped, so "A.small" is looked up as "A". A leading dot, as in ".notdef", is no
  // suffix, since nothing would remain.
  if (const size_t dot = name.find('.'); dot != 0 && dot != name.npos)
    return ListedUnicode(name.substr(0, dot));
  return name.starts_with('U') ? HexUnit(name.substr(1)) : 0;
}

char16_t GlyphNameToCharacter(std::string_view name) {
  constexpr std::string_view kPrefix = "uni";
  constexpr size_t kDigits = 4;
  if (const char16_t value = StdFont_GlyphNameToUnicode(name)) return value;
  name = name.substr(0, name.find('.'));
  // Exactly four digits are taken: "uni0041.alt" gives 0x41, but "uni00410042" gives 0.
  if (!name.starts_with(kPrefix) || name.size() != kPrefix.size() + kDigits) return 0;
  return HexUnit(name.substr(kPrefix.size()));
}

std::string_view StdFont_UnicodeToGlyphName(char32_t value) {
  // The second table holds row numbers ordered by character. Where several names share a
  // character, the row listed first wins.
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
  // The position in the table is the distance from the first code: "ffi" is at 3 and gives 0xFB03.
  return ligature != std::end(kLigatures) ? kFirstLigature + (ligature - kLigatures) : 0;
}

bool StdFont_IsControlGlyphName(std::string_view name) {
  return IsControlNameShape(name) && std::ranges::binary_search(kControlNames, name);
}

}  // namespace veltrip
