#include "font/font_catalogue.h"

#include <algorithm>

#include "font/std_font.h"
#include "platform/process.h"
#include "runtime/text.h"
#include "stream/search_path.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr size_t kMaxLineLength = 255;

constexpr std::string_view kBuiltInLines[] = {
    "Times-Roman /TimesNewRoman",
    "Times-Italic /TimesNewRomanItalic",
    "Times-Bold /TimesNewRomanBold",
    "Times-BoldItalic /TimesNewRomanBoldItalic",
    "Helvetica /Arial",
    "Helvetica-Bold /ArialBold",
    "Helvetica-Oblique /ArialItalic",
    "Helvetica-BoldOblique /ArialBoldItalic",
    "Courier /CourierNew",
    "Courier-Oblique /CourierNewItalic",
    "Courier-Bold /CourierNewBold",
    "Courier-BoldOblique /CourierNewBoldItalic",
    "TimesNewRoman fonts/NimbusRoman-Regular.t1",
    "TimesNewRomanItalic fonts/NimbusRoman-Italic.t1",
    "TimesNewRomanBold fonts/NimbusRoman-Bold.t1",
    "TimesNewRomanBoldItalic fonts/NimbusRoman-BoldItalic.t1",
    "Arial fonts/NimbusSans-Regular.t1",
    "ArialItalic fonts/NimbusSans-Italic.t1",
    "ArialBold fonts/NimbusSans-Bold.t1",
    "ArialBoldItalic fonts/NimbusSans-BoldItalic.t1",
    "CourierNew fonts/NimbusMonoPS-Regular.t1",
    "CourierNewItalic fonts/NimbusMonoPS-Italic.t1",
    "CourierNewBold fonts/NimbusMonoPS-Bold.t1",
    "CourierNewBoldItalic fonts/NimbusMonoPS-BoldItalic.t1",
    "Symbol fonts/StandardSymbolsPS.t1",
    "ZapfDingbats fonts/D050000L.t1",
};

std::string KeyOf(std::string_view name) { return StdFont_NormalizeName(WithoutSlash(name)); }

// Replaces a leading "%NAME%" by the value of that environment variable, if it is set.
void ExpandVariable(std::string& text) {
  const size_t end = text.find('%', 1);
  if (!text.starts_with('%') || end == text.npos) return;
  const std::string value = platform::EnvironmentVariable(text.substr(1, end - 1));
  if (!value.empty()) text.replace(0, end + 1, value);
}

FontFile ParseAlternative(std::string_view text) {
  const size_t bracket = text.find('[');
  const size_t bold = text.find("+BOLD");
  const size_t italic = text.find("+ITALIC");
  const std::string_view name = Trim(text.substr(0, std::min({bracket, bold, italic})));
  return {.path = FFS_ApplySearchPath(name).value_or(std::string(name)),
          .face_index = bracket != text.npos ? ParseInt(text.substr(bracket + 1)).value_or(0) : 0,
          .bold = bold != text.npos,
          .italic = italic != text.npos};
}

}  // namespace

std::vector<FontFile> FontFile::ParseLocation(std::string_view location) {
  std::vector<FontFile> files;
  while (!location.empty()) files.push_back(ParseAlternative(TakeUntil(location, ',')));
  return files;
}

Ref<FontCatalogue> FontCatalogue::BuiltIn() {
  Ref<FontCatalogue> catalogue = Make<FontCatalogue>();
  for (const std::string_view line : kBuiltInLines) catalogue->AddLine(line);
  catalogue->ResolveAliases();
  return catalogue;
}

bool FontCatalogue::IsAlias(std::string_view value) { return value.rfind('/') == 0; }

bool FontCatalogue::AddMapping(std::string_view name, std::string_view location) {
  std::string value(location);
  std::erase_if(value, [](char c) { return c == '(' || c == ')' || c == ';'; });
  value = Trim(value);
  const bool alias = IsAlias(value);
  if (!alias) ExpandVariable(value);
  entries_.insert_or_assign(KeyOf(name), std::move(value));
  return alias;
}

bool FontCatalogue::AddLine(std::string_view line) {
  if (line.starts_with('%')) return false;
  if (const size_t equals = line.find('='); equals != line.npos)
    return AddMapping(line.substr(0, equals), line.substr(equals + 1));
  const std::string_view name = TakeWord(line);
  return !Trim(line).empty() && AddMapping(name, line);
}

bool FontCatalogue::LoadMappingFile(const std::string& path) {
  const Ref<FFs> file = FFS_Open(path);
  if (!file) return false;
  bool has_alias = false;
  for (std::string line; FFS_ReadLine(*file, line, kMaxLineLength);) has_alias |= AddLine(line);
  if (has_alias) ResolveAliases();
  return true;
}

void FontCatalogue::ResolveAliases() {
  for (auto& [name, value] : entries_) {
    std::optional<std::string> target = value;
    for (int step = 0; step < kMaxAliasSteps && target && IsAlias(*target); ++step)
      target = Find(*target);
    if (target && !IsAlias(*target)) value = *target;
  }
}

std::optional<std::string> FontCatalogue::Find(std::string_view name) const {
  const auto entry = entries_.find(KeyOf(name));
  if (entry == entries_.end()) return std::nullopt;
  return entry->second;
}

}  // namespace veltrip
