/*
 * Paints through the current pattern and answers questions about colour from the underlying space.
 * Painting passes the pattern the ink, meaning the underlying space with its operand. Without a
 * pattern, painting does nothing and the queries about it come back empty.
 */
#include "ps/graphics/color/ps_clr_pat.h"

namespace veltrip {

Ref<Clr> PsClrPat::Clone() const { return Make<PsClrPat>(*this); }

// Each holds the pattern, since its procedure may set another.
void PsClrPat::FillPath(const Pth& path, FillRule rule) {
  if (const Ref<PsPattern> pattern = pattern_; pattern && !path.IsEmpty())
    pattern->Paint(Ink(), path, rule);
}

// The fill rule is not used, as the cell is painted without clipping to the path.
void PsClrPat::FillPathUnclipped(const Pth& path, FillRule) {
  if (const Ref<PsPattern> pattern = pattern_; pattern && !path.IsEmpty())
    pattern->PaintCell(Ink(), path);
}

// No pattern, or one without tile information such as a shading, counts as not tiling; SetColor
// then reads no components for it.
PatternPaintType PsClrPat::GetPaintType() const {
  const std::optional<PdfTileInfo> tile = GetTileInfo();
  return tile ? tile->PaintType : PatternPaintType::kNotTiling;
}

std::optional<PdfTileInfo> PsClrPat::GetTileInfo() const {
  return pattern_ ? pattern_->GetTileInfo() : std::nullopt;
}

ShaderSpec* PsClrPat::GetShadingSpec() const {
  return pattern_ ? pattern_->GetShadingSpec() : nullptr;
}

Ref<ImageSource> PsClrPat::GetCellImage(GxMatrix*) { return nullptr; }

ColorModel PsClrPat::GetDeviceFamily() const {
  return GetUnderlying() ? GetUnderlying()->GetDeviceFamily() : ColorModel::kRgb;
}

double PsClrPat::GetGray() const { return GetUnderlying() ? GetUnderlying()->GetGray() : 0; }

RgbColor PsClrPat::GetRgb() const {
  return GetUnderlying() ? GetUnderlying()->GetRgb() : RgbColor{};
}

CmykColor PsClrPat::GetCmyk() const {
  return GetUnderlying() ? GetUnderlying()->GetCmyk() : CmykColor{};
}

}  // namespace veltrip
