// Ties fonts whose names end in the name of a CMap, such as Ryumin-Light-83pv-RKSJ-H, to that CMap
// and its character collection. The PPD file of the setting "PPDFile" can name them instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "font/char_map.h"

namespace veltrip {

struct FontCMap {
  Ref<CharMap> converter;  // the font's codes to native units; null when there is no such CMap
  int code = 0;            // one of the charset values, negated for vertical writing
  std::string base_name;   // the font's name without the CMap's
};

struct CidSystemInfo {
  std::string font_name;
  std::string base_name;
  std::string cmap_name;
  std::string registry;
  std::string ordering;
  int supplement = 0;
};

class FontInfo final : public Generic {
  GCO_CLASS(FontInfo, Generic);

 public:
  // With `use_default`, a name that says no CMap gets that of the setting "PPDDefaultEncoding".
  static FontCMap CMapForFont(std::string_view font_name, bool use_default);
  static FontCMap LoadCMap(std::string_view cmap_name);
  static std::optional<CidSystemInfo> CIDSystemInfo(std::string_view font_name, int code);
  // 0 for an unknown collection.
  static int CodeForCollection(std::string_view registry, std::string_view ordering, bool vertical);
  // The collection's CIDs to Unicode; may be null.
  static Ref<CharMap> CollectionCMap(int code);

 private:
  static void FactoryInit();
  static void FactoryDone();
};

}  // namespace veltrip
