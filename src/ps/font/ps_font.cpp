/*
 * Reads a font dictionary into a PsFont and answers questions about its glyph names, matrix and
 * encoding. The record refers to the dictionary's own Encoding and CharStrings instead of copying
 * them, so it suits one short operation. PSFONT_SetupCurrentFont is the way in for showing text:
 * it reads the font from the graphics state and passes it to the driver if that is concerned. A
 * font that lacks what is needed raises invalidfont.
 */
#include "ps/font/ps_font.h"

#include <algorithm>
#include <cmath>

#include "font/glyph_list.h"
#include "ps/font/device_font.h"
#include "ps/graphics/graphics.h"
#include "ps/graphics/ps_matrix.h"

namespace veltrip {

PsFont PsFont::Read(PsiContext& ctx, const PsObject& font) {
  if (!font.IsDict()) ERR_Raise(PSE::invalidfont);
  const FontKeys& keys = PSFONT(ctx).keys;
  const PsDict& dict = font.AsDict();
  const PsObject* type = dict.Find(keys.font_type);
  if (!type || !type->IsInteger()) ERR_Raise(PSE::invalidfont);

  PsFont result = {.object = font,
                   .type = static_cast<PsFontType>(type->AsInt()),
                   .matrix = PSFONT_FontMatrix(ctx, dict)};
  // IsComposite looks at `home`, which still has its default here. A composite font therefore
  // stays with the interpreter despite a device entry, while the embed entry tested next overrides
  // either result.
  if (dict.Find(keys.device) && !result.IsComposite()) result.home = FontHome::kDevice;
  if (dict.Find(keys.embed)) result.home = FontHome::kEmbedded;
  // A missing or mistyped Encoding or CharStrings is not an error yet, since not all fonts need
  // them. GlyphName then gives .notdef, and FindCharString raises invalidfont.
  if (const PsObject* entry = dict.Find(keys.encoding); entry && entry->IsArray())
    result.encoding = entry->AsArray();
  if (const PsObject* entry = dict.Find(keys.char_strings); entry && entry->IsDict())
    result.char_strings = &entry->AsDict();
  return result;
}

PsObject PsFont::GlyphName(PsiContext& ctx, char32_t code) const {
  // With an Encoding of 200 entries, code 210 gives .notdef and does not read past the end.
  if (code < std::min<size_t>(encoding.size(), kEncodingSize)) {
    const PsObject& entry = encoding[code];
    if (entry.IsName()) return entry.Literal();
    if (entry.IsString()) return ctx.vm.Name(entry.AsText());
  }
  return PsObject::Name(PSFONT(ctx).keys.notdef);
}

char32_t PsFont::CodeOfName(const PsObject& name) const {
  const auto codes = encoding.first(std::min<size_t>(encoding.size(), kEncodingSize));
  // The whole encoding is searched for the name before .notdef is tried, so an earlier .notdef
  // cannot win. A result of 0 can also be a real match at code 0.
  for (const std::string_view wanted : {name.AsText(), kNotdefGlyph}) {
    const auto found = std::ranges::find_if(
        codes, [&](const PsObject& entry) { return entry.IsText() && entry.AsText() == wanted; });
    if (found != codes.end()) return found - codes.begin();
  }
  return 0;
}

PsObject PsFont::FindCharString(PsiContext& ctx, const PsName& name) const {
  if (!char_strings) ERR_Raise(PSE::invalidfont);
  if (const PsObject* glyph = char_strings->Find(name)) return *glyph;
  // Substitutes are tried only after the exact name, so a font's own glyph of that name comes
  // first.
  for (const std::string_view alternate : StdFont_GlyphAlternates(name.text)) {
    if (const PsObject* glyph = char_strings->Find(alternate)) return *glyph;
  }
  const PsObject* notdef = char_strings->Find(PSFONT(ctx).keys.notdef);
  if (!notdef) ERR_Raise(PSE::invalidfont);
  return *notdef;
}

bool PsFont::HasSmallUnits(PsiContext& ctx) const {
  // Asks the font it was scaled from because scaling hides the units: 0.001 scaled by 1000 gives
  // 1, which no longer looks small.
  return PSFONT_IsSmallMatrix(PSFONT_FontMatrix(ctx, PSFONT_OriginalFont(ctx, Dict())));
}

PsFont PSFONT_SetupCurrentFont(PsiContext& ctx) {
  PsFont font = PsFont::Read(ctx, PSGX_Block(ctx).font.font);
  // Setting the font in the driver may add to the record, so callers should use the one returned
  // here and not read the font again.
  if (PSFONT_ConcernsDriver(ctx, font)) PSFONT_SetInDriver(ctx, font);
  return font;
}

void PSFONT_SetCurrentFont(PsiContext& ctx, const PsObject& font) {
  PsFontState& state = PSGX_Block(ctx).font;
  state.font = state.root_font = font;
}

void PSFONT_ExecuteInFont(PsiContext& ctx, const PsObject& font, const PsObject& procedure,
                          size_t operand_count) {
  // Runs on errors too, and also removes dictionaries that the procedure began and did not end.
  const ScopeExit end_dicts = [&ctx, size = ctx.dicts.Size()] { ctx.dicts.Truncate(size); };
  ctx.dicts.Begin(ctx.dicts.SystemDict().Object());
  // The font goes above systemdict, so its own entries hide operators of the same name.
  ctx.dicts.Begin(font);
  ctx.exec.ExecuteIsolated(procedure, operand_count);
}

const PsObject& PSFONT_Require(const PsDict& dict, std::string_view key) {
  const PsObject* value = dict.Find(key);
  if (!value) ERR_Raise(PSE::invalidfont);
  return *value;
}

GxMatrix PSFONT_FontMatrix(PsiContext& ctx, const PsDict& font) {
  const PsObject* matrix = font.Find(PSFONT(ctx).keys.font_matrix);
  if (!matrix || !PSMATRIX_IsMatrix(*matrix)) ERR_Raise(PSE::invalidfont);
  return PSMATRIX_Get(*matrix);
}

PsDict& PSFONT_OriginalFont(PsiContext& ctx, PsDict& font) {
  const PsObject* original = font.Find(PSFONT(ctx).keys.orig_font);
  return original && original->IsDict() ? original->AsDict() : font;
}

bool PSFONT_IsSmallMatrix(const GxMatrix& matrix) {
  constexpr double kLimit = 0.5;
  // A scale of 0.001 is small and one of 1 is not. Absolute values let mirrored fonts pass the
  // same test, and the matrix's offsets play no part.
  return std::max({std::fabs(matrix.a), std::fabs(matrix.b), std::fabs(matrix.c),
                   std::fabs(matrix.d)}) < kLimit;
}

std::string_view PSFONT_FirstText(const PsDict& dict,
                                  std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    if (const PsObject* value = dict.Find(key); value && value->IsText()) return value->AsText();
  }
  return {};
}

GlyphNames PSFONT_EncodingNames(const PsDict& font) {
  const PsObject* encoding = font.Find("Encoding");
  if (!encoding || !encoding->IsArray()) return {};
  GlyphNames names{};
  for (size_t code = 0; code < std::min(names.size(), encoding->Length()); ++code) {
    // One entry that is neither a name nor a string empties the whole result, not just its own
    // place. Codes beyond a short Encoding simply keep empty names.
    if (!encoding->At(code).IsText()) return {};
    names[code] = encoding->At(code).AsText();
  }
  return names;
}

}  // namespace veltrip
