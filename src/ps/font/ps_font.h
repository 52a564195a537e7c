// A font dictionary as the text engine sees it during one operator.
// Reading one takes a few lookups, so it is read afresh each time and never goes stale.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "font/builtin_encodings.h"
#include "ps/font/fonts.h"

namespace veltrip {

struct DeviceEncoding;

// The values of FontType. A dictionary may hold any other, which cannot be shown.
enum class PsFontType : int32_t {
  kComposite = 0,
  kType1 = 1,
  kType3 = 3,
  kType4 = 4,
  kCidType1 = 9,
  kCidTrueType = 11,
  kGlyphMasks = 33,
  kTrueType = 42,
};

// Who has the font's glyphs.
enum class FontHome {
  kInterpreter,
  kDevice,    // only the driver
  kEmbedded,  // both: the font was loaded into the driver
};

struct PsFont {
  // Raises invalidfont for anything but a dictionary with FontType and FontMatrix.
  static PsFont Read(PsiContext& ctx, const PsObject& font);

  PsDict& Dict() const { return object.AsDict(); }
  bool IsComposite() const {
    return type == PsFontType::kComposite && home == FontHome::kInterpreter;
  }
  // A literal name; .notdef where the encoding has none.
  PsObject GlyphName(PsiContext& ctx, char32_t code) const;
  // The first code with that name, else with .notdef, else 0.
  char32_t CodeOfName(const PsObject& name) const;
  // What CharStrings holds for the name, a substitute for it or .notdef; else invalidfont.
  PsObject FindCharString(PsiContext& ctx, const PsName& name) const;
  // Whether the font, before any scaling, has about a thousand glyph units to the em.
  bool HasSmallUnits(PsiContext& ctx) const;

  PsObject object;
  PsFontType type = PsFontType::kType1;
  FontHome home = FontHome::kInterpreter;
  GxMatrix matrix;  // glyph space to user space, through any composite fonts above this one
  std::span<const PsObject> encoding;
  PsDict* char_strings = nullptr;
  std::shared_ptr<const DeviceEncoding> device_encoding;  // once the font is set in the driver
};

// The current font, ready to be shown: a driver that takes fonts has been told of it.
PsFont PSFONT_SetupCurrentFont(PsiContext& ctx);
void PSFONT_SetCurrentFont(PsiContext& ctx, const PsObject& font);

// Runs one of a font's own procedures, with systemdict and the font on the dictionary stack.
void PSFONT_ExecuteInFont(PsiContext& ctx, const PsObject& font, const PsObject& procedure,
                          size_t operand_count);

// These raise invalidfont for a missing entry.
const PsObject& PSFONT_Require(const PsDict& dict, std::string_view key);
GxMatrix PSFONT_FontMatrix(PsiContext& ctx, const PsDict& font);
// The font that this one was scaled from, or else itself.
PsDict& PSFONT_OriginalFont(PsiContext& ctx, PsDict& font);
// Whether it scales as a matrix from thousandths does.
bool PSFONT_IsSmallMatrix(const GxMatrix& matrix);
// The first of the entries that is a name or a string; otherwise empty.
std::string_view PSFONT_FirstText(const PsDict& dict, std::initializer_list<std::string_view> keys);
// Empty names when the font has no Encoding of names and strings.
GlyphNames PSFONT_EncodingNames(const PsDict& font);

}  // namespace veltrip
