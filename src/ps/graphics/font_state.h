// The part of a graphics state that the font and text operators own.
#pragma once

#include "ps/core/object.h"

namespace veltrip {

struct PsFontState {
  PsObject font;       // null until the first `setfont`
  PsObject root_font;  // differs from `font` while a descendant of a composite font is shown
};

}  // namespace veltrip
