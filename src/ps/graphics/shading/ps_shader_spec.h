// A PostScript shading dictionary as the painters read it.
// A fault of the dictionary raises unregistered, or typecheck for a value of the wrong kind.
#pragma once

#include "ps/core/context.h"
#include "shading/shader_spec.h"

namespace veltrip {

// It refers to the dictionary: keep it only with what `restore` drops too.
class PsShaderSpec final : public ShaderSpec {
  GCO_CLASS(PsShaderSpec, ShaderSpec);

 public:
  static Ref<PsShaderSpec> New(PsiContext& ctx, const PsDict& dict);

  std::optional<std::vector<double>> GetNumbers(std::string_view key) override;
  int GetInt(std::string_view key) override;
  // The current transformation matrix.
  GxMatrix GetMatrix() const override;
  // Whether the function gives one more value than the space has components.
  bool HasAlpha() const override;

 private:
  PsShaderSpec(PsiContext& ctx, const PsDict& dict, ShadingType type, Ref<Clr> color_space,
               std::vector<Ref<Function>> functions);

  void ReadMeshData();

  PsiContext& ctx_;
  const PsDict& dict_;
};

}  // namespace veltrip
