// Where a page lies on a target's raster: the arithmetic of bands, rectangles and rotation.
// The functions that take a TargetSpec to change write its band fields.
#pragma once

#include <optional>

#include "geometry/rect.h"
#include "veltrip/veltrip.h"

namespace veltrip {

// In the raster's pixels, y upward, unless said otherwise.
struct PagePlacement {
  // Nothing when the fields of `spec` make no sense.
  static std::optional<PagePlacement> Of(const TargetSpec& spec);

  int rotation = 0;
  GxPoint scale;  // 0 for unscaled
  GxRect page;    // after rotation and scaling
  GxRect clip;
  bool is_band = false;
  GxPoint origin;  // the point of a PostScript page, in points, that goes to the page's corner

  friend bool operator==(const PagePlacement&, const PagePlacement&) = default;
};

enum class BandStep {
  kOnPage,
  kBelowPage,  // the page is finished
  kOffPage,
  kImpossible,  // the target's description or the rectangle cannot be used
};

int CountBands(const TargetSpec& spec);
BandStep MoveToFirstBand(TargetSpec& spec);
BandStep MoveToNextBand(TargetSpec& spec);
// `rect` counts from the page's top left corner, y downward.
BandStep MoveToRect(TargetSpec& spec, const BandRect& rect);

}  // namespace veltrip
