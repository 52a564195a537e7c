// The tiling pattern: it runs its cell's content stream once for each cell that meets the path, or
// fills the path with one colour when the cell is a tiny image.
#pragma once

#include "color/clr_pat.h"
#include "pdf/content/cell_image.h"
#include "pdf/content/pdf_pattern.h"

namespace veltrip {

class PdfTilePat final : public PdfPattern {
  GCO_CLASS(PdfTilePat, PdfPattern);

 public:
  // Raises for a dictionary without a paint type, a box, steps or content.
  static Ref<PdfTilePat> New(PdfDictionary& dictionary) { return Make<PdfTilePat>(dictionary); }
  explicit PdfTilePat(PdfDictionary& dictionary);

  PatternPaintType GetPaintType() const { return paint_type_; }
  // Cells that are too small paint nothing.
  bool IsPaintable() const;
  PdfTileInfo GetTileInfo(const GxMatrix& to_device);
  // The one image that the cell consists of, and the matrix from its pixels to pattern space.
  Ref<ImageSource> GetCellImage(GxMatrix& to_pattern);

  void FillPath(const PatternFill& fill) override;

 private:
  // The lengths of the two steps after the pattern's matrix.
  GxPoint CellSize() const;
  bool FillWithAverageColor(const PatternFill& fill);
  void PaintCells(const PatternFill& fill, const GxRect& area, bool keep_transparency);
  void PaintCell(PdfDraw& draw, GxPoint origin);
  void SetCellColor(PDi& pdi, const Clr* underlying) const;

  PdfStream& content_;
  PatternPaintType paint_type_ = PatternPaintType::kColored;
  GxRect box_;
  GxPoint step_;  // positive
  double trap_threshold_ = 0;
  bool has_no_average_ = false;
  std::optional<CellImage> cell_image_;  // once the cell has been analysed
};

}  // namespace veltrip
