// A Type 3 PDF font: each glyph is a content stream, which the interpreter that selected the font
// runs. The font belongs to its dictionary, and borrows that and the interpreter.
#pragma once

#include <vector>

#include "font/fnt.h"
#include "pdf/font/glyph_drawer.h"
#include "pdf/object/pdf_dictionary.h"

namespace veltrip {

class FntPT3 final : public Fnt {
  GCO_CLASS(FntPT3, Fnt);

 public:
  // Raises for a font without a matrix or a range of codes.
  static Ref<FntPT3> New(PdfDictionary& dictionary) { return Make<FntPT3>(dictionary); }
  explicit FntPT3(PdfDictionary& dictionary);

  Ref<FntPT3> Clone() const { return New(dictionary_); }

  int GetFontId() const override { return static_cast<int>(dictionary_.GetObjNum()); }
  bool HasWidths() const override { return true; }
  double GetWidth(int code) override;
  int CanMapToUnicode() override;
  // Read on first use; raises "invalidobject" when it is missing or faulty.
  CharEnc* GetEncoding() override;

  // Empty for a code without a name.
  std::string_view GetGlyphName(uint8_t code) { return GetEncoding()->GetGlyphNames()[code]; }

  void SetGlyphDrawer(GlyphDrawer* drawer) { drawer_ = drawer; }
  // Runs the glyph's procedure, if it has one.
  void DrawGlyph(std::string_view name);

 private:
  void ReadWidths();
  void ReadUnicodeMaps();
  Ref<CharEnc> ReadEncoding() const;

  PdfDictionary& dictionary_;
  GlyphDrawer* drawer_ = nullptr;
  int first_code_ = 0;
  std::vector<double> widths_;  // in text space, from first_code_ on
};

}  // namespace veltrip
