// The plain device spaces, which convert into one another by formula,
// and the space of the colorant "None".
#pragma once

#include <string_view>

#include "color/clr.h"

namespace veltrip {

// Holds one value, where 0 is black and 1 is white. It is left open to derivation because ClrNone
// builds on it.
class ClrGray : public Clr {
  GCO_CLASS(ClrGray, Clr);

 public:
  static Ref<ClrGray> New() { return Make<ClrGray>(); }
  // The parameter lets a derived space report another type while it keeps the single component.
  explicit ClrGray(ClrType type = ClrType::kGray) : Clr(type, 1) {}

  Ref<Clr> Clone() const override;
  void SetRgb(const RgbColor& rgb) override;
  double GetGray() const override;
  RgbColor GetRgb() const override;
  CmykColor GetCmyk() const override;
};

class ClrRgb final : public Clr {
  GCO_CLASS(ClrRgb, Clr);

 public:
  static Ref<ClrRgb> New() { return Make<ClrRgb>(); }
  ClrRgb() : Clr(ClrType::kRgb, 3) {}

  Ref<Clr> Clone() const override;
  void SetRgb(const RgbColor& rgb) override;
  double GetGray() const override;
  RgbColor GetRgb() const override;
  CmykColor GetCmyk() const override;
};

// Holds cyan, magenta, yellow and black, in that order, where 0 means no ink.
class ClrCmyk final : public Clr {
  GCO_CLASS(ClrCmyk, Clr);

 public:
  // Reads the setting "FastCMYK".
  static Ref<ClrCmyk> New();
  explicit ClrCmyk(bool fast_cmyk) : Clr(ClrType::kCmyk, 4), fast_cmyk_(fast_cmyk) {}

  Ref<Clr> Clone() const override;
  bool IsSubtractive() const override { return true; }
  std::span<const char* const> GetColorantNames() const override;
  void SetRgb(const RgbColor& rgb) override;
  double GetGray() const override;
  RgbColor GetRgb() const override;
  CmykColor GetCmyk() const override;
  ColorValues GetBlack() const override;

 private:
  // Chooses the formula of GetRgb only; GetGray gives the same answer either way. Clones take it
  // over from their source.
  bool fast_cmyk_ = false;
};

// Takes one tint and inherits the gray conversions, so its getters still answer. Callers must ask
// IsNone to learn that it stands for no colorant.
class ClrNone final : public ClrGray {
  GCO_CLASS(ClrNone, ClrGray);

 public:
  static Ref<ClrNone> New() { return Make<ClrNone>(); }
  // Reports itself as a Separation, not as gray, despite its base class.
  ClrNone() : ClrGray(ClrType::kSeparation) {}

  // Whether a colorant name is "None", in any case.
  static bool IsNoneName(std::string_view colorant);

  Ref<Clr> Clone() const override;
  bool IsNone() const override { return true; }
  std::span<const char* const> GetColorantNames() const override;
};

// The order must match the order of the values in ClrCmyk, whose GetColorantNames returns a span
// over this array.
inline constexpr std::array<const char*, 4> kProcessColorants = {"Cyan", "Magenta", "Yellow",
                                                                 "Black"};

}  // namespace veltrip
