// For drivers that take a colour as an index into a table of pens: builds the table that the
// interpreter chooses for them, and finds the pen for a colour. Values run from 0 to 255.
#pragma once

#include "driver/dv_caps.h"

namespace veltrip {

class PenTable {
 public:
  // A ramp for gray, a cube for RGB, and for CMYK a cube followed by a ramp of black, within the
  // driver's number of pens. Too few raise unregistered.
  void Build(DvCaps& caps);
  // In the table that Build made, or else the nearest of the driver's own pens.
  int Find(const DvCaps& caps, const DvColor& color) const;

 private:
  int CubeSize() const { return cube_levels_ * cube_levels_ * cube_levels_; }

  int cube_levels_ = 0;
  int ramp_size_ = 0;
};

}  // namespace veltrip
