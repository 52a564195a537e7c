/*
 * Draws an image as filled quadrilaterals in the canvas's own path, both for stencils and for
 * pixels with alpha. Each entry point first shrinks the rows to a resolution that vector fills can
 * bear, then traces them run by run. A stencil gathers its runs into one path and fills once,
 * while an image fills after each run, as the colour changes with it. The graphics state is saved
 * before and restored on leaving.
 */
#include "raster/canvas/tk_img_emulation.h"

#include <algorithm>
#include <vector>

#include "image/resample.h"
#include "runtime/scope.h"

namespace veltrip {
namespace {

using Pixel = std::span<const uint8_t>;

// At most one sample for each unit of default user space; null for less than a pixel.
Ref<ImageSource> Reduced(const tk_Canvas& canvas, const Ref<ImageSource>& rows,
                         const GxMatrix& matrix) {
  const double row_pixels = matrix.DTransform({1, 0}).Length();
  if (row_pixels < 1) return nullptr;
  const double unit_pixels = canvas.GetDefaultMatrix().DTransform({1, 0}).Length();
  // The width alone sets the factor for both directions. 600 samples over 300 pixels, at 2 pixels
  // to the unit, cover 150 units: the scale is 0.25 and 150 samples remain.
  const double scale = row_pixels / unit_pixels / rows->Width();
  if (!(scale < 1)) return rows;
  return SizeImageSource::New(rows, std::max(1, RoundToPixel(rows->Width() * scale)),
                              std::max(1, RoundToPixel(rows->Height() * scale)));
}

// Adds each run that `wanted` accepts to the path, and calls `added` with its pixel.
void TraceRuns(tk_Canvas& canvas, ImageSource& rows, const GxMatrix& matrix,
               FunctionRef<bool(Pixel)> wanted, FunctionRef<void(Pixel)> added) {
  // The path applies the canvas matrix to what it is given, so its inverse is taken here: samples
  // go to the unit square, to device space and back to user space.
  const GxMatrix to_user = GxMatrix::Scaling(1.0 / rows.Width(), 1.0 / rows.Height()) * matrix *
                           canvas.GetMatrix().Inverse();
  std::vector<uint8_t> row(rows.RowSize());
  const size_t size = rows.NComponents();
  const auto pixel_at = [&](int x) { return Pixel(row).subspan(x * size, size); };
  for (int y = 0; y < rows.Height() && rows.ReadRows(row.data(), 1) == 1; ++y) {
    for (int x0 = 0, x1 = 0; x0 < rows.Width(); x0 = x1) {
      while (x1 < rows.Width() && std::ranges::equal(pixel_at(x0), pixel_at(x1))) ++x1;
      if (!wanted(pixel_at(x0))) continue;
      std::array<GxPoint, 4> corners = GxIRect{x0, y, x1, y + 1}.ToRect().Corners();
      to_user.TransformPoints(corners);
      canvas.GetPath().MoveTo(corners[0]);
      canvas.GetPath().AddPolyLine(std::span(corners).subspan(1));
      canvas.GetPath().ClosePath();
      added(pixel_at(x0));
    }
  }
}

}  // namespace

void tk_EmulateStencil(tk_Canvas& canvas, const Ref<ImageSource>& rows, const GxMatrix& matrix) {
  const Ref<ImageSource> reduced = Reduced(canvas, rows, matrix);
  if (!reduced) return;
  canvas.GSave();
  const ScopeExit restore([&] { canvas.GRestore(); });
  canvas.NewPath();
  TraceRuns(
      canvas, *reduced, matrix, [](Pixel pixel) { return pixel[0] <= UINT8_MAX / 2; },
      [](Pixel) {});
  canvas.Fill(FillRule::kNonZero);
}

void tk_EmulateImage(tk_Canvas& canvas, const Ref<ImageSource>& rows, const GxMatrix& matrix) {
  const Ref<ImageSource> reduced = Reduced(canvas, rows, matrix);
  if (!reduced) return;
  canvas.GSave();
  const ScopeExit restore([&] { canvas.GRestore(); });
  canvas.NewPath();
  const size_t channels = rows->NComponents() - 1;
  // Read once before the fills, as each of them overwrites it; otherwise the alphas of successive
  // runs would multiply.
  const double alpha = canvas.State().fill.alpha;
  canvas.SetFillColorSpace(CLR_NewDeviceSpace(static_cast<int>(channels)));
  const auto fill = [&](Pixel pixel) {
    ColorValues color{};
    // Undoes the premultiplication: 64 under an alpha of 128 gives 0.5. The test given to
    // TraceRuns withholds pixels of alpha 0, so there is no division by zero.
    for (size_t i = 0; i < channels; ++i) color[i] = static_cast<double>(pixel[i]) / pixel.back();
    canvas.SetFillColor(std::span(color).first(channels));
    canvas.SetFillAlpha(alpha * pixel.back() / UINT8_MAX);
    canvas.Fill(FillRule::kNonZero);
  };
  TraceRuns(
      canvas, *reduced, matrix, [](Pixel pixel) { return pixel.back() != 0; }, fill);
}

}  // namespace veltrip
