// The operations of the render target that paint images, pattern cells and gradients.

#include <algorithm>
#include <cmath>

#include "raster/agg/agg_target.h"
#include "raster/agg/gouraud.h"
#include "raster/agg/image_spans.h"
#include "raster/agg/transpose.h"

namespace veltrip {
namespace {

// A coordinate this little below a whole pixel was meant to be on it.
constexpr double kPixelSlack = 1.0 / 64;
constexpr double kScaleSlack = 1e-6;
constexpr GxRect kUnitSquare = {0, 0, 1, 1};

// Moves both ends of an edge down to whole pixels, and keeps them apart.
void SnapEdge(double& origin, double& length) {
  const double start = std::floor(origin + kPixelSlack),
               end = std::floor(origin + length + kPixelSlack);
  if (start != end) {
    origin = start;
    length = end - start;
  } else {
    origin = length > 0 ? start : start + 1;
    length = length > 0 ? 1 : -1;
  }
}

tk_ImagePlace Transposed(const tk_ImagePlace& place) {
  const GxMatrix& m = place.matrix;
  const GxRect& w = place.window;
  return {{m.c, m.d, m.a, m.b, m.e, m.f}, {w.y0, w.x0, w.y1, w.x1}};
}

// The size of the whole image of which the rows are the part in the window.
GxPoint WholeSize(const ImageSource& rows, const tk_ImagePlace& place) {
  return {std::round(rows.Width() / place.window.Width()),
          std::round(rows.Height() / place.window.Height())};
}

// Whether the image is reduced, whatever its size, so that the pixels must average its samples.
// Judged on the whole image, so that all bands agree.
bool NeedsFiltering(const ImageSource& rows, const tk_ImagePlace& place) {
  const GxPoint size = WholeSize(rows, place);
  const double diagonals =
      place.matrix.DTransform({1, 1}).Length() + place.matrix.DTransform({1, -1}).Length();
  return 2 * size.Length() > diagonals * (1 + kScaleSlack);
}

GxIRect RoundedBox(const GxRect& box) {
  return {RoundToPixel(box.x0), RoundToPixel(box.y0), RoundToPixel(box.x1), RoundToPixel(box.y1)};
}

bool IsWholePixelShift(const GxMatrix& m) {
  return m.Equal(GxMatrix::Translation(std::round(m.e), std::round(m.f)));
}

}  // namespace

void AggTarget::DrawImage(Ref<ImageSource> rows, const tk_ImagePlace& place,
                          const CoverageCurve& curve) {
  const bool has_alpha = rows->NComponents() == format().Values();
  if ((!has_alpha && rows->NComponents() != format().channels) ||
      rows->BitsPerComponent() != format().bits)
    ERR_Raise(Error::RangeCheck);
  ImageSpans spans = ImageSpans::OfColors(format(), has_alpha, ImageAlpha());
  DrawSamples(std::move(rows), place, curve, spans);
}

void AggTarget::DrawImageMask(Ref<ImageSource> bits, const tk_ImagePlace& place,
                              const CoverageCurve& curve, const tk_TwoColors& colors) {
  ImageSpans spans = ImageSpans::OfTwoColors(format(), colors, alpha_);
  DrawSamples(std::move(bits), place, curve, spans);
}

void AggTarget::DrawImageCoverage(Ref<ImageSource> rows, const tk_ImagePlace& place,
                                  const CoverageCurve& curve) {
  ImageSpans spans = ImageSpans::OfCoverage(format(), color_);
  DrawSamples(std::move(rows), place, curve, spans);
}

void AggTarget::DrawSamples(Ref<ImageSource> rows, tk_ImagePlace place, const CoverageCurve& curve,
                            ImageSpans& spans) {
  const bool turned = place.matrix.a == 0 && place.matrix.d == 0;
  if (turned) place = Transposed(place);
  const bool upright = place.matrix.b == 0 && place.matrix.c == 0;
  GxIRect area;
  if (upright) {
    SnapEdge(place.matrix.e, place.matrix.a);
    SnapEdge(place.matrix.f, place.matrix.d);
    area = RoundedBox(place.OfSamples().TransformBBox(kUnitSquare)).Intersect(VisibleBox());
  } else {
    std::array<GxPoint, 4> corners = kUnitSquare.Corners();
    place.matrix.TransformPoints(corners);
    BeginShape().AddPolygon(corners);
    area = RewindShape(FillRule::kNonZero, curve);
  }
  const bool opaque_box = upright && spans.IsOpaque();
  if (!(opaque_box ? PrepareToReplace(area) : Prepare(area))) return;

  if (turned) rows = TransposeImage(*rows, spans.Padding());
  const std::optional<GxMatrix> to_unit = place.matrix.TryInverse();
  if (!to_unit) return;
  const GxPoint whole = WholeSize(*rows, place);
  const ImageSampling sampling = {
      *to_unit * GxMatrix::Scaling(whole.x, whole.y),
      NeedsFiltering(*rows, place),
      false,
      {RoundToPixel(place.window.x0 * whole.x), RoundToPixel(place.window.y0 * whole.y)}};
  // A slant that vanishes in the inverse leaves an image that is too thin to see.
  if (!sampling.to_image.IsFinite() || sampling.IsUpright() != upright) return;
  ImageRows window(std::move(rows), spans.Padding());
  spans.Attach(window, sampling, area);
  if (upright && opaque_box && ReplacesBox())
    ReplaceBox(area, spans, sampling.to_image.d < 0);
  else if (upright)
    PaintBox(area, spans, sampling.to_image.d < 0);
  else
    PaintShape(spans);
}

// The pixels go straight to the surface. A row is the surface's once they are all there, so that
// where a source fails, what it left unfinished still reads as the erased page.
void AggTarget::ReplaceBox(const GxIRect& box, ImageSpans& spans, bool bottom_up) {
  const uint8_t* last = nullptr;
  for (int i = 0; i < box.Height(); ++i) {
    const int y = bottom_up ? box.y1 - 1 - i : box.y0 + i;
    uint8_t* const row = surface_.pixels().At(box.x0, y);
    spans.GenerateInto(box.x0, y, box.Width(), row, last);
    surface_.ReplaceRow(y, box.x0, box.x1);
    last = row;
    PassBoxRow(box);
  }
}

void AggTarget::FillWithImage(FillRule rule, const CoverageCurve& curve, const RasterView& cell,
                              const GxMatrix& matrix) {
  const GxIRect area = RewindShape(rule, curve);
  const std::optional<GxMatrix> to_cell = matrix.TryInverse();
  if (!to_cell || !to_cell->IsFinite() || !Prepare(area)) return;
  ImageRows rows(cell, format().ValueBytes());
  ImageSpans spans = ImageSpans::OfColors(format(), true, ImageAlpha());
  spans.Attach(rows, {*to_cell, !IsWholePixelShift(matrix), true}, area);
  PaintShape(spans);
}

void AggTarget::FillGouraudTriangle(std::span<const tk_ShadeVertex, 3> corners,
                                    const CoverageCurve& curve) {
  FillGouraud(corners, curve);
}

void AggTarget::FillGouraudQuad(std::span<const tk_ShadeVertex, 4> corners,
                                const CoverageCurve& curve) {
  if (FillGouraud(corners, curve)) return;
  FillGouraudTriangle(corners.first<3>(), curve);
  FillGouraudTriangle(std::array{corners[0], corners[2], corners[3]}, curve);
}

// False, and nothing painted, when the colours of a fourth corner lie off the planes of the others.
bool AggTarget::FillGouraud(std::span<const tk_ShadeVertex> corners, const CoverageCurve& curve) {
  std::array<GxPoint, 4> points;
  std::ranges::transform(corners, points.begin(), &tk_ShadeVertex::point);
  const std::span<const GxPoint> polygon = std::span(points).first(corners.size());
  const GxRect reach = GxRect::BBox(polygon).Inflated(std::fabs(workspace_.gradient_dilation));
  if (!tk_RectIntersect(reach, VisibleBox().ToRect())) return true;

  GouraudSource source(format(), corners[0], corners[1], corners[2], workspace_.pixels);
  if (corners.size() > 3) {
    if (!source.Fits(corners[3])) return false;
    if (workspace_.gradient_diffusion) source.Dither(workspace_.page_origin);
  }
  BeginShape().AddPolygon(DilatePolygon(polygon, workspace_.gradient_dilation));
  if (Prepare(RewindShape(FillRule::kNonZero, curve))) PaintShape(source);
  return true;
}

}  // namespace veltrip
