// Dashing a path and turning its stroke into an outline, for devices that cannot do so themselves.
// Both take a path without curves, and work in whatever space it is in; both keep what a path
// flattened for a stroke says of its smooth points.
#pragma once

#include <optional>
#include <span>

#include "geometry/paint_style.h"
#include "geometry/pth.h"
#include "runtime/function_ref.h"

namespace veltrip {

// Points of a line nearer than this in device space are made one before its stroke is outlined,
// so that no join or cap takes its direction from a rounding error.
inline constexpr double kOutlineSamePoint = 1.0 / 64;

// The dashes as open subpaths. The pattern starts anew on each subpath. One that is empty, all
// zeros or has a negative entry gives the path unchanged. Raises LimitCheck for too many dashes.
// Whole periods of the pattern that lie outside `visible`, if given, are left out. `laid` is
// called after each dash, so that the caller can count them as work, and may raise to stop.
Ref<Pth> Pth_Dash(const Pth& path, std::span<const double> lengths, double phase,
                  const std::optional<GxRect>& visible, FunctionRef<void()> laid);
inline Ref<Pth> Pth_Dash(const Pth& path, std::span<const double> lengths, double phase,
                         const std::optional<GxRect>& visible = std::nullopt) {
  return Pth_Dash(path, lengths, phase, visible, [] {});
}

// One closed patch for each segment. They overlap at the joins and all turn the same way, so they
// paint the stroke when filled together by the nonzero rule, or one by one by either. The pen
// turns smoothly at the smooth points of a flattened curve, whatever the join, and turns half round
// where the curve turns back there. `to_device` maps the path's space to device pixels, which
// says how closely a miter must follow the pen's turn to stand for it.
Ref<Pth> Pth_StrokeOutline(const Pth& path, const StrokeStyle& style,
                           const GxMatrix& to_device = {});

}  // namespace veltrip
