// The host's map from font names to font files, the last resort for a composite font that is not
// embedded. The settings "FontMappingFile" and "FontDir" name it and the folder of its files.
#pragma once

#include <string_view>

#include "font/fnt.h"

namespace veltrip {

struct FontSubstitution {
  // One map serves the process. These two run under the class registry's lock.
  static void Load();
  static void Unload();

  // The file that the map has for the name or for "Default", or else a file of that very name in
  // the font folder. Null without a map, and when neither opens.
  static Ref<Fnt> Open(std::string_view font_name);
};

}  // namespace veltrip
