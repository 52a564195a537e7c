/*
 * Looks up the built-in metrics of a standard font by a name reduced to normal form. StdFont_Find
 * strips a leading slash, normalises the rest and compares it with the names in kStdFonts, which
 * are stored already normalised. Normalising removes separators and a vendor suffix, cuts off the
 * style, removes vendor letters that stood before the style, and puts the style back; each step
 * relies on the one before. A returned record is part of the constant table and is not to be
 * freed.
 */
#include "font/std_font.h"

#include <algorithm>

#include "font/font_flags.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

#include "font/tables/widths.inc"

using enum EncodingNumber;

// Text fonts start from one of these three and add kBold or kItalic; the Symbol and ZapfDingbats
// rows set kSymbolic instead.
constexpr uint32_t kSans = font_flag::kNonSymbolic;
constexpr uint32_t kMono = font_flag::kNonSymbolic | font_flag::kFixedPitch;
constexpr uint32_t kSerif = font_flag::kNonSymbolic | font_flag::kSerif;
constexpr uint32_t kBold = font_flag::kBold;
constexpr uint32_t kItalic = font_flag::kItalic;

struct StdFontRow {
  std::array<std::string_view, 3> names;  // normalised: its own, then its aliases
  StdFontRecord record;
};

// A name in the first braces must be spelled as StdFont_NormalizeName leaves it, capitals
// included, or it is never found: "Arial,Bold" is looked up as "ArialBold".
constexpr StdFontRow kStdFonts[] = {
    {{"Courier", "CourierNew"},
     {"Courier", 629, -157, {-23, -250, 715, 805}, kMono, kStandard, kCourierWidths}},
    {{"CourierBold", "CourierNewBold"},
     {"Courier-Bold",
      629,
      -157,
      {-113, -250, 749, 801},
      kMono | kBold,
      kStandard,
      kCourierBoldWidths}},
    {{"CourierBoldOblique", "CourierNewBoldItalic"},
     {"Courier-BoldOblique",
      629,
      -157,
      {-57, -250, 869, 801},
      kMono | kBold | kItalic,
      kStandard,
      kCourierBoldObliqueWidths}},
    {{"CourierOblique", "CourierItalic", "CourierNewItalic"},
     {"Courier-Oblique",
      629,
      -157,
      {-27, -250, 849, 805},
      kMono | kItalic,
      kStandard,
      kCourierObliqueWidths}},
    {{"Helvetica", "Arial"},
     {"Helvetica", 718, -207, {-166, -225, 1000, 931}, kSans, kStandard, kHelveticaWidths}},
    {{"HelveticaBold", "ArialBold"},
     {"Helvetica-Bold",
      718,
      -207,
      {-170, -228, 1003, 962},
      kSans | kBold,
      kStandard,
      kHelveticaBoldWidths}},
    {{"HelveticaBoldOblique", "HelveticaBoldItalic", "ArialBoldItalic"},
     {"Helvetica-BoldOblique",
      718,
      -207,
      {-174, -228, 1114, 962},
      kSans | kBold | kItalic,
      kStandard,
      kHelveticaBoldObliqueWidths}},
    {{"HelveticaOblique", "HelveticaItalic", "ArialItalic"},
     {"Helvetica-Oblique",
      718,
      -207,
      {-170, -225, 1116, 931},
      kSans | kItalic,
      kStandard,
      kHelveticaObliqueWidths}},
    {{"Symbol"},
     {"Symbol", 673, 0, {-180, -293, 1090, 1010}, font_flag::kSymbolic, kSymbol, kSymbolWidths}},
    {{"TimesBold", "TimesNewRomanBold"},
     {"Times-Bold",
      683,
      -217,
      {-168, -218, 1000, 935},
      kSerif | kBold,
      kStandard,
      kTimesBoldWidths}},
    {{"TimesBoldItalic", "TimesNewRomanBoldItalic"},
     {"Times-BoldItalic",
      683,
      -217,
      {-200, -218, 996, 921},
      kSerif | kBold | kItalic,
      kStandard,
      kTimesBoldItalicWidths}},
    {{"TimesItalic", "TimesNewRomanItalic"},
     {"Times-Italic",
      683,
      -217,
      {-169, -217, 1010, 883},
      kSerif | kItalic,
      kStandard,
      kTimesItalicWidths}},
    {{"TimesRoman", "TimesNewRoman"},
     {"Times-Roman", 683, -217, {-168, -218, 1000, 898}, kSerif, kStandard, kTimesRomanWidths}},
    {{"ZapfDingbats"},
     {"ZapfDingbats",
      692,
      0,
      {-1, -143, 981, 820},
      font_flag::kSymbolic,
      kZapfDingbats,
      kZapfDingbatsWidths}},
};

// A longer suffix stands before the shorter one it ends with. If "Italic" came before
// "BoldItalic", "ArialBoldItalic" would split into "ArialBold" and "Italic".
constexpr std::string_view kStyleSuffixes[] = {"BoldOblique", "BoldItalic", "BoldIt", "Oblique",
                                               "Italic",      "Bold",       "Regular"};

// After most capitals the letters are taken to be the end of an abbreviation, and stay.
void CutVendorSuffixes(std::string& name, std::initializer_list<std::string_view> suffixes) {
  for (const std::string_view suffix : suffixes) {
    // A name that is nothing but the suffix stays whole, which also keeps rest - 1 in range below.
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
    const size_t rest = name.size() - suffix.size();
    // Only 'B' to 'Y' prevent the cut. "ArialMT" loses "MT" after 'l', but "TimesNewRomanPSMT"
    // keeps it after 'S', so that ending needs its own entry, "PSMT".
    if (name[rest - 1] < 'B' || name[rest - 1] > 'Y') name.resize(rest);
  }
}

// Shortens the name in place and returns the style as it was spelled there, or an empty string
// when none matches.
std::string CutStyleSuffix(std::string& name) {
  for (const std::string_view suffix : kStyleSuffixes) {
    if (name.size() <= suffix.size()) continue;
    const size_t rest = name.size() - suffix.size();
    if (!EqualsIgnoreCase(std::string_view(name).substr(rest), suffix)) continue;
    std::string style = name.substr(rest);
    name.resize(rest);
    return style;
  }
  return {};
}

// "BoldIt" becomes "Bold Italic".
std::string InSeparateWords(const std::string& style) {
  constexpr std::string_view kWeight = "Bold";
  // A plain "Bold", or a style that does not begin with it, such as "Italic", is one word already.
  if (style.size() == kWeight.size() || !StartsWithIgnoreCase(style, kWeight)) return style;
  const std::string slope = style.substr(kWeight.size());
  return "Bold " + slope + (EqualsIgnoreCase(slope, "It") ? "alic" : "");
}

}  // namespace

std::string StdFont_NormalizeNameSep(std::string_view name, std::string_view separator) {
  std::string result(name);
  std::erase_if(result, [](char c) { return c == ',' || c == '-' || c == ' '; });
  // In "TimesNewRomanPS-BoldMT" this removes "MT" so that "Bold" comes last; once the style is
  // cut, the second call removes "PS", and the result is "TimesNewRomanBold".
  CutVendorSuffixes(result, {"MT", "ITC"});
  const std::string style = CutStyleSuffix(result);
  CutVendorSuffixes(result, {"PSMT", "MT", "PS"});
  if (style.empty() || EqualsIgnoreCase(style, "Regular")) return result;
  // Only a single space as separator splits the style and completes "It"; with an empty one
  // "BoldIt" stays as it is.
  return result.append(separator).append(separator == " " ? InSeparateWords(style) : style);
}

std::string StdFont_NormalizeName(std::string_view name) {
  return StdFont_NormalizeNameSep(name, "");
}

int StdFont_CompareNames(std::string_view a, std::string_view b) {
  // The string comparison may return any integer, of which only the sign is kept.
  return std::clamp(StdFont_NormalizeName(a).compare(StdFont_NormalizeName(b)), -1, 1);
}

const StdFontRecord* StdFont_Find(std::string_view name) {
  const std::string key = StdFont_NormalizeName(WithoutSlash(name));
  // Names such as "/" or "-" come out empty and would otherwise match the unused, empty alias slot
  // of the first row.
  if (key.empty()) return nullptr;
  for (const StdFontRow& row : kStdFonts) {
    if (std::ranges::find(row.names, key) != row.names.end()) return &row.record;
  }
  return nullptr;
}

}  // namespace veltrip
