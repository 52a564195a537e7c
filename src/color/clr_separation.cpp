/*
 * Turns tints of a named colorant into colours of a base space. ClrSep runs its tint function once
 * per level when made, and colours and rows then pick entries of that table through ClrIndex.
 * ClrSepTint keeps no table and interpolates each value. Both constructors register the name with
 * MapOntoPlates.
 */
#include "color/clr_separation.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "color/device_spaces.h"
#include "color/samples.h"
#include "function/function.h"

namespace veltrip {
namespace {

constexpr int kTintLevels = kMaxSample<uint8_t> + 1;

// Entries are stored level by level, one byte per component, so three components take 768 bytes. A
// byte is the position within the component's range, not the raw value.
std::vector<uint8_t> SampleTints(const Clr& alternate, Function& tint) {
  std::vector<uint8_t> table;
  std::array<double, kMaxFunctionOutputs> color;
  for (int level = 0; level < kTintLevels; ++level) {
    tint.Evaluate(std::array{SampleToUnit<uint8_t>(level)}, color);
    for (int i = 0; i < alternate.GetNComponents(); ++i) {
      table.push_back(TruncateToSample<uint8_t>(alternate.GetRange(i).Fraction(color[i])));
    }
  }
  return table;
}

}  // namespace

Ref<Clr> ClrSep::New(std::string_view name, Ref<Clr> alternate, Function* tint) {
  if (ClrNone::IsNoneName(name)) return ClrNone::New();
  std::vector<uint8_t> table;
  // Sampling must come before `alternate` is moved below.
  if (alternate && tint) table = SampleTints(*alternate, *tint);
  return Make<ClrSep>(name, std::move(alternate), table);
}

ClrSep::ClrSep(std::string_view name, Ref<Clr> alternate, std::span<const uint8_t> table)
    : ClrIndex(ClrType::kSeparation, std::move(alternate), kTintLevels, table), name_(name) {
  MapOntoPlates(name_.Pointers());
}

Ref<Clr> ClrSep::Clone() const { return Make<ClrSep>(*this); }

void ClrSep::Resolve() { SelectEntry(GetValues()[0] * (kTintLevels - 1)); }

void ClrSep::ConvertRow16(const uint8_t* in, uint8_t* out, int count) {
  for (int i = 0; i < count; ++i) {
    // Sample 65535 gives 16776959 / 65535 = 255; without the minus one it would give 256, past the
    // last entry.
    out = WriteEntry16((kTintLevels * LoadSample<uint16_t>(in, i) - 1) / kMaxSample<uint16_t>, out);
  }
}

Ref<Clr> ClrSepTint::New(Ref<Clr> base, std::string_view name, std::span<const double> full_tint) {
  if (ClrNone::IsNoneName(name)) return ClrNone::New();
  return Make<ClrSepTint>(std::move(base), name, full_tint);
}

ClrSepTint::ClrSepTint(Ref<Clr> base, std::string_view name, std::span<const double> full_tint)
    : ClrIndirect(ClrType::kRgb, 1, std::move(base)), name_(name) {
  MapOntoPlates(name_.Pointers());
  std::copy_n(full_tint.begin(), std::min(full_tint.size(), full_tint_.size()), full_tint_.begin());
}

Ref<Clr> ClrSepTint::Clone() const { return Make<ClrSepTint>(*this); }

void ClrSepTint::Resolve() {
  // Tint 0 is bare paper: no ink in a subtractive base, full light in an additive one.
  const double paper = IsSubtractive() ? 0 : 1;
  ColorValues color;
  for (int i = 0; i < Base().GetNComponents(); ++i)
    color[i] = Interval{paper, full_tint_[i]}.At(GetValues()[0]);
  Base().SetValues(std::span(color).first(Base().GetNComponents()));
}

template <typename Sample>
void ClrSepTint::ConvertRow(const uint8_t* in, uint8_t* out, int count) const {
  constexpr uint32_t kMax = kMaxSample<Sample>;
  // The mix works on ink amounts, so additive samples are flipped before it and flipped back when
  // stored.
  const uint32_t invert = IsSubtractive() ? 0 : kMax;
  const size_t n_out = Base().GetNComponents();
  for (size_t component = 0; component < n_out; ++component) {
    const uint32_t full_ink = TruncateToSample<Sample>(full_tint_[component]) ^ invert;
    for (int i = 0; i < count; ++i) {
      // Adding kMax makes the full tint return full_ink exactly, and the largest 16-bit sum, 65535
      // * 65536, still fits 32 bits. In 8-bit RGB, a full-tint component of 0 at sample 128 gives
      // ink 128, stored as 127.
      const uint32_t ink = (full_ink * LoadSample<Sample>(in, i) + kMax) / (kMax + 1);
      StoreSample<Sample>(out, i * n_out + component, static_cast<int>(ink ^ invert));
    }
  }
}

void ClrSepTint::ConvertRow8(const uint8_t* in, uint8_t* out, int count) {
  ConvertRow<uint8_t>(in, out, count);
}

void ClrSepTint::ConvertRow16(const uint8_t* in, uint8_t* out, int count) {
  ConvertRow<uint16_t>(in, out, count);
}

}  // namespace veltrip
