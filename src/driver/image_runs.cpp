/*
 * Turns an image into filled outlines, one for each horizontal run of equal painted pixels.
 * ForEachImageRun pulls rows through MaskedRowReader, which keeps image and mask in step, and
 * hands the visitor an outline and the run's pixel. Both are reused, so a visitor must copy what
 * it wants to keep.
 */
#include "driver/image_runs.h"

#include <algorithm>
#include <optional>

#include "image/packed_samples.h"

namespace veltrip {
namespace {

// Upright runs are moved onto whole pixels, as a driver moves upright images, so that neighbours
// leave no seam; and none is thinner than a pixel.
GxRect OnWholePixels(const GxRect& box) {
  // Absorbs rounding errors: an edge at 10.99 counts as 11. Runs that share an edge round it
  // alike.
  constexpr double kSlack = 1.0 / 64;
  const double left = FloorToPixel(box.x0 + kSlack);
  const double top = CeilToPixel(box.y1 - kSlack);
  return {left, std::min<double>(CeilToPixel(box.y0 - kSlack), top - 1),
          std::max<double>(FloorToPixel(box.x1 + kSlack), left + 1), top};
}

void OutlineRun(GxRect run, const GxMatrix& to_device, Pth& outline) {
  outline.Clear();
  const GxPoint across = to_device.DTransform({1, 0});
  const GxPoint down = to_device.DTransform({0, 1});
  if ((NearlyEqual(across.y, 0) && NearlyEqual(down.x, 0)) ||
      (NearlyEqual(across.x, 0) && NearlyEqual(down.y, 0))) {
    return outline.Rectangle(OnWholePixels(to_device.TransformBBox(run)));
  }
  // A slanted run is lengthened in samples: at a quarter of a pixel per sample it becomes at least
  // 4 samples long.
  if (const double step = across.Length(); step > 0) run.x1 = std::max(run.x1, run.x0 + 1 / step);
  outline.Rectangle(run);
  outline.Transform(to_device);
}

}  // namespace

MaskedRowReader::MaskedRowReader(ImageSource& source)
    : source_(source),
      mask_(source.GetMask() ? source.GetMask()->OpenSource() : nullptr),
      samples_(source.RowSize()),
      mask_row_(mask_ ? mask_->RowSize() : 0) {}

bool MaskedRowReader::Next() {
  return source_.ReadRows(samples_.data(), 1) == 1 &&
         (!mask_ || mask_->ReadRows(mask_row_.data(), 1) == 1);
}

void ForEachImageRun(ImageSource& source, const GxMatrix& samples_to_device,
                     FunctionRef<void(const Pth& outline, ByteView pixel)> visit) {
  const bool stencil = source.BitsPerPixel() == 1;
  // Zero for a stencil, whose pixels are then empty and compare equal, so that only clear bits end
  // a run.
  const size_t pixel_size = source.BitsPerPixel() / 8;
  MaskedRowReader rows(source);
  const auto pixel_at = [&](int x) {
    return ByteView(rows.Samples() + x * pixel_size, pixel_size);
  };
  const auto is_painted = [&](int x) {
    if (stencil) return GetSample(rows.Samples(), x, 1) == 1;
    return !rows.Mask() || GetSample(rows.Mask(), x, 1) == 0;
  };

  const Ref<Pth> outline = Pth::New();
  for (int y = 0; rows.Next(); ++y) {
    // After a run that ends before column 5, `start` becomes 5 and `end` 6.
    for (int start = 0, end = 1; start < source.Width(); start = end++) {
      if (!is_painted(start)) continue;
      while (end < source.Width() && is_painted(end) &&
             std::ranges::equal(pixel_at(end), pixel_at(start))) {
        ++end;
      }
      OutlineRun(GxIRect{start, y, end, y + 1}.ToRect(), samples_to_device, *outline);
      visit(*outline, pixel_at(start));
    }
  }
}

}  // namespace veltrip
