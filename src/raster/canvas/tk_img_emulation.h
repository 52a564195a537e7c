// Paints an image that no back end takes through the canvas's own fills: reduced to a modest
// resolution, one quadrilateral for each run of equal samples.
#pragma once

#include "image/image.h"
#include "raster/canvas/tk_canvas.h"

namespace veltrip {

// Both take 8-bit samples, and the matrix from the unit square to device space.

// Fills the samples of less than half their range with the current fill colour.
void tk_EmulateStencil(tk_Canvas& canvas, const Ref<ImageSource>& rows, const GxMatrix& matrix);
// Pixels are gray, RGB or CMYK, followed by the alpha that they are premultiplied by.
void tk_EmulateImage(tk_Canvas& canvas, const Ref<ImageSource>& rows, const GxMatrix& matrix);

}  // namespace veltrip
