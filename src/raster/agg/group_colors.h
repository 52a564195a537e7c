// Takes the pixels of a transparency group from one colour model into another: what lies beneath a
// group into the group's model, and the group's result into the model of the raster below.
#pragma once

#include <cstdint>
#include <optional>

#include "color/pixel_memo.h"
#include "raster/agg/raster_colors.h"
#include "raster/agg/surface.h"

namespace veltrip {

class GroupColorConverter {
 public:
  // From pixels of `from`, whose colours lie in `space`, to those of `to`. Both have one depth.
  // `pixels` says about how many there will be.
  GroupColorConverter(Ref<Clr> space, const PixelFormat& from, RasterColors& to, int64_t pixels);

  // Premultiplied rows of `count` pixels; the alpha stays as it is.
  void ConvertRow(const uint8_t* in, uint8_t* out, int count);
  // All of `from` within `area` into `to`, whose box holds that area.
  void ConvertArea(Surface& from, Surface& to, const GxIRect& area);

 private:
  template <typename Channel>
  void ConvertPixel(const uint8_t* in, uint8_t* out);

  const Ref<Clr> space_;
  const PixelFormat from_;
  RasterColors& to_;
  // RGB onto CMYK undoes the formula that takes CMYK to RGB, so that inks come back as they were.
  const bool by_cube_;
  std::optional<PixelMemo> memo_;
};

}  // namespace veltrip
