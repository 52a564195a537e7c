// A profile describes one colour model to a colour manager: by ICC data, or as a placeholder for a
// device model that is converted by formula.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "color/color_types.h"
#include "runtime/object.h"

namespace veltrip {

class ColorProfile : public Generic {
  GCO_CLASS(ColorProfile, Generic);

 public:
  static constexpr SlotCounts kSlots{GCO_CLASS_SLOTS, PROFILE_INSTANCE_SLOTS};

  ColorModel GetModel() const { return model_; }
  int GetNComponents() const { return n_components_; }
  bool IsSubtractive() const;

  // These fail, or answer 0, for a profile without ICC data.
  virtual bool SaveToFile(const std::string& path) const;
  virtual size_t GetDataSize() const { return 0; }
  virtual bool SaveToMemory(std::span<uint8_t> buffer) const;

  // Whether colours need no conversion between the two.
  virtual bool IsSame(const ColorProfile& other) const = 0;

 protected:
  ColorProfile(ColorModel model, int n_components) : model_(model), n_components_(n_components) {}

 private:
  static void FillTables(MethodTables& tables);

  ColorModel model_ = ColorModel::kUnknown;
  int n_components_ = 0;
};

// Stands for the device colours of one model, converted by formula.
class StdProfile final : public ColorProfile {
  GCO_CLASS(StdProfile, ColorProfile);

 public:
  static Ref<StdProfile> New(ColorModel device_model) { return Make<StdProfile>(device_model); }
  explicit StdProfile(ColorModel device_model);

  bool IsSame(const ColorProfile& other) const override;
};

}  // namespace veltrip
