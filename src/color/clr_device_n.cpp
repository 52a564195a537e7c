/*
 * Turns the tints of several named colorants into a colour of an alternate space. Single colours
 * come through Resolve and rows through ConvertPixel, and both end in the virtual MixTints, where
 * the kinds differ: a tint function, a sum of separation colours, or process components passed
 * through. Rows go by way of pixel memos that clones share. The separations are scratch space
 * whose values change with each evaluation. Join builds an Indexed table that holds inks and a
 * preview colour side by side.
 */
#include "color/clr_device_n.h"

#include <algorithm>
#include <utility>

#include "color/clr_cms.h"
#include "color/device_spaces.h"
#include "color/pixel_memo.h"
#include "color/samples.h"
#include "runtime/settings.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr int kProcedureDecimals = 4;
// One entry for each value of an 8-bit sample, 256 in all.
constexpr int kJoinedEntries = kMaxSample<uint8_t> + 1;

// Takes a tint from under the four sums, and adds its share of each ink to them.
constexpr const char* kAddColorant =
    "4 index\ndup %s mul exch\ndup %s mul exch\ndup %s mul exch\n%s mul\n"
    "4 index add\n4 1 roll\n5 index add\n4 1 roll\n"
    "6 index add\n4 1 roll\n7 index add\n4 1 roll\n"
    "9 4 roll pop pop pop pop pop\n";

bool HaveSameKind(const Clr& a, const Clr& b) {
  return a.GetType() == b.GetType() && a.GetNComponents() == b.GetNComponents();
}

}  // namespace

Ref<ClrDev> ClrDev::New(std::span<const std::string> names, Ref<Clr> alternate,
                        Ref<Function> tint) {
  return Make<ClrDev>(ColorantNames(names), std::move(alternate), std::move(tint));
}

// Each memo is sized in bytes per pixel, so the two depths need their own: 5 colorants over CMYK
// take 5 bytes in and 4 out at 8 bits, but 10 and 8 at 16 bits.
ClrDev::ClrDev(const ColorantNames& names, Ref<Clr> alternate, Ref<Function> tint)
    : ClrIndirect(ClrType::kDeviceN, names.Count(), std::move(alternate)),
      names_(names),
      tint_(std::move(tint)),
      is_none_(std::ranges::all_of(names.Texts(), ClrNone::IsNoneName)),
      recent_pixels_(std::make_shared<PixelMemo>(names.Count(), Base().GetNComponents())),
      recent_wide_pixels_(std::make_shared<PixelMemo>(names.Count() * sizeof(uint16_t),
                                                      Base().GetNComponents() * sizeof(uint16_t))) {
  // all_of holds for an empty list, so a space without names would otherwise pass as one that
  // paints nothing.
  if (names.Count() == 0) ERR_Raise(Error::RangeCheck);
  MapOntoPlates(names_.Pointers());
}

Ref<Clr> ClrDev::Clone() const { return Make<ClrDev>(*this); }

uint64_t ClrDev::FunctionWork() const {
  return ClrIndirect::FunctionWork() + (tint_ ? tint_->WorkDone() : 0);
}

// Every colorant starts at full tint.
ColorValues ClrDev::InitialValues() const {
  ColorValues tints;
  tints.fill(1);
  return tints;
}

void ClrDev::MixTints(std::span<const double> tints, std::span<double> out) {
  // Without a function `out` is left untouched, so callers must hand in zeros, as Resolve and
  // ConvertPixel do.
  if (tint_) tint_->Evaluate(tints, out);
}

void ClrDev::Resolve() {
  ColorValues room = {};
  const std::span<double> color = std::span(room).first(Base().GetNComponents());
  MixTints(GetValues(), color);
  Base().SetValues(color);
}

// Samples become tints in 0..1. The mixed colour is in the base's own units, so each component is
// turned into a share of its range before it is stored as a sample.
template <typename Sample>
void ClrDev::ConvertPixel(const uint8_t* in, uint8_t* out) {
  ColorValues tints;
  ColorValues color = {};
  const int n_out = Base().GetNComponents();
  for (int i = 0; i < GetNComponents(); ++i)
    tints[i] = SampleToUnit<Sample>(LoadSample<Sample>(in, i));
  MixTints(std::span(tints).first(GetNComponents()), std::span(color).first(n_out));
  for (int i = 0; i < n_out; ++i) {
    StoreSample<Sample>(out, i, TruncateToSample<Sample>(Base().GetRange(i).Fraction(color[i])));
  }
}

void ClrDev::ConvertRow8(const uint8_t* in, uint8_t* out, int count) {
  recent_pixels_->ConvertRow(in, out, count, [this](const uint8_t* pixel, uint8_t* result) {
    ConvertPixel<uint8_t>(pixel, result);
  });
}

void ClrDev::ConvertRow16(const uint8_t* in, uint8_t* out, int count) {
  recent_wide_pixels_->ConvertRow(in, out, count, [this](const uint8_t* pixel, uint8_t* result) {
    ConvertPixel<uint16_t>(pixel, result);
  });
}

Ref<ClrDevSeps> ClrDevSeps::New(std::span<const std::string> names,
                                std::span<const Ref<Clr>> separations, Ref<Clr> alternate) {
  // A "None" separation fits any alternate because ColorOf gives no colour for it. The others must
  // match in type and component count, since MixTints reads their colours with the alternate's
  // ranges.
  const auto fits = [&](const Ref<Clr>& separation) {
    return separation->IsNone() || HaveSameKind(*separation->GetBase(), *alternate);
  };
  if (names.size() != separations.size() || !std::ranges::all_of(separations, fits)) return nullptr;
  auto space = Make<ClrDevSeps>(ColorantNames(names), separations, std::move(alternate), nullptr);
  // The base constructor judges by names alone; here the separations themselves may all be None
  // under other names.
  if (std::ranges::all_of(separations, &Clr::IsNone)) space->SetNone();
  return space;
}

ClrDevSeps::ClrDevSeps(const ColorantNames& names, std::span<const Ref<Clr>> separations,
                       Ref<Clr> alternate, Ref<Function> tint)
    : ClrDev(names, std::move(alternate), std::move(tint)),
      linear_(ini_GetBool("DeviceNLinearColorants", true)) {
  // Cloned because ColorOf sets their values, which would otherwise change the caller's colours.
  for (const Ref<Clr>& separation : separations) separations_.push_back(separation->Clone());
  // ClrDevJoin passes fewer separations than names; its process components get None here, so that
  // every index up to the component count is valid.
  separations_.resize(names.Count(), ClrNone::New());
}

Ref<Clr> ClrDevSeps::Clone() const { return Make<ClrDevSeps>(*this); }

// The span points into the separation's base and holds only until that separation is set again, so
// use it before the next call with the same index.
std::span<const double> ClrDevSeps::ColorOf(int index, double tint) {
  Clr& separation = GetSeparation(index);
  if (separation.IsNone()) return {};
  separation.SetValues({tint});
  return separation.GetBase()->GetValues();
}

// Amounts of ink are summed, not colour values; in an additive space ink is 1 minus the share of
// the range. With full-tint shares 0.2 and 0.5 and tints 0.5 and 1, the linear sum is 0.8 * 0.5 +
// 0.5 * 1 = 0.9, which gives 0.1. At two full tints the sum is 1.3, and the clamp turns -0.3 into
// 0.
void ClrDevSeps::MixTints(std::span<const double> tints, std::span<double> out) {
  const auto ink = [subtractive = IsSubtractive()](double value) {
    return subtractive ? value : 1 - value;
  };
  ColorValues sum = {};
  for (int i = 0; i < GetNComponents(); ++i) {
    // In linear mode the full-tint colour is fetched and scaled by the tint below. Otherwise the
    // separation is evaluated at the tint itself, and the factor is 1 so that the tint does not
    // count twice.
    const std::span<const double> color = ColorOf(i, linear_ ? 1 : tints[i]);
    for (int j = 0; j < std::ssize(color); ++j) {
      sum[j] += ink(Base().GetRange(j).Fraction(color[j])) * (linear_ ? tints[i] : 1);
    }
  }
  for (int j = 0; j < std::ssize(out); ++j) out[j] = Base().GetRange(j).At(ClampUnit(ink(sum[j])));
}

void ClrDevSeps::WriteTintProcedure(FFs& out) {
  if (Base().GetNComponents() != ComponentsOf(ColorModel::kCmyk)) ERR_Raise(Error::RangeCheck);
  out.PutString("{0 0 0 0\n");
  // Runs from the last colorant to the first because the last tint lies nearest the sums: for two
  // inks the stack starts as t0 t1 0 0 0 0. Each round uses up one tint and leaves four new sums
  // on top of the rest. A "None" ink adds zeros, but its round is still needed to remove its tint.
  for (int i = GetNComponents() - 1; i >= 0; --i) {
    const std::span<const double> color = ColorOf(i, 1);
    const auto ink = [&](size_t j) {
      return FormatDouble(j < color.size() ? color[j] : 0, kProcedureDecimals);
    };
    FFS_printf(out, kAddColorant, ink(0), ink(1), ink(2), ink(3));
  }
  out.PutString("}\n");
}

Ref<ClrDevJoin> ClrDevJoin::New(std::span<const std::string> names,
                                std::span<const Ref<Clr>> separations, Ref<Clr> process) {
  if (separations.size() > names.size()) ERR_Raise(Error::RangeCheck);
  return Make<ClrDevJoin>(ColorantNames(names), separations, std::move(process),
                          static_cast<int>(separations.size()));
}

// The names beyond n_joined stand for process components, so their number must match that of
// `process`.
ClrDevJoin::ClrDevJoin(const ColorantNames& names, std::span<const Ref<Clr>> separations,
                       Ref<Clr> process, int n_joined)
    : ClrDevSeps(names, separations, std::move(process),
                 Make<DropperFunc>(n_joined, names.Count())),
      n_joined_(n_joined) {
  // Undoes the mapping that the ClrDev constructor made from the names, so that grey, RGB and CMYK
  // queries answer from the base colour.
  MapOntoPlates({});  // the process part has no plates of its own
}

Ref<ClrIndex> ClrDevJoin::Join(Clr& inks, Clr& preview, Ref<Clr> process) {
  const auto* indexed = Cast<ClrIndex>(&inks);
  const auto* separated = Cast<ClrDevSeps>(inks.GetBase());
  if (!indexed || !separated || indexed->GetNEntries() != kJoinedEntries) return nullptr;
  if (!process) process = ClrCms::NewFromProfileName("IEC_RGB");
  if (!process) return nullptr;
  const int n_process = process->GetNComponents();
  if (separated->GetNComponents() + n_process > kMaxColorComponents) return nullptr;

  std::vector<std::string> names;
  std::vector<Ref<Clr>> separations;
  for (const char* name : separated->GetColorantNames()) {
    // The count of names so far is the separation's index, so the name must be added after the
    // separation.
    separations.emplace_back(&separated->GetSeparation(static_cast<int>(names.size())));
    names.emplace_back(name);
  }
  // The process components are named "None", as they stand for no ink.
  names.resize(names.size() + n_process, "None");

  std::vector<uint8_t> table;
  ColorValues color = {};
  for (int index = 0; index < kJoinedEntries; ++index) {
    // Each entry is its ink bytes followed by its process bytes, the component order of the new
    // base. Two inks beside RGB make 5 bytes an entry and 1280 in all.
    std::ranges::copy(indexed->GetEntry(index), std::back_inserter(table));
    // Changes the caller's preview colour, which is left at the last index.
    preview.SetValues({static_cast<double>(index)});
    preview.GetColor(
        n_process == ComponentsOf(ColorModel::kRgb) ? ColorModel::kRgb : ColorModel::kCmyk, color);
    for (int i = 0; i < n_process; ++i) table.push_back(TruncateToSample<uint8_t>(color[i]));
  }
  return ClrIndex::New(New(names, separations, std::move(process)), kJoinedEntries, table);
}

Ref<Clr> ClrDevJoin::Clone() const { return Make<ClrDevJoin>(*this); }

// The separations only travel along: the colour is that of the process components.
void ClrDevJoin::MixTints(std::span<const double> tints, std::span<double> out) {
  // Goes past the summing in ClrDevSeps to the tint function that the constructor supplied.
  ClrDev::MixTints(tints, out);  // NOLINT(bugprone-parent-virtual-call)
}

// The roll lifts the ink tints above the process values, and the pops drop them. With 2 inks and
// RGB, "5 -2 roll" turns t0 t1 r g b into r g b t0 t1, and two pops leave r g b.
void ClrDevJoin::WriteTintProcedure(FFs& out) {
  FFS_printf(out, "{\n%d -%d roll\n", GetNComponents(), n_joined_);
  for (int i = 0; i < n_joined_; ++i) out.PutString("pop\n");
  out.PutString("}\n");
}

}  // namespace veltrip
