/*
 * Finds a font for a name and turns UTF-8 text into its codes. Select looks at the fonts already
 * made, then at those embedded in the document, then at the standard and the installed ones, and
 * falls back to Helvetica. A font made here starts without characters: Encode gives codes out as
 * the text needs them and records them in the font dictionary. When the codes run out, Encode
 * leaves the rest in `text`, and Continue makes a further font of the same style for it.
 */
#include "pdf/xfa/xfa_fonts.h"

#include <unordered_set>

#include "font/fnt_files.h"
#include "font/glyph_list.h"
#include "font/std_font.h"
#include "font/unit_maps.h"
#include "pdf/content/pdf_res.h"
#include "pdf/file/pdf_doc.h"
#include "pdf/object/pdf_objects.h"
#include "runtime/settings.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

constexpr int kLastCode = 255;
constexpr double kUnitsPerEm = 1000;

// "/_inverse" maps glyph names to the codes given out, and /LastChar is the last of those.
constexpr std::string_view kStandardFontTemplate =
    "<< /Type /Font /Subtype /Type1 /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [ 1 ] "
    ">>/FirstChar 1 /LastChar 0 /_inverse << >> >>";
// FindOrAddCode fills /Widths where it exists and takes the numbers from the metrics, so this
// template must go with metrics; MakeFont picks it just then.
constexpr std::string_view kSystemFontTemplate =
    "<< /Type /Font /Subtype /TrueType /Encoding << /BaseEncoding /WinAnsiEncoding /Differences "
    "[ 1 ] >>/FirstChar 1 /LastChar 0 /FontDescriptor <</Type /FontDescriptor /FontBBox [0 0 0 0] "
    "/Flags 32 /Ascent 0 /Descent 0 /Leading 132 /CapHeight 716 /XHeight 519 /AvgWidth 449 "
    "/MaxWidth 832 /MissingWidth 228 /ItalicAngle 0 /StemV 95 /StemH 95 >>/Widths [ ] "
    "/_inverse << >> >>";

std::string GlyphNameOf(char32_t character) {
  const std::string_view listed = StdFont_UnicodeToGlyphName(character);
  return listed.empty() ? Format("U%04x", static_cast<int>(character)) : std::string(listed);
}

// Nothing when the character is new and the font is full.
std::optional<int> FindOrAddCode(const XfaFont& font, char32_t character) {
  PdfDictionary& codes = *font.dictionary->GetDictionary("/_inverse");
  const std::string glyph = GlyphNameOf(character);
  // Codes start at 1, which leaves 0 free to mean that the glyph has none yet.
  if (const int known = codes.GetInt(glyph, 0)) return known;
  const int code = font.dictionary->GetInt("/LastChar", 0) + 1;
  if (code > kLastCode) return std::nullopt;
  codes.PutInt(glyph, code);
  font.dictionary->PutInt("/LastChar", code);
  // /Differences opens with the number 1, so the name for a code stands at that index, while
  // /Widths begins with the first code and lies one lower: code 1 goes to entries 1 and 0.
  font.dictionary->GetArray("/Encoding/Differences")->PutName(code, glyph);
  if (PdfArray* widths = font.dictionary->GetArray("/Widths")) {
    const double width = font.metrics->GetWidth(static_cast<int>(character));
    widths->PutInt(code - 1, SaturateCast<int>(width * kUnitsPerEm));
  }
  return code;
}

}  // namespace

std::string XfaFont::Encode(std::string_view& text) const {
  if (is_embedded) {
    const std::u16string units = CharMap_Utf8ToUtf16(std::exchange(text, {})).units;
    return metrics->GetCodeMap()->ConvertToBytes(UnitsToBytes(units, UnitOrder::kNative));
  }
  std::string codes;
  // `text` advances in the loop's step, which the break skips, so it still starts with the
  // character that found no room. With one code left and three new characters, "ABC" encodes A and
  // leaves "BC".
  for (std::string_view rest = text; !rest.empty(); text = rest) {
    const auto character = TakeUtf8(rest);
    // A byte that is not UTF-8 is stepped over and encoded as '?', which keeps the loop moving.
    if (!character) rest.remove_prefix(1);
    const auto code = FindOrAddCode(*this, character.value_or('?'));
    if (!code) break;
    codes += static_cast<char>(*code);
  }
  return codes;
}

Ref<StubFont> StubFont::New(Ref<Fnt> font) {
  return font && font->GetCodeMap() ? Make<StubFont>(std::move(font)) : nullptr;
}

StubFont::StubFont(Ref<Fnt> font) : font_(std::move(font)) { box_ = font_->GetBox(); }

double StubFont::GetWidth(int character) {
  std::string unit;
  AppendUnit(unit, static_cast<char16_t>(character), UnitOrder::kNative);
  // The font's widths go by its own codes, so the character is mapped first. One byte is a plain
  // code; a longer one is read as a unit in kProper order.
  const std::string code = font_->GetCodeMap()->ConvertToBytes(unit);
  if (code.empty() || !font_->HasWidths()) return 0;
  if (code.size() == 1) return font_->GetWidth(static_cast<uint8_t>(code.front()));
  return font_->GetWidthOfMapped(ReadUnit(code, UnitOrder::kProper));
}

XfaFonts::XfaFonts(PdfDoc& doc) : doc_(doc) {
  // An empty map counts as collected, so FindEmbedded finds nothing and does not search the
  // document.
  if (!ini_GetBool("XFAUseEmbeddedFonts", true)) embedded_.emplace();
}

std::string XfaFonts::StyleName(std::string_view family, bool bold, bool italic) {
  std::string name(family);
  if (bold || italic) name += '-';
  if (bold) name += "Bold";
  if (italic) name += family == "Helvetica" ? "Oblique" : "Italic";
  return name;
}

// From the form's default resources, those of every page, and those of the forms within them.
XfaFonts::DictionariesByName XfaFonts::CollectEmbedded() const {
  DictionariesByName fonts;
  std::vector<PdfDictionary*> pending;
  std::unordered_set<const PdfDictionary*> seen;
  const auto visit = [&](PdfDictionary* resources) {
    // `seen` keeps resources that are shared, or that lead back to themselves through their forms,
    // from being listed twice or without end.
    if (resources && seen.insert(resources).second) pending.push_back(resources);
  };
  const auto add = [&](PdfDictionary& font) {
    if (font.GetObjNum() & kPdfAddedObjectBit) return;
    for (const std::string_view key : {"/BaseFont", "/FontDescriptor/FontName"}) {
      const std::string_view name = WithoutSlash(font.GetName(key));
      if (!name.empty()) fonts.emplace(StdFont_NormalizeName(name), &font);
    }
  };
  visit(doc_.GetCatalog()->GetDictionary("/AcroForm/DR"));
  for (int i = 0; i < doc_.GetPageCount() && doc_.GetPage(i); ++i) {
    visit(doc_.GetPage(i)->GetResources());
  }
  // By index, since the loop adds to the list. NOLINTNEXTLINE(modernize-loop-convert)
  for (size_t i = 0; i < pending.size(); ++i) {
    for (PdfDictionary* font : PDF_ListResources(*pending[i], "/Font")) add(*font);
    for (PdfDictionary* form : PDF_ListResources(*pending[i], "/XObject")) {
      visit(form->GetDictionary("/Resources"));
    }
  }
  return fonts;
}

std::optional<XfaFont> XfaFonts::FindEmbedded(std::string_view name) {
  if (!embedded_) embedded_ = CollectEmbedded();
  const auto found = embedded_->find(StdFont_NormalizeName(name));
  if (found == embedded_->end()) return std::nullopt;
  Ref<Fnt> font;
  const auto damaged = rt_seh_filter([&] { font = PdfRes::FontFromDict(*found->second); });
  // A font that fails to load counts as not embedded, so Select goes on to the other sources. One
  // without a code map is passed over too, since Encode needs it.
  if (damaged || !font || !font->GetCodeMap()) return std::nullopt;
  return XfaFont{found->first, found->second, font, /*is_embedded=*/true};
}

XfaFont XfaFonts::Select(std::string_view name) {
  const std::string style_name = StdFont_NormalizeName(name);
  // Looked up first so that text keeps adding to the same dictionary, or to the latest one after
  // Continue.
  if (const auto made = made_.find(style_name); made != made_.end()) return made->second;
  if (auto embedded = FindEmbedded(name)) return *embedded;
  if (const StdFontRecord* standard = StdFont_Find(name)) {
    return MakeFont(style_name, standard->name, nullptr);
  }
  const Ref<Fnt> installed = FntFiles::New(name);
  // Helvetica stands in under the requested name, so the next Select finds it in made_ without
  // another search.
  return MakeFont(style_name, installed ? std::string_view(style_name) : "Helvetica", installed);
}

XfaFont XfaFonts::Continue(const XfaFont& full) {
  return MakeFont(full.style_name, full.dictionary->GetName("/BaseFont"), full.metrics);
}

XfaFont XfaFonts::MakeFont(const std::string& style_name, std::string_view base_font,
                           Ref<Fnt> metrics) {
  const Ref<PdfDictionary> dictionary =
      PDF_ParseString(&doc_, nullptr, metrics ? kSystemFontTemplate : kStandardFontTemplate)
          ->AsDictionary();
  dictionary->PutName("/BaseFont", base_font);
  if (metrics) dictionary->GetDictionary("/FontDescriptor")->PutName("/FontName", base_font);
  // This replaces the entry of a full font, so later calls of Select get the one with free codes.
  return made_[style_name] = {style_name, dictionary, std::move(metrics)};
}

}  // namespace veltrip
