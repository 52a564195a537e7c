// A simple PDF font (Type 1, MMType1 or TrueType): one byte for each glyph, chosen through an
// encoding. Its shapes come from the embedded program, or from a substitute that it is given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "font/fnt_ft.h"
#include "pdf/object/pdf_stream.h"

namespace veltrip {

class WideCMap;
struct StdFontRecord;

class FntPT1 : public Fnt {
  GCO_CLASS(FntPT1, Fnt);

 public:
  // Raises for a font without a name, or with faulty widths or differences. A damaged program or
  // /ToUnicode counts as absent. The font borrows the dictionary's font file.
  static Ref<FntPT1> New(PdfDictionary& dictionary, FontKind kind = FontKind::kType1);

  // Whether the name carried a tag such as "ABCDEF+".
  bool IsSubset() const { return is_subset_; }
  const std::string& GetCharSet() const { return char_set_; }

  int GetFontId() const override { return font_id_; }
  // Without a table of widths, those of the program that draws the glyphs serve.
  bool HasWidths() const override {
    return !widths_.empty() || default_width_ != 0 || (!has_width_table_ && program_);
  }
  // Raises Failure when the font has no widths.
  double GetWidth(int code) override;
  double GetAvgWidth() const override { return average_width_; }
  VerticalMetrics GetVerticalMetrics(int code) override;

  GlyphOutlinePtr GetGlyphOutline(int code) override;
  GlyphBitmapPtr GetGlyphBitmap(int code, int depth) override;
  GlyphBitmapPtr GetGlyphBitmapBold(int code, int depth) override;
  GlyphBitmapPtr GetGlyphBitmapVariant(int code, int depth) override;

  void LoadFontProgram(Ref<Fnt> program) override;
  Fnt* GetProgramFont() const override { return program_.get(); }
  Ref<FFs> OpenFontFile() override;

  CharEnc* GetEncoding() override;
  int CanMapToUnicode() override;
  CharMap* GetDingbatsCodeMap() override;

 protected:
  static constexpr double kUnitsPerEm = 1000;
  // What GetFontId answers once a substitute was loaded.
  static constexpr int kSubstituteId = -1;

  explicit FntPT1(FontKind kind) { kind_ = kind; }

  // The name, the descriptor and the embedded program: what simple and CID fonts have in common.
  void ReadFontAndProgram(PdfDictionary& dictionary);
  // The CMap under /ToUnicode; null when there is none that can be used.
  Ref<WideCMap> ReadToUnicode(PdfDictionary& dictionary);
  // `guess` if it is a character set, otherwise that of plain or symbolic text.
  int CharsetOr(int guess) const;
  // The widths by code of a simple font's dictionary, which GetWidth then answers: its own table,
  // or a standard font's through the encoding that the dictionary names. False for neither.
  bool ReadSimpleWidths(PdfDictionary& dictionary);

  Ref<FntFT> program_;
  int font_id_ = 0;  // the object number of an embedded font
  double default_width_ = 0;
  bool unicode_unreliable_ = false;

 private:
  void ReadName(PdfDictionary& dictionary);
  void ReadDescriptor(PdfDictionary* descriptor);
  void LoadEmbeddedProgram(PdfDictionary& dictionary);
  void ReadEncoding(PdfDictionary& dictionary);
  void AdoptProgramEncoding();
  void UseNamedEncoding(std::string_view name);
  void ApplyDifferences(PdfArray& differences);
  void RenameToCapitals();
  bool IsSymbolicTrueType() const;
  void ReadWidths(PdfDictionary& dictionary);
  void UseStandardWidths(const CharEnc* encoding);
  void ReadUnicodeMaps(PdfDictionary& dictionary);
  void RebuildEncoding(const CodeTable& private_use_values);
  void FillGapsByUnicode();
  FntFT* PreparedProgram();

  const StdFontRecord* standard_font_ = nullptr;
  PdfStream* font_file_ = nullptr;
  bool is_subset_ = false;
  std::string char_set_;
  double average_width_ = 0;
  int first_code_ = 0;
  std::vector<double> widths_;    // in ems, from first_code_ on
  bool has_width_table_ = false;  // given by the font, or by a standard font
  // Absent without a /ToUnicode; otherwise whether it merely repeats the codes.
  std::optional<bool> to_unicode_is_identity_;
  int producer_flag_ = 0;
  Ref<CharMap> dingbats_map_;
};

}  // namespace veltrip
