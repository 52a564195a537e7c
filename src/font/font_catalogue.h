// A table from font names to font files or to other names, and the text format that fills it.
// FntFiles keeps the one that the process uses.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/object.h"

namespace veltrip {

// One alternative of a font location such as "a.ttc[1],b.ttf+BOLD".
struct FontFile {
  std::string path;  // with the search path applied
  int face_index = 0;
  bool bold = false;
  bool italic = false;

  static std::vector<FontFile> ParseLocation(std::string_view location);
};

class FontCatalogue final : public Generic {
  GCO_CLASS(FontCatalogue, Generic);

 public:
  // A longer chain of aliases is taken to be a loop.
  static constexpr int kMaxAliasSteps = 16;

  // The standard fonts under their usual names.
  static Ref<FontCatalogue> BuiltIn();
  // An alias is a '/' and a font name; with a second '/' it is a path.
  static bool IsAlias(std::string_view value);

  // Replaces any entry of the same normalised name. True when an alias was stored.
  bool AddMapping(std::string_view name, std::string_view location);
  // Adds the lines of a catalogue file. False when it cannot be opened.
  bool LoadMappingFile(const std::string& path);
  // Replaces each alias that leads to a location by that location.
  void ResolveAliases();
  std::optional<std::string> Find(std::string_view name) const;

 private:
  bool AddLine(std::string_view line);

  std::map<std::string, std::string, std::less<>> entries_;
};

}  // namespace veltrip
