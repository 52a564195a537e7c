/*
 * Offers a document's font to the driver under up to three names until one is accepted. Admit
 * first rules out fonts by the driver's capabilities and rules and settles the code kind; TryNames
 * then passes each name to the attempt that Check or Select supplies. Describe builds a fresh
 * record for every attempt, and Ask sends it. SelectCache goes its own way, without that choice
 * and without changing usable_.
 */
#include "driver/device_font.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "font/std_font.h"
#include "runtime/format.h"
#include "runtime/settings.h"

namespace veltrip {
namespace {

constexpr int kHighestTextKind = 256;

// Ids 0 and -1 both count as not embedded, but Admit and MaySubstitute test for 0 alone in places,
// so the two are not interchangeable.
bool IsEmbedded(const Fnt& font) { return font.GetFontId() != 0 && font.GetFontId() != -1; }

bool HasSymbolName(const Fnt& font) {
  constexpr std::string_view kWords[] = {"Symbol", "dings", "Dingbats"};
  return std::ranges::any_of(kWords, [&](std::string_view word) {
    return font.GetName().find(word) != std::string_view::npos;
  });
}

}  // namespace

DvSymbolSet SymbolSetOf(const Fnt& font) {
  const EncodingNumber encoding = font.GetEncodingNumber();
  if (encoding == EncodingNumber::kSymbol) return DvSymbolSet::kSymbol;
  return encoding == EncodingNumber::kZapfDingbats ? DvSymbolSet::kZapfDingbats
                                                   : DvSymbolSet::kNone;
}

std::span<const std::string_view> GlyphNamesOf(Fnt& font) {
  const CharEnc* encoding = font.GetEncoding();
  if (!encoding) return {};
  return encoding->GetGlyphNames();
}

DeviceFont::DeviceFont(DvContext& context)
    : context_(context), unicode_dingbats_(ini_GetBool("UnicodeDingbats", false)) {}

std::optional<int> DeviceFont::Admit(Fnt& font) const {
  const DvFontRules& rules = context_.caps.font_rules;
  int code_kind = font.GetCharset();
  // Stays false for fonts that skip the name tests below, so a symbol name excuses only an
  // embedded font whose names are examined.
  bool symbol_font = false;
  if (IsEmbedded(font) && !context_.caps.embedded_fonts) return std::nullopt;
  if (IsEmbedded(font) && !rules.ignore_names) {
    const int unicode_status = font.CanMapToUnicode();
    symbol_font = HasSymbolName(font);
    if (unicode_status == 0) return std::nullopt;
    if (!symbol_font && unicode_status < 0) {
      if (!rules.take_doubtful_unicode) return std::nullopt;
      // A negative kind marks the vertical form, so the sign is kept: -300 becomes -1. The reduced
      // kind then also passes the test for private codes below.
      if (std::abs(code_kind) > kHighestTextKind) code_kind = code_kind < 0 ? -1 : 1;
    }
    if (!symbol_font && code_kind == charset::kNone && rules.refuse_plain_codes)
      return std::nullopt;
  }
  const bool private_codes =
      std::abs(code_kind) > kHighestTextKind && std::abs(code_kind) != charset::kGlyphIndexes;
  // Glyph indexes are exempt from the limit, and so are fonts with id 0 or a recognised symbol
  // name.
  if (font.GetFontId() != 0 && private_codes && !symbol_font) return std::nullopt;
  return code_kind;
}

bool DeviceFont::MaySubstitute(const Fnt& font, int code_kind) const {
  if (std::abs(code_kind) > charset::kSymbolicText || font.GetKind() == FontKind::kType3) {
    return false;
  }
  const DvFontRules& rules = context_.caps.font_rules;
  return font.GetFontId() == 0 ||
         (context_.caps.embedded_fonts && !rules.no_substitute_for_embedded &&
          (rules.substitute_symbolic || !font.TestFlags(font_flag::kSymbolic)));
}

bool DeviceFont::TryNames(Fnt* font,
                          FunctionRef<bool(std::string_view name, int code_kind)> attempt) {
  // The null test comes first, since Admit and the attempts dereference the font.
  const std::optional<int> code_kind = font && context_.caps.fonts ? Admit(*font) : std::nullopt;
  if (!code_kind) return false;
  // From the most exact name to the loosest: the font's own, its standard equivalent, then a
  // substitute if the rules permit one. The first success ends the search.
  if (attempt(font->GetName(), *code_kind)) return true;
  const StdFontRecord* standard = StdFont_Find(font->GetName());
  if (standard && attempt(standard->name, *code_kind)) return true;
  return MaySubstitute(*font, *code_kind) && attempt(font->GetSubstituteName(), *code_kind);
}

bool DeviceFont::Ask(DvFontOperation operation, DvFontArgs& args) {
  args.operation = operation;
  return context_.Send(DvRequest::kFont, args) == DvAnswer::kDone;
}

DvFontArgs DeviceFont::Describe(Fnt& font, std::string_view name, int code_kind) const {
  DvFontArgs args;
  args.name = name;
  args.glyph_names = GlyphNamesOf(font);
  args.symbol_set = SymbolSetOf(font);
  args.code_kind = code_kind;
  args.font = &font;
  const bool reads_as_unicode =
      args.symbol_set == DvSymbolSet::kNone ||
      (args.symbol_set == DvSymbolSet::kZapfDingbats && unicode_dingbats_);
  // Only kind kNone is replaced. Zapf Dingbats qualifies only with the UnicodeDingbats setting,
  // and a Symbol font never does. Fonts with glyph names get kPlainText, the others kSymbolicText.
  if (code_kind == charset::kNone && context_.caps.unicode_text && reads_as_unicode &&
      font.CanMapToUnicode() != 0) {
    args.code_kind = args.glyph_names.empty() ? charset::kSymbolicText : charset::kPlainText;
  }
  return args;
}

void DeviceFont::Check(Fnt* font) {
  usable_ = TryNames(font, [&](std::string_view name, int code_kind) {
    DvFontArgs args = Describe(*font, name, code_kind);
    return Ask(DvFontOperation::kCheck, args);
  });
}

void DeviceFont::Select(Fnt* font, const GxMatrix& text_matrix, bool vertical_form) {
  usable_ = TryNames(font, [&](std::string_view name, int code_kind) {
    // Negating the kind asks for the vertical form; a kind of 0 has no such form and stays 0.
    DvFontArgs args = Describe(*font, name, vertical_form ? -code_kind : code_kind);
    if (!Ask(DvFontOperation::kCheck, args) || !Ask(DvFontOperation::kLoad, args)) return false;
    // Taken after the check and load, which may have changed the record, and before args.matrix is
    // overwritten. kSet needs the product of this matrix and the text matrix, while
    // relative_matrix carries the text matrix alone.
    font_matrix_ = args.matrix;
    code_kind_ = args.code_kind;
    args.matrix = font_matrix_ * text_matrix;
    args.relative_matrix = text_matrix;
    return Ask(DvFontOperation::kSet, args);
  });
}

void DeviceFont::SelectCache(Fnt& font, const GxMatrix& text_matrix) {
  std::string name(font.GetName());
  // The id in hexadecimal keeps embedded fonts of the same name apart in the driver's cache: id 26
  // and name Arial give "1a+Arial".
  if (IsEmbedded(font)) name.insert(0, Format("%x+", font.GetFontId()));
  DvFontArgs args = Describe(font, name, font.GetCharset());
  args.operation = DvFontOperation::kSet;
  args.matrix = args.relative_matrix = text_matrix;
  context_.Send(DvRequest::kCacheFont, args);
}

}  // namespace veltrip
