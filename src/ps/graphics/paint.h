// Filling and stroking in the current graphics state. A path reaches the driver as one request
// where the driver can draw it, and is otherwise reworked until it can.
#pragma once

#include "ps/graphics/graphics.h"

namespace veltrip {

// Fills a device-space path in the current colour, patterns included. The current path is left
// alone, and must not be the one given: pass `*block.path.Share()` through a Ref of your own.
void PSFILL_Fill(PsiContext& ctx, const Pth& path, FillRule rule);
// `fill` and `eofill`: the same with the current path, which is then cleared.
void PSFILL_FillCurrentPath(PsiContext& ctx, FillRule rule);

// `stroke`: paints the current path and clears it.
void PSSTROKE_Stroke(PsiContext& ctx);
// `strokepath`: replaces the current path with the outline of its stroke.
void PSSTROKE_StrokePath(PsiContext& ctx);
// Sends a line, clipping it first where the driver cannot.
void PSSTROKE_SendLine(PsiContext& ctx, DvLineArgs& line);
// A user-space length in device space, as line widths and dashes are measured.
double PSSTROKE_DeviceLength(const GxMatrix& ctm, double length);

// Replaces the curves of a device-space path with lines, as `flattenpath` does.
void PATH_Flatten(PsiContext& ctx, Pth& path);
// Flattens the curves for the current stroke, keeping what the stroke needs of them.
void PATH_FlattenForStroke(PsiContext& ctx, Pth& path);
// Whether a subpath ends elsewhere than where it starts.
bool PATH_HasOpenSubpath(const Pth& path);

}  // namespace veltrip
