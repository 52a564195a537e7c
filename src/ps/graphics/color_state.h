// The part of a graphics state that the colour, transfer and halftone operators own.
#pragma once

#include "ps/core/object.h"

namespace veltrip {

struct PsColorState {
  PsObject space;  // what `setcolorspace` was given
};

}  // namespace veltrip
