// Paints axial shadings and meshes of triangles with the renderer's own gradients, in place of the
// many flat pieces that a sender would otherwise make of them.
#pragma once

#include "driver/dv_context.h"
#include "driver/dv_request.h"
#include "raster/canvas/tk_canvas.h"

namespace veltrip {

// Uses the canvas's blend mode, overprint and soft mask, and its fill space, which must be the
// raster's. Anything but kDone means that nothing was painted. Each piece counts its work into
// the context's progress, and a page that has no work left stops with what was painted.
// `visible` is what the canvas's raster shows, in device space, widened by as far as a piece may
// reach beyond its outline.
DvAnswer PaintNativeShading(tk_Canvas& canvas, DvShadeArgs& args, const GxRect& visible,
                            DvContext& context);

}  // namespace veltrip
