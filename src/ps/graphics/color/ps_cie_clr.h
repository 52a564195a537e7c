// The four CIE-based families. A colour goes to XYZ, and from there through the current rendering
// dictionary to DeviceRGB or, with the setting "PostScriptCIEtoICC", through a managed Lab space.
#pragma once

#include <memory>

#include "color/clr_indirect.h"
#include "ps/core/context.h"

namespace veltrip {

class ColorGrid;

class PsCieClr final : public ClrIndirect {
  GCO_CLASS(PsCieClr, ClrIndirect);

 public:
  // What is read from a dictionary is kept with it, and serves again until it changes.
  static Ref<PsCieClr> New(PsiContext& ctx, ClrType family, PsDict& dict);

  Ref<Clr> Clone() const override;
  using Clr::GetBase;
  Clr* GetBase() override { return Base().GetBase(); }
  Interval GetRange(int component) const override;

  // Rows are interpolated in a grid that samples the whole conversion.
  void ConvertRow8(const uint8_t* in, uint8_t* out, int count) override;
  void ConvertRow16(const uint8_t* in, uint8_t* out, int count) override;

 private:
  class Shared;

  PsCieClr(PsiContext& ctx, ClrType family, Ref<Shared> shared, Ref<Clr> base);

  bool UsesIcc() const { return Base().GetType() == ClrType::kLab; }
  void Resolve() override;

  std::shared_ptr<const ColorGrid> ImageGrid();
  ColorGrid SampleConversion() const;
  // The current colour as a node of that grid.
  ColorValues GridColor() const;
  template <typename Sample>
  void ConvertRow(const uint8_t* in, uint8_t* out, int count);

  PsiContext& ctx_;
  Ref<Shared> shared_;
};

}  // namespace veltrip
