/*
 * Holds a pattern as the current colour, together with its matrix to device space, and paints by
 * handing both to the pattern. The matrix is worked out when the pattern is set, so a later change
 * of the stream matrix does not move it. The queries cast the pattern to the kind they need and
 * have an empty answer for the others.
 */
#include "pdf/content/pdf_clr_pat.h"

#include "pdf/content/pdf_draw.h"
#include "pdf/content/pdf_shade.h"
#include "pdf/content/pdf_tile_pat.h"

namespace veltrip {

void PdfClrPat::SetPattern(Ref<PdfPattern> pattern) {
  pattern_ = std::move(pattern);
  if (pattern_) to_device_ = pattern_->GetMatrix() * draw_->GetStreamMatrix();
  // A matrix that is singular or not finite drops the pattern, and Fill then returns at once.
  if (!to_device_.TryInverse() || !to_device_.IsFinite()) pattern_ = nullptr;
}

void PdfClrPat::Fill(const Pth& path, FillRule rule, bool unclipped) {
  if (!pattern_ || path.IsEmpty()) return;
  // Painting changes the state that holds this colour and the path.
  const Ref<Clr> self = this;
  const Ref<const Pth> kept = path.Copy();
  pattern_->FillPath({*draw_, *kept, rule, to_device_, GetUnderlying(), unclipped});
}

PatternPaintType PdfClrPat::GetPaintType() const {
  const auto* tiles = Cast<PdfTilePat>(pattern_);
  return tiles && tiles->IsPaintable() ? tiles->GetPaintType() : PatternPaintType::kNotTiling;
}

std::optional<PdfTileInfo> PdfClrPat::GetTileInfo() const {
  auto* tiles = Cast<PdfTilePat>(pattern_);
  if (!tiles) return std::nullopt;
  return tiles->GetTileInfo(to_device_);
}

ShaderSpec* PdfClrPat::GetShadingSpec() const {
  const auto* shaded = Cast<PdfShadePat>(pattern_);
  const Ref<PdfShade> shading = shaded ? shaded->GetShading() : nullptr;
  if (!shading) return nullptr;
  // The shading gets the interpreter's interface and progress before its spec is handed out.
  shading->SetPDi(draw_->GetPDi(), &draw_->GetProgress());
  return &shading->GetSpec();
}

Ref<ImageSource> PdfClrPat::GetCellImage(GxMatrix* to_device) {
  auto* tiles = Cast<PdfTilePat>(pattern_);
  GxMatrix to_pattern;
  Ref<ImageSource> image = tiles ? tiles->GetCellImage(to_pattern) : nullptr;
  // The cell's own matrix applies first, then the one from pattern space to device.
  if (image && to_device) *to_device = to_pattern * to_device_;
  return image;
}

}  // namespace veltrip
