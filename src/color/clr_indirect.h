// The parent of every space that converts its colours into a base space of its own, and answers
// colour queries from there. The image pipeline converts rows down the same chain.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "color/clr.h"
#include "color/plate_map.h"

namespace veltrip {

class ClrIndirect : public Clr {
  GCO_CLASS(ClrIndirect, Clr);

 public:
  static constexpr SlotCounts kSlots{GCO_CLASS_SLOTS, CLR_INDIRECT_INSTANCE_SLOTS};

  // Converts `count` pixels into samples of GetBase(). Samples span their component's GetRange,
  // and 16-bit ones have the high byte first. The rows must not overlap. Set the colour mode
  // first, and only then ask for the base: a managed space may change it.
  virtual void ConvertRow8(const uint8_t* in, uint8_t* out, int count) = 0;
  virtual void ConvertRow16(const uint8_t* in, uint8_t* out, int count) = 0;

  using Clr::GetBase;
  Clr* GetBase() override { return base_.get(); }
  uint64_t FunctionWork() const override { return base_->FunctionWork(); }
  ColorModel GetDeviceFamily() const override { return base_->GetDeviceFamily(); }
  bool IsSubtractive() const override { return base_->IsSubtractive(); }
  void SetRgb(const RgbColor& rgb) override { base_->SetRgb(rgb); }
  std::span<const double> GetResolvedValues() const override { return base_->GetResolvedValues(); }
  double GetGray() const override;
  RgbColor GetRgb() const override;
  CmykColor GetCmyk() const override;
  // Where a device of the model takes the colorants without the base; null when it lacks one.
  const PlateMap* GetPlateMap(ColorModel model) const;
  bool IsSameColor(const Clr& other) const override;
  void SetColorMode(ColorMode mode) override;

 protected:
  ClrIndirect(ClrType type, int n_components, Ref<Clr> base);
  // The copy has a clone of the base.
  ClrIndirect(const ClrIndirect& other);

  Clr& Base() const { return *base_; }
  void SetBase(Ref<Clr> base);
  // A space of named colorants calls this to have devices that have them take its tints
  // directly, whatever its base; null names stop that.
  void MapOntoPlates(std::span<const char* const> colorants);

 private:
  static void FillTables(MethodTables& tables);

  Ref<Clr> base_;
  std::array<std::optional<PlateMap>, kDeviceModels.size()> plates_;  // by kDeviceModels
};

}  // namespace veltrip
