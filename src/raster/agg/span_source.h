// What a target paints with when that is more than one colour: images, gradients, other rasters.
#pragma once

#include "raster/agg/blend_ops.h"

namespace veltrip {

class SpanSource {
 public:
  virtual ~SpanSource() = default;

  // The source for `count` pixels of row y from column x on, valid until the next call.
  virtual SourceSpan Generate(int x, int y, int count) = 0;
};

}  // namespace veltrip
