// Spaces of one named colorant. ClrSep samples a tint transform into its alternate space;
// ClrSepTint mixes linearly from white to a known full-tint colour.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "color/clr_index.h"
#include "color/colorant_names.h"

namespace veltrip {

class ClrSep final : public ClrIndex {
  GCO_CLASS(ClrSep, ClrIndex);

 public:
  // The name "None" gives a ClrNone. Without a function every tint is the alternate's zeros.
  static Ref<Clr> New(std::string_view name, Ref<Clr> alternate, Function* tint);
  ClrSep(std::string_view name, Ref<Clr> alternate, std::span<const uint8_t> table);

  Ref<Clr> Clone() const override;
  std::span<const char* const> GetColorantNames() const override { return name_.Pointers(); }
  void ConvertRow16(const uint8_t* in, uint8_t* out, int count) override;

 private:
  void Resolve() override;

  ColorantNames name_;
};

class ClrSepTint final : public ClrIndirect {
  GCO_CLASS(ClrSepTint, ClrIndirect);

 public:
  // The name "None" gives a ClrNone. `full_tint` is a colour of the base.
  static Ref<Clr> New(Ref<Clr> base, std::string_view name, std::span<const double> full_tint);
  ClrSepTint(Ref<Clr> base, std::string_view name, std::span<const double> full_tint);

  Ref<Clr> Clone() const override;
  std::span<const char* const> GetColorantNames() const override { return name_.Pointers(); }
  void ConvertRow8(const uint8_t* in, uint8_t* out, int count) override;
  void ConvertRow16(const uint8_t* in, uint8_t* out, int count) override;

 private:
  void Resolve() override;
  ColorValues InitialValues() const override { return {1}; }

  template <typename Sample>
  void ConvertRow(const uint8_t* in, uint8_t* out, int count) const;

  ColorantNames name_;
  ColorValues full_tint_ = {};
};

}  // namespace veltrip
