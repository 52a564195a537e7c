// The Pattern colour space of PostScript. It holds the current pattern and, for an uncoloured one,
// the colour that `setcolor` gave beside it.
#pragma once

#include <utility>

#include "color/clr_pat.h"
#include "ps/graphics/color/ps_pattern.h"

namespace veltrip {

// Until it is given a pattern it paints nothing.
class PsClrPat final : public ClrPat {
  GCO_CLASS(PsClrPat, ClrPat);

 public:
  // The underlying space, if there is one, with the operand that it was made from.
  PsClrPat(Ref<Clr> underlying, const PsObject& operand)
      : ClrPat(std::move(underlying)), underlying_operand_(operand) {}

  PsPattern* GetPattern() const { return pattern_.get(); }
  void SetPattern(Ref<PsPattern> pattern) { pattern_ = std::move(pattern); }

  Ref<Clr> Clone() const override;
  void FillPath(const Pth& path, FillRule rule) override;
  void FillPathUnclipped(const Pth& path, FillRule rule) override;
  PatternPaintType GetPaintType() const override;
  std::optional<PdfTileInfo> GetTileInfo() const override;
  ShaderSpec* GetShadingSpec() const override;
  Ref<ImageSource> GetCellImage(GxMatrix* to_device) override;

  // The underlying colour, or else zeros.
  ColorModel GetDeviceFamily() const override;
  double GetGray() const override;
  RgbColor GetRgb() const override;
  CmykColor GetCmyk() const override;

 private:
  PatternInk Ink() const { return {GetUnderlying(), underlying_operand_}; }

  PsObject underlying_operand_;
  Ref<PsPattern> pattern_;
};

}  // namespace veltrip
