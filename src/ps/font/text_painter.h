// Paints the characters of one base font: as device text where the driver can show it, otherwise
// glyph by glyph. It also tells the driver what the text was, if the driver wants to know.
#pragma once

#include <optional>
#include <string_view>

#include "ps/font/glyph_engine.h"

namespace veltrip {

// Consecutive characters of one font.
struct PsTextRun {
  std::u32string_view codes;
  bool wide = false;    // the codes are not simply the bytes of a string
  PsObject glyph_name;  // of the one character that `glyphshow` shows; otherwise null

  PsCharacter At(size_t index) const { return {codes[index], glyph_name}; }
  PsTextRun Single(size_t index) const { return {codes.substr(index, 1), wide, glyph_name}; }
};

class TextPainter {
 public:
  // `spacing` is in user space.
  TextPainter(PsiContext& ctx, const PsFont& font,
              const std::optional<DvTextSpacing>& spacing = {});

  // From a point of the device; returns where the text ends.
  GxPoint Paint(const PsTextRun& run, GxPoint start);

 private:
  GxPoint Spacing(char32_t code) const;
  GxPoint DrawRun(const PsTextRun& run, GxPoint start);
  bool MayUseDeviceText() const;
  GxPoint SendText(const PsTextRun& run, GxPoint start);
  std::optional<GxPoint> SendTextOnce(const PsTextRun& run, GxPoint start);
  void SendTextData(const PsTextRun& run, GxPoint start, GxPoint end);
  GxPoint DrawDeviceGlyph(const PsCharacter& character, GxPoint origin);
  GxPoint Measure(const PsCharacter& character);
  bool FillPaint(DvTextPaint& paint) const;

  PsiContext& ctx_;
  const PsFont& font_;
  std::optional<DvTextSpacing> spacing_;
  DvTextSpacing device_spacing_;
  GlyphEngine engine_;
};

}  // namespace veltrip
