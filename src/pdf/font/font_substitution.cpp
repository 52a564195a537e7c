#include "pdf/font/font_substitution.h"

#include "font/fnt_ft.h"
#include "runtime/opt_db.h"
#include "runtime/settings.h"
#include "stream/search_path.h"

namespace veltrip {
namespace {

struct SubstitutionMap {
  std::string font_dir;  // joined with file names as it is
  Ref<rt_OptDB> files;
};

// Constant between Load and Unload.
constinit const SubstitutionMap* loaded_map = nullptr;

// Tries the name as given before looking along the search path.
Ref<rt_OptDB> LoadMapFile(const std::string& name) {
  if (Ref<rt_OptDB> map = rt_OptDB::Load(name)) return map;
  const auto found = FFS_ApplySearchPath(name);
  return found ? rt_OptDB::Load(*found) : nullptr;
}

// The last test recognises a drive letter, as in "C:x.ttf", where the colon is at index 1.
bool StandsAlone(std::string_view path) {
  return path.starts_with('/') || path.starts_with('\\') || path.find(':') == 1;
}

}  // namespace

void FontSubstitution::Load() {
  const auto font_dir = ini_GetString("FontDir");
  const auto map_name = ini_GetString("FontMappingFile");
  if (!font_dir || !map_name) return;
  Ref<rt_OptDB> files = LoadMapFile(*map_name);
  // A configured map that cannot be loaded gives way to one of the usual name.
  if (!files) files = LoadMapFile("font.map");
  if (files) loaded_map = new SubstitutionMap{*font_dir, files};
}

// The pointer is cleared as the map is freed, so Open then finds none.
void FontSubstitution::Unload() { delete std::exchange(loaded_map, nullptr); }

Ref<Fnt> FontSubstitution::Open(std::string_view font_name) {
  if (!loaded_map) return nullptr;
  const std::string* file = loaded_map->files->GetString(font_name);
  if (!file) file = loaded_map->files->GetString("Default");
  if (!file) return nullptr;
  // A mapped file that does not open is no final failure: the font's own name is tried next.
  if (Ref<Fnt> font = FntFT::New(StandsAlone(*file) ? *file : loaded_map->font_dir + *file)) {
    return font;
  }
  // The name comes from a document, so it must not lead out of the folder.
  if (!IsPlainFileName(font_name)) return nullptr;
  return FntFT::New(loaded_map->font_dir + std::string(font_name));
}

}  // namespace veltrip
