// Spaces of several named colorants: through a tint transform (ClrDev), as a sum of separations
// (ClrDevSeps), or as separations that travel beside a process colour (ClrDevJoin).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "color/clr_index.h"
#include "color/colorant_names.h"
#include "function/function.h"

namespace veltrip {

class FFs;
class PixelMemo;

class ClrDev : public ClrIndirect {
  GCO_CLASS(ClrDev, ClrIndirect);

 public:
  // No names raise RangeCheck. Without a function every colour is the alternate's zeros.
  static Ref<ClrDev> New(std::span<const std::string> names, Ref<Clr> alternate,
                         Ref<Function> tint);
  ClrDev(const ColorantNames& names, Ref<Clr> alternate, Ref<Function> tint);

  Ref<Clr> Clone() const override;
  uint64_t FunctionWork() const override;
  // True when no colorant paints.
  bool IsNone() const override { return is_none_; }
  std::span<const char* const> GetColorantNames() const override { return names_.Pointers(); }
  void ConvertRow8(const uint8_t* in, uint8_t* out, int count) override;
  void ConvertRow16(const uint8_t* in, uint8_t* out, int count) override;

 protected:
  // The alternate-space colour of the tints.
  virtual void MixTints(std::span<const double> tints, std::span<double> out);

  void SetNone() { is_none_ = true; }

  void Resolve() override;
  ColorValues InitialValues() const override;

 private:
  template <typename Sample>
  void ConvertPixel(const uint8_t* in, uint8_t* out);

  ColorantNames names_;
  Ref<Function> tint_;
  bool is_none_ = false;
  std::shared_ptr<PixelMemo> recent_pixels_;       // shared by clones
  std::shared_ptr<PixelMemo> recent_wide_pixels_;  // the same for 16-bit samples
};

class ClrDevSeps : public ClrDev {
  GCO_CLASS(ClrDevSeps, ClrDev);

 public:
  static constexpr SlotCounts kSlots{GCO_CLASS_SLOTS, CLR_DEV_SEPS_INSTANCE_SLOTS};

  // One separation for each name. Null when one of them converts into another kind of space than
  // the alternate: the caller then makes a plain DeviceN space.
  static Ref<ClrDevSeps> New(std::span<const std::string> names,
                             std::span<const Ref<Clr>> separations, Ref<Clr> alternate);
  ClrDevSeps(const ColorantNames& names, std::span<const Ref<Clr>> separations, Ref<Clr> alternate,
             Ref<Function> tint);

  Clr& GetSeparation(int index) const { return *separations_[index]; }
  // Writes the tint transform as a PostScript procedure. The alternate must be CMYK (RangeCheck).
  virtual void WriteTintProcedure(FFs& out);

  Ref<Clr> Clone() const override;

 protected:
  void MixTints(std::span<const double> tints, std::span<double> out) override;

 private:
  static void FillTables(MethodTables& tables);

  // The separation's colour at a tint, in the alternate space; empty for "None".
  std::span<const double> ColorOf(int index, double tint);

  // Private copies, which serve as working space and so can be shared by clones.
  std::vector<Ref<Clr>> separations_;
  bool linear_ = true;
};

class ClrDevJoin final : public ClrDevSeps {
  GCO_CLASS(ClrDevJoin, ClrDevSeps);

 public:
  // The first names belong to the separations, the others to the components of `process`.
  static Ref<ClrDevJoin> New(std::span<const std::string> names,
                             std::span<const Ref<Clr>> separations, Ref<Clr> process);
  ClrDevJoin(const ColorantNames& names, std::span<const Ref<Clr>> separations, Ref<Clr> process,
             int n_joined);

  // An Indexed space with the inks of `inks`, an Indexed space over a ClrDevSeps, and beside them
  // the colour that `preview` has for the same index, in `process` (by default a managed RGB).
  // Null when `inks` is anything else or there would be too many components.
  static Ref<ClrIndex> Join(Clr& inks, Clr& preview, Ref<Clr> process = nullptr);

  void WriteTintProcedure(FFs& out) override;
  Ref<Clr> Clone() const override;

 private:
  void MixTints(std::span<const double> tints, std::span<double> out) override;

  int n_joined_ = 0;
};

}  // namespace veltrip
