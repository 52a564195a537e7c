/*
 * Finds the CMap and the character collection of a font from its name, and builds the names and
 * codes that describe them. CMapForFont asks the PPD table for the stripped name, then tries the
 * CMap names of kCollections as endings, then the default setting, and ConverterOf turns the
 * choice into a character map. The PPD table is shared by all calls. The sign of a code carries
 * the writing direction.
 */
#include "ps/font/font_info.h"

#include <cstdlib>
#include <map>

#include "font/charset.h"
#include "font/cid_collection.h"
#include "font/unit_maps.h"
#include "font/wide_cmap.h"
#include "runtime/settings.h"
#include "runtime/text.h"
#include "stream/services.h"

namespace veltrip {
namespace {

struct Collection {
  std::string_view name;
  int code = 0;
  std::string_view cmaps;  // the predefined ones, separated by blanks
};

// The WinCharSetFFFF entry has to stay last, because CollectionOf takes it by position. For other
// texts CollectionOf returns the first entry whose name begins with the text, so "Japan" finds
// Japan1 and not Japan2.
constexpr Collection kCollections[] = {
    {"Identity", charset::kIdentity, "Identity-H Identity-V"},
    {"Japan1", charset::kShiftJis,
     "UniJISPro-UCS2-HW-V UniJISX0213-UTF32-H UniJISX0213-UTF32-V UniJIS-UCS2-HW-H "
     "UniJIS-UCS2-HW-V UniJISPro-UCS2-V UniJISPro-UTF8-V Adobe-Japan1-0 Adobe-Japan1-1 "
     "Adobe-Japan1-2 Adobe-Japan1-3 Adobe-Japan1-4 Adobe-Japan1-5 UniJIS-UTF16-H "
     "UniJIS-UTF16-V UniJIS-UTF32-H UniJIS-UTF32-V UniJIS-UCS2-H UniJIS-UCS2-V UniJIS-UTF8-H "
     "UniJIS-UTF8-V 90msp-RKSJ-H 90msp-RKSJ-V 78ms-RKSJ-H 78ms-RKSJ-V 83pv-RKSJ-H 90ms-RKSJ-H "
     "90ms-RKSJ-V 90pv-RKSJ-H 90pv-RKSJ-V Add-RKSJ-H Add-RKSJ-V Ext-RKSJ-H Ext-RKSJ-V "
     "78-RKSJ-H 78-RKSJ-V 78-EUC-H 78-EUC-V Hiragana Katakana Hankaku RKSJ-H RKSJ-V Add-H "
     "Add-V EUC-H EUC-V Ext-H Ext-V NWP-H NWP-V 78-H 78-V H V"},
    {"Japan2", charset::kShiftJis,
     "UniHojo-UTF16-H UniHojo-UTF16-V UniHojo-UTF32-H UniHojo-UTF32-V Adobe-Japan2-0 "
     "UniHojo-UCS2-H UniHojo-UCS2-V UniHojo-UTF8-H UniHojo-UTF8-V Hojo-EUC-H Hojo-EUC-V Hojo-H"
     " Hojo-V"},
    {"Korea1", charset::kHangul,
     "Adobe-Korea1-0 Adobe-Korea1-1 Adobe-Korea1-2 KSCms-UHC-HW-H KSCms-UHC-HW-V UniKS-UTF16-H"
     " UniKS-UTF16-V UniKS-UTF32-H UniKS-UTF32-V UniKS-UCS2-H UniKS-UCS2-V UniKS-UTF8-H "
     "UniKS-UTF8-V KSC-Johab-H KSC-Johab-V KSCms-UHC-H KSCms-UHC-V KSCpc-EUC-H KSCpc-EUC-V "
     "KSC-EUC-H KSC-EUC-V KSC-H KSC-V"},
    {"CNS1", charset::kBig5,
     "UniCNS-UTF16-H UniCNS-UTF16-V UniCNS-UTF32-H UniCNS-UTF32-V UniCNS-UCS2-H UniCNS-UCS2-V "
     "UniCNS-UTF8-H UniCNS-UTF8-V Adobe-CNS1-0 Adobe-CNS1-1 Adobe-CNS1-2 Adobe-CNS1-3 "
     "Adobe-CNS1-4 ETenms-B5-H ETenms-B5-V HKgccs-B5-H HKgccs-B5-V HKm314-B5-H HKm314-B5-V "
     "HKm471-B5-H HKm471-B5-V HKdla-B5-H HKdla-B5-V HKdlb-B5-H HKdlb-B5-V HKscs-B5-H "
     "HKscs-B5-V CNS-EUC-H CNS-EUC-V ETHK-B5-H ETHK-B5-V ETen-B5-H ETen-B5-V B5pc-H B5pc-V "
     "CNS1-H CNS1-V CNS2-H CNS2-V B5-H B5-V"},
    {"GB1", charset::kGb2312,
     "UniGB-UTF16-H UniGB-UTF16-V UniGB-UTF32-H UniGB-UTF32-V UniGB-UCS2-H UniGB-UCS2-V "
     "UniGB-UTF8-H UniGB-UTF8-V Adobe-GB1-0 Adobe-GB1-1 Adobe-GB1-2 Adobe-GB1-3 Adobe-GB1-4 "
     "GBTpc-EUC-H GBTpc-EUC-V GBKp-EUC-H GBKp-EUC-V GBpc-EUC-H GBpc-EUC-V GBK-EUC-H GBK-EUC-V "
     "GBT-EUC-H GBT-EUC-V GB-EUC-H GB-EUC-V GBK2K-H GBK2K-V GBT-H GBT-V GB-H GB-V"},
    {"WinCharSetFFFF", charset::kGlyphIndexes,
     "WinCharSetFFFF-H2 WinCharSetFFFF-V2 WinCharSetFFFF-H WinCharSetFFFF-V"},
};

// The CMap of a font, and the collection that it belongs to.
struct CMapChoice {
  std::string name;
  const Collection* collection = nullptr;
};

// By font name. It is read when the class is first used, and does not change.
using PpdFile = std::map<std::string, CMapChoice, std::less<>>;
// Owned here: FactoryInit allocates it and FactoryDone frees it. It stays null when the setting is
// absent or its file does not open.
constinit const PpdFile* ppd_fonts = nullptr;

// From a text such as "Adobe-Japan1-2".
const Collection* CollectionOf(std::string_view character_set) {
  if (character_set.starts_with("WinCharSet")) return std::end(kCollections) - 1;
  if (character_set != "Identity") {
    // For "Adobe-Japan1-2" the first cut leaves "Japan1-2" and the second yields "Japan1". A text
    // with fewer than two hyphens, such as "Adobe-Japan1", gives null.
    TakeUntil(character_set, '-');
    if (!Contains(character_set, "-")) return nullptr;
    character_set = TakeUntil(character_set, '-');
  }
  for (const Collection& collection : kCollections) {
    if (collection.name.starts_with(character_set)) return &collection;
  }
  return nullptr;
}

// A line reads: *Font Ryumin-Light: 83pv-RKSJ-H "(003.002)" Adobe-Japan1-1 ROM
void AddPpdLine(PpdFile& fonts, std::string line) {
  constexpr std::string_view kKeyword = "*Font ";
  constexpr size_t kWordCount = 4;
  if (!line.starts_with(kKeyword)) return;
  // The quoted part may hold blanks, so it goes before the line is split; otherwise the collection
  // might not be the third word. The line above leaves "Ryumin-Light:", "83pv-RKSJ-H",
  // "Adobe-Japan1-1" and "ROM", just the four words needed.
  const size_t quote = line.find('"');
  if (const size_t end = line.find('"', quote + 1); quote != line.npos && end != line.npos)
    line.erase(quote, end + 1 - quote);
  const auto words = SplitWords(std::string_view(line).substr(kKeyword.size()));
  if (words.size() < kWordCount) return;
  std::string name(words[0]);
  std::erase(name, ':');
  // A line of an unknown collection is dropped, and a later line for the same font replaces an
  // earlier one.
  if (const Collection* collection = CollectionOf(words[2]))
    fonts.insert_or_assign(name, CMapChoice{std::string(words[1]), collection});
}

// Without the prefix and the number that some producers add.
std::string_view StripName(std::string_view name) {
  constexpr std::string_view kPrefix = "pdf-";
  if (name.starts_with(kPrefix)) name.remove_prefix(kPrefix.size());
  // A last part that reads as a number other than 0 is cut: "pdf-Ryumin-Light-H-12" becomes
  // "Ryumin-Light-H", while a name that ends in "-H" or "-0" keeps its ending.
  const size_t hyphen = name.rfind('-');
  const bool numbered = hyphen != name.npos && ParseInt(name.substr(hyphen + 1)).value_or(0) != 0;
  return numbered ? name.substr(0, hyphen) : name;
}

// The longest name of a predefined CMap that ends the font's name after a '-'.
CMapChoice FindCMapSuffix(std::string_view font_name) {
  CMapChoice best;
  for (const Collection& collection : kCollections) {
    for (const std::string_view cmap : SplitWords(collection.cmaps)) {
      const bool matches = font_name.size() > cmap.size() && font_name.ends_with(cmap) &&
                           font_name[font_name.size() - cmap.size() - 1] == '-';
      // Short names end longer ones: "Song-UniGB-UCS2-H" ends in "H" of Japan1 and in
      // "UniGB-UCS2-H" of GB1, and the length makes GB1 win whatever the order of the table.
      if (matches && cmap.size() > best.name.size()) best = {std::string(cmap), &collection};
    }
  }
  return best;
}

// `suffix` has to come from FindCMapSuffix for this same name, or the subtraction could wrap.
// "Ryumin-Light-83pv-RKSJ-H" has 24 characters, and 24 - (11 + 1) leaves the 12 of "Ryumin-Light".
// Without a collection the whole name stays.
std::string WithoutSuffix(std::string_view font_name, const CMapChoice& suffix) {
  return std::string(
      font_name.substr(0, font_name.size() - (suffix.collection ? suffix.name.size() + 1 : 0)));
}

// Needs a choice that has a collection. The result is null when LoadCMap finds no CMap of that
// name.
Ref<CharMap> ConverterOf(const CMapChoice& choice) {
  if (choice.collection->code == charset::kIdentity) return ProperToNativeMap::New();
  if (choice.collection->code == charset::kGlyphIndexes) return WideCMap::NewNative(choice.name);
  return FontInfo::LoadCMap(choice.name).converter;
}

}  // namespace

void FontInfo::FactoryInit() {
  constexpr size_t kMaxLineLength = 255;
  const std::optional<std::string> path = ini_GetString("PPDFile");
  const Ref<FFs> file = path ? FFS_Open(*path) : nullptr;
  if (!file) return;
  PpdFile fonts;
  for (std::string line; FFS_ReadLine(*file, line, kMaxLineLength);) AddPpdLine(fonts, line);
  ppd_fonts = new PpdFile(std::move(fonts));
}

void FontInfo::FactoryDone() { delete std::exchange(ppd_fonts, nullptr); }

FontCMap FontInfo::CMapForFont(std::string_view font_name, bool use_default) {
  // Has to come before ppd_fonts is read, since FactoryInit fills that table.
  Class();
  const std::string_view name = StripName(font_name);
  FontCMap result = {.base_name = std::string(name)};
  CMapChoice choice;
  if (ppd_fonts && ppd_fonts->contains(name)) {
    choice = ppd_fonts->find(name)->second;
  } else {
    choice = FindCMapSuffix(name);
    result.base_name = WithoutSuffix(name, choice);
  }
  // The added '-' lets the setting pass as a font's ending, as in "-90ms-RKSJ-H"; without a
  // setting the lone "-" matches nothing. The base name is set by now and loses nothing to this
  // CMap.
  if (!choice.collection && use_default)
    choice = FindCMapSuffix("-" + ini_GetString("PPDDefaultEncoding").value_or(""));
  if (!choice.collection) return result;
  // "V2" is for WinCharSetFFFF-V2, the one vertical name in the table that does not end in 'V'.
  const bool vertical = choice.name.ends_with('V') || choice.name.ends_with("V2");
  result.code = vertical ? -choice.collection->code : choice.collection->code;
  result.converter = ConverterOf(choice);
  return result;
}

FontCMap FontInfo::LoadCMap(std::string_view cmap_name) {
  const Ref<WideCMap> cmap = WideCMap::New(cmap_name);
  if (!cmap) return {};
  return {cmap->GetCodeToUnicodeMap(), cmap->GetCharset()};
}

std::optional<CidSystemInfo> FontInfo::CIDSystemInfo(std::string_view font_name, int code) {
  const std::string name(StripName(font_name));
  const std::string direction = code < 0 ? "-V" : "-H";
  if (std::abs(code) == charset::kGlyphIndexes)
    return CidSystemInfo{name, name, "Identity" + direction, "Windows", "GID"};
  const CidCollection* collection = CidCollection::OfCharset(std::abs(code));
  if (!collection) return std::nullopt;
  // The CMap in the font's name gives way to the collection's own CMap from Unicode. Its direction
  // follows the sign of `code`, not the ending of the name.
  const std::string base_name = WithoutSuffix(name, FindCMapSuffix(name));
  const std::string cmap = std::string(collection->from_unicode) + direction;
  return CidSystemInfo{
      base_name + "-" + cmap, base_name, cmap, "Adobe", std::string(collection->ordering),
      collection->supplement};
}

int FontInfo::CodeForCollection(std::string_view registry, std::string_view ordering,
                                bool vertical) {
  const CidCollection* collection = CidCollection::OfOrdering(ordering);
  // The ordering is compared once more, so that nothing but an exact match gets a code.
  if (registry != "Adobe" || !collection || collection->ordering != ordering) return 0;
  return vertical ? -collection->charset : collection->charset;
}

Ref<CharMap> FontInfo::CollectionCMap(int code) {
  const CidCollection* collection =
      CidCollection::OfCharset(code < 0 && code != INT32_MIN ? -code : code);
  return collection ? WideCMap::NewNative(collection->to_unicode) : nullptr;
}

}  // namespace veltrip
