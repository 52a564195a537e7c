/*
 * Picks the painter for a shading type and runs the steps that painters share. Paint lets the
 * painter prepare, opens the output, clips it to the BBox, has the pieces painted and closes it
 * again. SetOutput has to come first. Work is counted through the output, and its first refusal
 * sets a flag that lasts until the next Paint.
 */
#include "shading/shader.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "runtime/scope.h"
#include "shading/axial.h"
#include "shading/functional.h"
#include "shading/radial.h"
#include "shading/tensor_mesh.h"
#include "shading/tri_mesh.h"

namespace veltrip {

Ref<Shader> Shader::Create(ShaderSpec& spec) {
  switch (spec.GetType()) {
    case ShadingType::kFunctional:
      return Make<Functional>(spec);
    case ShadingType::kAxial:
      return Axial::New(spec);
    case ShadingType::kRadial:
      return Make<Radial>(spec);
    case ShadingType::kFreeForm:
    case ShadingType::kLattice:
      return TriMesh::New(spec);
    default:
      return Make<TensorMesh>(spec);
  }
}

void Shader::SetOutput(ShaderEx& output) {
  output_ = &output;
  output.SetAlpha(spec_.HasAlpha());
}

void Shader::Paint() {
  RT_ASSERT(output_);
  function_work_ = spec_.FunctionWork();
  stopped_ = false;
  if (spec_.GetExtent().IsEmpty() || !Prepare()) return;
  output_->Begin(spec_.GetExtent().rect);
  // Once Begin has returned, an error from ClipRect or PaintPieces must still reach End. The guard
  // is cancelled before the ordinary call, so End is not run twice if it raises an error itself.
  ScopeExit end_after_error([this] { output_->End(); });
  if (spec_.GetBBox()) output_->ClipRect(*spec_.GetBBox());
  PaintPieces();
  end_after_error.Cancel();
  output_->End();
}

std::span<const double> Shader::Used(const ShadeColor& color) const {
  return std::span(color).first(spec_.NColorValues());
}

bool Shader::MeetsExtent(const GxRect& box) const {
  // A width or height that is infinite or NaN rules the box out, even when the extent is
  // unbounded.
  if (!std::isfinite(box.Width() + box.Height())) return false;
  const ShadeExtent& extent = spec_.GetExtent();
  return !extent.IsBounded() || tk_RectIntersect(box, extent.rect);
}

int Shader::CountSteps(GxPoint from, GxPoint to) const {
  return std::clamp(output_->StepsFor(spec_.GetType(), from, to), 1, kMaxSteps);
}

bool Shader::CountWork(uint64_t steps) {
  if (stopped_) return false;
  const uint64_t function_work = spec_.FunctionWork();
  // The exchange stores the new total and yields the old one, so totals of 100 and then 130 add 30
  // steps.
  steps += function_work - std::exchange(function_work_, function_work);
  stopped_ = !output_->Count(steps);
  return !stopped_;
}

double SHADE_AngleSweep(double from, double to, bool full) {
  constexpr double kTurn = 2 * std::numbers::pi;
  // In degrees, 350 to 10 differs by -340, and a turn added makes 20. From 10 to 350 it is 340,
  // kept when `full`, else 340 - 360 = -20. A difference of exactly one turn is not reduced, so 0
  // to 360 stays a whole circle when `full`.
  double sweep = std::fabs(to - from) > kTurn ? std::fmod(to - from, kTurn) : to - from;
  if (sweep < 0) sweep += kTurn;
  return full || sweep <= std::numbers::pi ? sweep : sweep - kTurn;
}

// Spans of different lengths are not close, nor is a NaN to anything.
bool SHADE_ColorsClose(std::span<const double> a, std::span<const double> b, double tolerance) {
  return std::ranges::equal(a, b,
                            [=](double x, double y) { return std::fabs(x - y) <= tolerance; });
}

}  // namespace veltrip
