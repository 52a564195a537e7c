// A colour space together with the current colour in it. Every colour that the interpreters, the
// image pipeline and the renderer handle is a Clr, and can be read back as gray, RGB or CMYK.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "color/color_types.h"
#include "function/interval.h"
#include "runtime/object.h"

namespace veltrip {

class Function;

class Clr : public Generic {
  GCO_CLASS(Clr, Generic);

 public:
  static constexpr SlotCounts kSlots{GCO_CLASS_SLOTS, CLR_INSTANCE_SLOTS};
  static constexpr size_t kScratchSize = 40;

  // An independent copy: setting its colour leaves this one alone. Tables are shared.
  virtual Ref<Clr> Clone() const = 0;

  ClrType GetType() const { return type_; }
  int GetNComponents() const { return n_components_; }
  // The space that an indirect space converts into; otherwise the space itself. Borrowed.
  virtual Clr* GetBase() { return this; }
  // What the functions that convert its colours, such as a tint transform, have taken so far, as
  // Function::WorkDone. Copies share it.
  virtual uint64_t FunctionWork() const { return 0; }
  const Clr* GetBase() const { return const_cast<Clr*>(this)->GetBase(); }
  // The device model that the colour ends in; kUnknown when it is none of the three.
  virtual ColorModel GetDeviceFamily() const;
  virtual bool IsSubtractive() const { return false; }
  // Whether this is the colorant "None", which paints nothing.
  virtual bool IsNone() const { return false; }
  // The colorants that the space paints with; none for gray, RGB and calibrated spaces.
  virtual std::span<const char* const> GetColorantNames() const { return {}; }

  // The values that a component can take. Image samples span this range.
  virtual Interval GetRange(int component) const;
  // All ranges as minimum, maximum, minimum, ...: the space's default decode array.
  std::vector<double> GetRanges() const;
  // Whether any range differs from 0..1.
  bool HasRanges() const;

  // Sets the current colour. Extra values are ignored and missing ones stay as they were; more
  // than kMaxColorComponents raise RangeCheck.
  void SetValues(std::span<const double> values);
  void SetValues(std::initializer_list<double> values) {
    SetValues(std::span(values.begin(), values.size()));
  }
  // The colour that selecting the space sets: 0 0 0 1 in CMYK, full tints, otherwise zeros.
  void SetInitialColor() { SetValues(InitialValues()); }
  // Raises AbstractMethod in a space that has no way from RGB.
  virtual void SetRgb(const RgbColor& rgb) = 0;

  // The views last until the colour is set again.
  std::span<const double> GetValues() const { return std::span(values_).first(n_components_); }
  // The colour in the space that finally holds it.
  virtual std::span<const double> GetResolvedValues() const { return GetValues(); }
  virtual double GetGray() const = 0;
  virtual RgbColor GetRgb() const = 0;
  virtual CmykColor GetCmyk() const = 0;
  // Writes the colour in a device model, or its resolved values for any other; answers the count.
  int GetColor(ColorModel model, std::span<double> out) const;

  virtual ColorValues GetWhite() const;
  virtual ColorValues GetBlack() const;

  // Whether a device may keep one colour in place of the other.
  virtual bool IsSameColor(const Clr& other) const;

  // Painting code sets the mode before it reads the colour; managed spaces convert by it.
  virtual void SetColorMode(ColorMode mode) { mode_ = mode; }
  ColorMode GetColorMode() const { return mode_; }

  // Bytes, zero at first, in which the driver may remember what it found out about this space.
  std::span<uint8_t, kScratchSize> GetScratch() { return scratch_; }

 protected:
  Clr(ClrType type, int n_components);

  // Brings whatever follows from the current values up to date.
  virtual void Resolve() {}
  virtual ColorValues InitialValues() const;

  std::span<double> MutableValues() { return std::span(values_).first(n_components_); }

 private:
  static void FillTables(MethodTables& tables);

  ClrType type_ = ClrType::kRgb;
  ColorMode mode_ = ColorMode::kFill;
  int n_components_ = 0;
  std::array<uint8_t, kScratchSize> scratch_ = {};
  ColorValues values_ = {};
};

// The device model of a space of plain gray, RGB or CMYK colours, device, calibrated or managed:
// that of its component count. kUnknown for a space of colorants, indices, patterns or Lab.
ColorModel CLR_ModelOfColors(const Clr& space);

// The space itself when nothing else holds it, otherwise a clone: one that can be changed freely.
Ref<Clr> CLR_Unshared(Ref<Clr> space);

// The space of 1, 3 or 4 device components as the thread's colour manager makes it: plain or
// managed. Another count raises RangeCheck.
Ref<Clr> CLR_GetDeviceSpace(int n_components);
// Always a plain ClrGray, ClrRgb or ClrCmyk. Another count raises RangeCheck.
Ref<Clr> CLR_NewDeviceSpace(int n_components);

// Through the thread's colour manager. More than kMaxColorComponents names raise LimitCheck.
Ref<Clr> CLR_NewDeviceN(std::span<const std::string> names, Ref<Clr> alternate, Ref<Function> tint);
Ref<Clr> CLR_NewSeparation(std::string_view name, Ref<Clr> alternate, Ref<Function> tint);

}  // namespace veltrip
