// The part of a graphics state that the colour, transfer and halftone operators own.
// The colour itself and the transfer tables are the DvState's, since drivers read them.
#pragma once

#include <array>

#include "ps/core/object.h"
#include "runtime/object.h"

namespace veltrip {

class PsHt;

// A procedure or dictionary that has not been set is null.
struct PsColorState {
  // What `setcolorspace` was given; null stands for the name of the device space in force.
  PsObject space;
  PsObject black_generation;
  PsObject undercolor_removal;
  std::array<PsObject, 4> transfers;  // red, green, blue, gray
  PsObject rendering;

  Ref<PsHt> halftone;
  bool halftone_from_dictionary = false;  // set by `sethalftone`, not by a screen operator
  std::array<int, 2> halftone_phase = {};
};

}  // namespace veltrip
