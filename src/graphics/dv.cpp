/*
 * Stores attributes for the base device; colours are cloned, so later changes to the caller's
 * object do not reach them.
 */
#include "graphics/dv.h"

#include <utility>

namespace veltrip {

void Dv::SetFillColor(const Clr& color) { attributes_.fill_color = color.Clone(); }

void Dv::SetStrokeColor(const Clr& color) { attributes_.stroke_color = color.Clone(); }

void Dv::SetImageClipper(ImageClipper clipper) { attributes_.image_clipper = std::move(clipper); }

void Dv::SetFont(Fnt* font) { attributes_.font = font; }

bool Dv::SetTextSpacing(const TextSpacing& spacing) {
  attributes_.spacing = spacing;
  // Without word spacing no code is singled out as the space.
  if (spacing.word == GxPoint()) attributes_.spacing.space_code = 0;
  return spacing.character != GxPoint();
}

}  // namespace veltrip
