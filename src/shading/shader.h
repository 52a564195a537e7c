// A painter breaks one type of shading into flat-coloured pieces for a ShaderEx.
// Narrow the description's extent to what can be seen, then call Paint.
#pragma once

#include <span>

#include "shading/shader_ex.h"
#include "shading/shader_spec.h"

namespace veltrip {

class Shader : public Generic {
  GCO_CLASS(Shader, Generic);

 public:
  // The painter of the description's type. It borrows the description, and the output.
  static Ref<Shader> Create(ShaderSpec& spec);

  void SetOutput(ShaderEx& output);

  // Paints the extent, between the output's Begin and End. Pieces may reach beyond it, but are
  // clipped to the BBox. Axial and radial shadings need a
  // bounded extent, and paint nothing without one.
  void Paint();

 protected:
  static constexpr int kMaxSteps = 4096;

  explicit Shader(ShaderSpec& spec) : spec_(spec) {}

  // Reads the description, and answers whether there is anything to paint.
  virtual bool Prepare() = 0;
  virtual void PaintPieces() = 0;

  ShaderSpec& Spec() const { return spec_; }
  ShaderEx& Output() const { return *output_; }
  // The part of a colour that the output receives.
  std::span<const double> Used(const ShadeColor& color) const;
  // Whether anything inside the box can lie within the extent.
  bool MeetsExtent(const GxRect& box) const;
  // The pieces that the output wants along a segment, from 1 to kMaxSteps.
  int CountSteps(GxPoint from, GxPoint to) const;
  // Counts work done towards the page's progress, with what the functions have taken since the
  // last count. Answers false when the painter is to stop, and goes on answering so.
  bool CountWork(uint64_t steps);
  bool IsStopped() const { return stopped_; }

 private:
  ShaderSpec& spec_;
  ShaderEx* output_ = nullptr;
  uint64_t function_work_ = 0;  // counted so far
  bool stopped_ = false;
};

// The turn from one angle to another, in radians: anticlockwise when `full`, else the shorter way.
double SHADE_AngleSweep(double from, double to, bool full);

// Whether no value of one colour differs from the other's by more than the tolerance.
bool SHADE_ColorsClose(std::span<const double> a, std::span<const double> b, double tolerance);

}  // namespace veltrip
