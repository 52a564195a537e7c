/*
 * Replaces the path with its stroked outline, flattening it first; an empty path stays.
 */
#include "raster/canvas/tk_canvas.h"

namespace veltrip {

void tk_Canvas::StrokePath() {
  if (GetPath().IsEmpty()) return;
  FlattenPath();
  const tk_GState& state = State();
  SetPath(tk_StrokeOutline(GetPath(), state.line, state.dash.Lengths(), state.dash.phase));
}

}  // namespace veltrip
