/*
 * Opens fonts by name, from one catalogue for the process and a map of opened faces for each
 * thread. OpenFont follows aliases through FindFile to a location, clones the face kept for it and
 * applies the encoding to the clone. When a name leads to no face, its standard name is tried.
 * Lookups and additions go through WithCatalogue, which holds the mutex.
 */
#include "font/fnt_files.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "font/fnt_ft.h"
#include "font/font_catalogue.h"
#include "font/std_font.h"
#include "platform/installed_fonts.h"
#include "runtime/thread_var.h"
#include "stream/search_path.h"

namespace veltrip {
namespace {

// A host's catalogue file is read instead of ours.
constexpr std::string_view kCatalogueFiles[] = {"fonts.win", "fonts.dat"};
// Styles that a font's name leaves out, beside the "Regular" that is dropped from every name.
constexpr std::string_view kPlainStyles[] = {"Book", "Normal", "Roman"};
constexpr size_t kMaxOpenFonts = 64;

struct SharedCatalogue {
  Ref<FontCatalogue> entries = FontCatalogue::BuiltIn();
  std::optional<int> installed_count;  // once the installed fonts have been added
};

// Not a spin lock: listing the installed fonts takes a while.
constinit std::mutex catalogue_mutex;
constinit SharedCatalogue* shared_catalogue = nullptr;

// By location. Null for one that does not open.
constinit ThreadVar<std::map<std::string, Ref<FntFT>>> open_fonts;

// Class() runs first, since shared_catalogue is used unchecked and must exist by then. The mutex
// is not recursive, so `work` must not call FindFile, AddEntry or anything else that comes back
// here.
template <typename Work>
auto WithCatalogue(Work work) {
  FntFiles::Class();
  const std::lock_guard lock(catalogue_mutex);
  return work(*shared_catalogue);
}

// Known names are left alone, so catalogue entries win over installed fonts. Face 2 of a.ttc, with
// family Foo and style Book, is entered as a.ttc[2] under both "Foo Book" and "Foo".
void AddInstalledFont(FontCatalogue& catalogue, const platform::InstalledFont& font) {
  if (font.path.find_first_of(",[();") != font.path.npos) return;  // no location can say it
  const std::string file = Format("%s[%d]", font.path, font.face_index);
  const auto add = [&](const std::string& name) {
    if (!catalogue.Find(name)) catalogue.AddMapping(name, file);
  };
  add(font.family + " " + font.style);
  if (std::ranges::find(kPlainStyles, font.style) != std::end(kPlainStyles)) add(font.family);
}

int AddInstalledFonts(SharedCatalogue& catalogue) {
  if (!catalogue.installed_count) {
    const std::vector<platform::InstalledFont> fonts = platform::ListInstalledFonts();
    for (const platform::InstalledFont& font : fonts) AddInstalledFont(*catalogue.entries, font);
    // Set last, so that a listing that raises is tried again. It includes fonts that were skipped
    // or already known.
    catalogue.installed_count = static_cast<int>(fonts.size());
  }
  return *catalogue.installed_count;
}

Ref<FntFT> OpenLocation(std::string_view location) {
  for (const FontFile& file : FontFile::ParseLocation(location)) {
    Ref<FntFT> font = FntFT::OpenFile(file.path, file.face_index);
    if (!font) continue;
    if (file.bold) font->SetSyntheticBold();
    if (file.italic) font->SetSyntheticItalic();
    return font;
  }
  return nullptr;
}

// A location that fails is kept as null and not tried again until the map is emptied, which
// happens as a whole when a 65th location arrives. Callers get clones because they go on to change
// the name and the encoding.
Ref<FntFT> CloneOfOpenFont(const std::string& location) {
  auto& fonts = open_fonts.Get();
  if (!fonts.contains(location)) {
    if (fonts.size() == kMaxOpenFonts) fonts.clear();
    fonts.emplace(location, OpenLocation(location));
  }
  const Ref<FntFT>& font = fonts.at(location);
  return font ? font->Clone() : nullptr;
}

// Each alias or standard name costs a step, so names that lead in a circle end in null. The font
// is given the last name reached, not the alias first asked for.
Ref<FntFT> OpenByName(std::string_view name, int steps) {
  if (steps > FontCatalogue::kMaxAliasSteps) return nullptr;
  if (const std::optional<std::string> value = FntFiles::FindFile(name)) {
    if (FontCatalogue::IsAlias(*value)) return OpenByName(*value, steps + 1);
    if (Ref<FntFT> font = CloneOfOpenFont(*value)) {
      font->SetName(name);
      return font;
    }
  }
  const StdFontRecord* standard = StdFont_Find(name);
  // Stops when the name already is the standard one, since another round would repeat the same
  // failed search.
  if (!standard || StdFont_CompareNames(standard->name, WithoutSlash(name)) == 0) return nullptr;
  return OpenByName(standard->name, steps + 1);
}

}  // namespace

void FntFiles::FactoryInit() {
  auto catalogue = std::make_unique<SharedCatalogue>();
  for (const std::string_view name : kCatalogueFiles) {
    const std::optional<std::string> path = FFS_ApplySearchPath(name);
    // A file that is not found or does not load gives way to the next one.
    if (path && catalogue->entries->LoadMappingFile(*path)) break;
  }
  shared_catalogue = catalogue.release();
}

void FntFiles::FactoryDone() { delete std::exchange(shared_catalogue, nullptr); }

Ref<Fnt> FntFiles::OpenFont(std::string_view name, const CharEnc* encoding) {
  const Ref<FntFT> font = OpenByName(name, 0);
  if (font) font->ApplyEncoding(encoding);
  return font;
}

Ref<Fnt> FntFiles::DefaultHorizontalFont(int charset) { return New(Format("HFONT[%d]", charset)); }

Ref<Fnt> FntFiles::DefaultVerticalFont(int charset) { return New(Format("VFONT[%d]", charset)); }

std::optional<std::string> FntFiles::FindFile(std::string_view name) {
  return WithCatalogue([&](SharedCatalogue& catalogue) {
    // Only a miss pays for listing the installed fonts; once that has succeeded, later misses find
    // installed_count set.
    if (!catalogue.entries->Find(name)) AddInstalledFonts(catalogue);
    return catalogue.entries->Find(name);
  });
}

bool FntFiles::AddEntry(std::string_view name, std::string_view location) {
  return WithCatalogue(
      [&](SharedCatalogue& catalogue) { return catalogue.entries->AddMapping(name, location); });
}

bool FntFiles::AddEntryResolved(std::string_view name, std::string_view location) {
  return WithCatalogue([&](SharedCatalogue& catalogue) {
    const bool alias = catalogue.entries->AddMapping(name, location);
    // Done under the same lock as the addition, so no other thread finds the alias still
    // unresolved.
    if (alias) catalogue.entries->ResolveAliases();
    return alias;
  });
}

int FntFiles::FromRegistry() { return WithCatalogue(AddInstalledFonts); }

}  // namespace veltrip
