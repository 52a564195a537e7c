// The painter of axial shadings. Besides flat bands for a ShaderEx, it offers the shading as linear
// ramps in device space to a driver that paints gradients itself.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "function/func_dig.h"
#include "shading/shader.h"

namespace veltrip {

// A quadrilateral whose colour runs linearly from the edge a0-b0 to the edge a1-b1.
struct AxialRamp {
  GxPoint a0;
  GxPoint a1;
  GxPoint b0;
  GxPoint b1;
  ShadeColor color0 = {};
  ShadeColor color1 = {};
};

// A convex area in one colour.
struct AxialFill {
  std::vector<GxPoint> points;
  ShadeColor color = {};
};

class Axial final : public Shader {
  GCO_CLASS(Axial, Shader);

 public:
  static Ref<Axial> New(ShaderSpec& spec) { return Make<Axial>(spec); }
  explicit Axial(ShaderSpec& spec) : Shader(spec) {}

  // The operations for drivers give device-space points, and colours as ShaderSpec::ConvertColor
  // leaves them. Call this first; it answers whether anything of the extent is painted.
  bool SetupFor(ColorModel model);
  // Whether a visible part has no linear form, so that the driver must refuse the shading.
  bool HasExactSlice() const;
  // The visible area before the start (0) or beyond the end (1), when that end is extended. It is
  // the whole extent when the axis lies outside it, and there are then no ramps.
  std::optional<AxialFill> GetDeviceExtendPolygon(int end) const;
  // The visible ramps in order. They span the extent's width and may reach beyond it, so clip to
  // ShaderSpec::GetDeviceCorners(). Neighbours shorter than `min_length` are joined.
  std::vector<AxialRamp> GetDeviceRamps(double min_length) const;

 private:
  bool Prepare() override;
  void PaintPieces() override;

  void ProjectExtent();
  // The part of a stretch of the axis that the extent covers; it may have no width.
  Interval Visible(Interval along) const;
  // The point at a fraction of the axis, and `across` axis lengths to its left.
  GxPoint PointAt(double along, double across) const;
  std::vector<GxPoint> Band(Interval along) const;
  std::optional<AxialFill> ExtendPolygon(int end) const;
  ShadeColor ColorAt(const FuncDigEntry& slice, double along) const;
  void PaintSlice(const FuncDigEntry& slice);
  class DeviceColors;
  // A stretch of the axis whose device colour runs linearly between these.
  struct Stretch {
    Interval along;
    ShadeColor first;
    ShadeColor last;
  };
  void AddSliceStretches(const FuncDigEntry& slice, double shortest, DeviceColors& colors,
                         std::vector<Stretch>& stretches) const;
  // Halves a stretch, down to the width `finest`, while its middle is visibly off.
  void AddStretches(const FuncDigEntry& slice, Interval along, const ShadeColor& first,
                    const ShadeColor& last, double finest, DeviceColors& colors,
                    std::vector<Stretch>& stretches) const;
  // The visible part of a stretch that has these colours at its ends.
  AxialRamp Ramp(Interval along, const ShadeColor& first, const ShadeColor& last) const;

  GxPoint start_;
  GxPoint axis_;
  Interval domain_;
  std::array<bool, 2> extend_ = {};
  Interval along_;   // what the extent covers of the axis, which runs from 0 to 1
  Interval across_;  // and of its normal
  ColorModel model_ = ColorModel::kUnknown;
  std::shared_ptr<const FuncDig> slices_;  // over the axis
};

}  // namespace veltrip
