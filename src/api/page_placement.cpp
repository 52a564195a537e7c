/*
 * Works out where a page lies on a target's raster and moves that place from band to band. The
 * Move functions check the sizes and write the band fields of the spec; PagePlacement::Of reads
 * them back when the page is drawn, so a move comes before its drawing. With y upward, stepping
 * down the page means raising the page's rectangle.
 */
#include "api/page_placement.h"

#include <cstdint>

#include "runtime/numeric.h"

namespace veltrip {
namespace {

// The lower bound also keeps PagePlacement::Of from dividing by zero.
bool HasPageSize(const TargetSpec& spec) {
  const auto usable = [](int32_t length) { return length > 0 && length <= kMaxPixelCoordinate; };
  return usable(spec.PageWidth) && usable(spec.PageHeight) && usable(spec.Info.Width) &&
         usable(spec.Info.Height);
}

GxRect ToRect(const BandRect& rect) { return GxIRect{rect.x0, rect.y0, rect.x1, rect.y1}.ToRect(); }

// `top` is how far the page's top edge lies above that of the raster.
void PlacePage(TargetSpec& spec, int32_t left, int32_t width, int32_t top) {
  // A page 1000 high on a raster of 300 with `top` 0 spans y from -700 to 300, which shows its
  // uppermost 300 rows.
  const int32_t y1 = spec.Info.Height + top;
  spec.BandMode = spec.ClipValid = 1;
  spec.Band = {left, y1 - spec.PageHeight, left + width, y1};
  spec.Clip = {0, spec.Clip.y0, spec.Info.Width, spec.Info.Height};
}

}  // namespace

std::optional<PagePlacement> PagePlacement::Of(const TargetSpec& spec) {
  constexpr int kQuarterTurn = 90;
  if (spec.Rotation % kQuarterTurn != 0) return std::nullopt;
  const GxRect raster = GxIRect{0, 0, spec.Info.Width, spec.Info.Height}.ToRect();
  PagePlacement placement;
  placement.rotation = spec.Rotation;
  placement.is_band = spec.BandMode != 0;
  placement.page = placement.is_band ? ToRect(spec.Band) : raster;
  placement.clip = spec.ClipValid ? ToRect(spec.Clip) : raster;
  if (!placement.is_band) return placement;

  // Only a band needs the page size, for the scale below; an unbanded page has returned already.
  if (!HasPageSize(spec) || placement.page.IsEmpty()) return std::nullopt;
  placement.scale = {placement.page.Width() / spec.PageWidth,
                     placement.page.Height() / spec.PageHeight};
  return placement;
}

int CountBands(const TargetSpec& spec) {
  if (spec.PageHeight <= 0 || spec.Info.Height <= 0) return 0;
  return DivideRoundingUp(spec.PageHeight, spec.Info.Height);
}

BandStep MoveToFirstBand(TargetSpec& spec) {
  if (!HasPageSize(spec)) return BandStep::kImpossible;
  // The page is stretched to the raster's width, whereas MoveToRect keeps its own width.
  PlacePage(spec, 0, spec.Info.Width, 0);
  return BandStep::kOnPage;
}

BandStep MoveToNextBand(TargetSpec& spec) {
  if (!HasPageSize(spec) || !spec.BandMode) return BandStep::kImpossible;
  const int32_t height = spec.Info.Height;
  for (int32_t* y : {&spec.Band.y0, &spec.Band.y1})
    *y = SaturateCast<int32_t>(int64_t{*y} + height);
  // In the example of 1000 and 300, y0 goes from -700 to -400, -100 and 200, then to 500, past the
  // raster: four bands, as CountBands says.
  return spec.Band.y0 < height ? BandStep::kOnPage : BandStep::kBelowPage;
}

BandStep MoveToRect(TargetSpec& spec, const BandRect& rect) {
  if (!HasPageSize(spec)) return BandStep::kImpossible;
  const bool fits = int64_t{rect.x1} - rect.x0 == spec.Info.Width &&
                    int64_t{rect.y1} - rect.y0 == spec.Info.Height;
  if (!fits) return BandStep::kImpossible;
  // Height is tested before width, so a rectangle both below and beside the page still ends it.
  if (rect.y1 < 0) return BandStep::kOffPage;
  if (rect.y0 >= spec.PageHeight) return BandStep::kBelowPage;
  if (rect.x1 < 0 || rect.x0 >= spec.PageWidth) return BandStep::kOffPage;
  PlacePage(spec, -rect.x0, spec.PageWidth, rect.y0);
  return BandStep::kOnPage;
}

}  // namespace veltrip
