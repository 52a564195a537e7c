// The fonts that an XFA layout writes its text in: those embedded in the document, and simple
// fonts made on the fly, which give out a code for each character as it first comes.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "font/fnt.h"
#include "pdf/object/pdf_dictionary.h"

namespace veltrip {

// A font resource. Copies refer to the same one.
struct XfaFont {
  // The codes of as much UTF-8 text as the font has room for; that much is taken off `text`.
  std::string Encode(std::string_view& text) const;

  std::string style_name;
  Ref<PdfDictionary> dictionary;
  Ref<Fnt> metrics;  // null for a standard font, whose widths need not be written
  bool is_embedded = false;
};

// Lets a plug-in measure UTF-16 text in a font of the document.
class StubFont final : public Fnt {
  GCO_CLASS(StubFont, Fnt);

 public:
  // Null when the font has no code map.
  static Ref<StubFont> New(Ref<Fnt> font);

  double GetWidth(int character) override;

 private:
  explicit StubFont(Ref<Fnt> font);

  Ref<Fnt> font_;
};

class XfaFonts {
 public:
  // Reads the setting "XFAUseEmbeddedFonts". The document is borrowed.
  explicit XfaFonts(PdfDoc& doc);

  // Such as "Arial-BoldItalic", but "Helvetica-BoldOblique".
  static std::string StyleName(std::string_view family, bool bold, bool italic);

  // An embedded font that can be reached from Unicode.
  std::optional<XfaFont> FindEmbedded(std::string_view name);
  // An embedded, a standard or an installed font of that name, or else Helvetica.
  XfaFont Select(std::string_view name);
  // A font like one whose codes are used up. From now on it is selected in place of that.
  XfaFont Continue(const XfaFont& full);
  // Fonts made so far are not added to any more.
  void Reset() { made_.clear(); }

 private:
  using DictionariesByName = std::map<std::string, Ref<PdfDictionary>>;

  DictionariesByName CollectEmbedded() const;
  XfaFont MakeFont(const std::string& style_name, std::string_view base_font, Ref<Fnt> metrics);

  PdfDoc& doc_;
  std::optional<DictionariesByName> embedded_;  // collected when first asked for
  std::map<std::string, XfaFont> made_;
};

}  // namespace veltrip
