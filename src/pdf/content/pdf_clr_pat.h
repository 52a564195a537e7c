// The Pattern space of PDF. Its colour is a pattern, placed by the content stream that selected it,
// and for an uncoloured pattern also a colour of the underlying space.
#pragma once

#include "color/clr_pat.h"
#include "pdf/content/pdf_pattern.h"

namespace veltrip {

class PdfClrPat final : public ClrPat {
  GCO_CLASS(PdfClrPat, ClrPat);

 public:
  static Ref<PdfClrPat> New(Ref<Clr> underlying) { return Make<PdfClrPat>(std::move(underlying)); }
  explicit PdfClrPat(Ref<Clr> underlying) : ClrPat(std::move(underlying)) {}

  // The interpreter that paints the pattern; borrowed. It must be set before the pattern.
  void SetDraw(PdfDraw* draw) { draw_ = draw; }
  // Without a pattern the colour paints nothing.
  void SetPattern(Ref<PdfPattern> pattern);

  Ref<Clr> Clone() const override { return Make<PdfClrPat>(*this); }
  void FillPath(const Pth& path, FillRule rule) override { Fill(path, rule, false); }
  void FillPathUnclipped(const Pth& path, FillRule rule) override { Fill(path, rule, true); }
  PatternPaintType GetPaintType() const override;
  std::optional<PdfTileInfo> GetTileInfo() const override;
  ShaderSpec* GetShadingSpec() const override;
  Ref<ImageSource> GetCellImage(GxMatrix* to_device) override;

 private:
  void Fill(const Pth& path, FillRule rule, bool unclipped);

  PdfDraw* draw_ = nullptr;
  Ref<PdfPattern> pattern_;
  GxMatrix to_device_;  // from pattern space
};

}  // namespace veltrip
