/*
 * Loads a private fontconfig configuration, copies the wanted properties of its system fonts into
 * plain structs, and sorts them. Nothing returned points into fontconfig's memory.
 */
#include "platform/installed_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <tuple>

namespace veltrip::platform {
namespace {

// Takes the first value only, or "" without one. The string belongs to the pattern, hence the
// copy.
std::string TextOf(const FcPattern* font, const char* property) {
  FcChar8* text = nullptr;
  if (FcPatternGetString(font, property, 0, &text) != FcResultMatch) return {};
  return reinterpret_cast<const char*>(text);
}

}  // namespace

std::vector<InstalledFont> ListInstalledFonts() {
  // A configuration of our own, so that a host's use of fontconfig is not disturbed.
  const std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(),
                                                                     FcConfigDestroy);
  // The set belongs to the configuration and must not be freed by itself.
  const FcFontSet* set = config ? FcConfigGetFonts(config.get(), FcSetSystem) : nullptr;
  std::vector<InstalledFont> fonts;
  for (int i = 0; set && i < set->nfont; ++i) {
    const FcPattern* pattern = set->fonts[i];
    FcBool has_outlines = FcFalse;
    FcPatternGetBool(pattern, FC_OUTLINE, 0, &has_outlines);
    InstalledFont font = {TextOf(pattern, FC_FAMILY), TextOf(pattern, FC_STYLE),
                          TextOf(pattern, FC_FILE)};
    // The result is ignored: without the property, the index stays 0.
    FcPatternGetInteger(pattern, FC_INDEX, 0, &font.face_index);
    if (has_outlines && !font.family.empty() && !font.path.empty()) fonts.push_back(font);
  }
  // Faces of one collection file follow each other by index.
  std::ranges::sort(fonts, {},
                    [](const InstalledFont& font) { return std::tie(font.path, font.face_index); });
  return fonts;
}

}  // namespace veltrip::platform
