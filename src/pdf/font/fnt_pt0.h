// A composite (Type 0) PDF font: a CMap turns strings into CIDs, which select the glyphs of an
// embedded program. Without one, glyphs are drawn from a stand-in by their Unicode values.
#pragma once

#include <string>

#include "pdf/font/cid_metrics.h"
#include "pdf/font/fnt_pt1.h"

namespace veltrip {

class FntPT0 final : public FntPT1 {
  GCO_CLASS(FntPT0, FntPT1);

 public:
  // Without a descendant font, one that shows its text with nothing drawn. A missing /Encoding
  // raises "invalidobject".
  static Ref<FntPT0> New(PdfDictionary& dictionary);

  bool HasWidths() const override { return true; }
  // Of a character, through the code map; and of a CID.
  double GetWidth(int character) override;
  double GetWidthOfMapped(int cid) override;
  VerticalMetrics GetVerticalMetrics(int cid) override;
  void LoadFontProgram(Ref<Fnt> program) override;

  CharMap* GetToUnicodeMap() override;
  CharMap* GetWideToUnicodeMap() override;
  CharMap* GetCodeMap() override;

 private:
  // The class holds the font substitution map.
  static void FactoryInit();
  static void FactoryDone();

  FntPT0() : FntPT1(FontKind::kComposite) {}
  static Ref<FntPT0> NewBlank(PdfDictionary& dictionary);

  void ReadMetrics(PdfDictionary& descendant);
  void SelectGlyphsByCid(PdfDictionary& descendant);
  void ReadCodeMaps(PdfDictionary& dictionary, PdfDictionary& descendant);
  void UseCMap(Ref<WideCMap> cmap);
  void UseCollection(std::string_view ordering);
  void UseIdentityMaps();
  void UseToUnicode(Ref<CharMap> map, int guessed_charset);
  void LoadCollectionMap();
  Ref<Fnt> FindSubstitute() const;

  CidWidths cid_widths_;
  bool simple_widths_ = false;  // of a simple font that stands as the descendant, by CID
  CidVerticalMetrics vertical_metrics_;
  double default_vy_ = 0;
  double default_w1_ = 0;
  // The map from the CIDs of a character collection to Unicode is large, so it waits until needed.
  std::string pending_collection_map_;
};

}  // namespace veltrip
