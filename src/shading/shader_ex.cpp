/*
 * Keeps how finely each shading type is cut up. Begin loads the values from the settings, with the
 * table's defaults, and the queries look them up by type. Until then they are zero, and Steps
 * answers 1 for any finite length.
 */
#include "shading/shader_ex.h"

#include "runtime/numeric.h"
#include "runtime/settings.h"

namespace veltrip {
namespace {

struct FinenessSettings {
  std::string_view steps_key;
  int steps_per_inch;
  std::string_view convergence_key;  // empty for a type that has none
  double convergence;
};

// By shading type.
constexpr FinenessSettings kSettings[] = {
    {"ShaderPPI1", 24, "", 0},
    {"ShaderPPI2", 48, "ShaderConvergence2", 1.0 / 48},
    {"ShaderPPI3", 48, "", 0},
    {"ShaderPPI4", 24, "ShaderConvergence4", 1.0 / 36},
    {"ShaderPPI5", 24, "ShaderConvergence5", 1.0 / 36},
    {"ShaderPPI6", 24, "ShaderConvergence6", 1.0 / 72},
    {"ShaderPPI7", 24, "ShaderConvergence7", 1.0 / 72},
};

// Keeps a whole number of steps from losing one to rounding in the matrices.
constexpr double kStepSlack = 1e-9;

size_t Index(ShadingType type) {
  RT_ASSERT(type >= ShadingType::kFunctional && type <= ShadingType::kTensor);
  return static_cast<size_t>(type) - 1;
}

}  // namespace

void ShaderEx::Begin(const GxRect&) {
  // Entry i of both arrays belongs to the type numbered i + 1, so their order must match the enum.
  // A type without a convergence key keeps 0.
  for (size_t i = 0; i < fineness_.size(); ++i) {
    const FinenessSettings& settings = kSettings[i];
    fineness_[i].steps_per_inch = ini_GetInt(settings.steps_key, settings.steps_per_inch);
    if (settings.convergence_key.empty()) continue;
    fineness_[i].convergence = ini_GetDouble(settings.convergence_key, settings.convergence);
  }
}

void ShaderEx::SetAlpha(bool) {}

// Unless a subclass overrides this, the painter is never told to stop.
bool ShaderEx::Count(uint64_t) { return true; }

double ShaderEx::Convergence(ShadingType type) const { return fineness_[Index(type)].convergence; }

int ShaderEx::Steps(ShadingType type, double inches) const {
  const double steps = fineness_[Index(type)].steps_per_inch * inches;
  // With the slack, 11.9999999999 steps count as 12. A short length that is not 0 can give 0
  // steps, which Shader::CountSteps raises to 1.
  return steps == 0 ? 1 : SaturateCast<int>(steps + kStepSlack);
}

}  // namespace veltrip
