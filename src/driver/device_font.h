// The choice of a driver's own font to stand for a font of a PDF document.
#pragma once

#include <optional>
#include <string_view>

#include "driver/dv_context.h"
#include "font/fnt.h"

namespace veltrip {

DvSymbolSet SymbolSetOf(const Fnt& font);
// By code; none for a font without an encoding.
std::span<const std::string_view> GlyphNamesOf(Fnt& font);

class DeviceFont {
 public:
  explicit DeviceFont(DvContext& context);

  // Finds out whether the driver has a font that may stand for this one.
  void Check(Fnt* font);
  // Also loads it and sets it for that text matrix, if asked in its vertical form.
  void Select(Fnt* font, const GxMatrix& text_matrix, bool vertical_form = false);
  // Names the font under which the driver caches the glyphs that follow.
  void SelectCache(Fnt& font, const GxMatrix& text_matrix);

  bool IsUsable() const { return usable_; }
  // These describe the font that was last selected.
  const GxMatrix& GetFontMatrix() const { return font_matrix_; }
  int GetCodeKind() const { return code_kind_; }

 private:
  // The code kind to go by, or nothing when no device font may be used.
  std::optional<int> Admit(Fnt& font) const;
  bool MaySubstitute(const Fnt& font, int code_kind) const;
  bool TryNames(Fnt* font, FunctionRef<bool(std::string_view name, int code_kind)> attempt);
  bool Ask(DvFontOperation operation, DvFontArgs& args);
  DvFontArgs Describe(Fnt& font, std::string_view name, int code_kind) const;

  DvContext& context_;
  bool unicode_dingbats_ = false;
  bool usable_ = false;
  GxMatrix font_matrix_;
  int code_kind_ = 0;
};

}  // namespace veltrip
