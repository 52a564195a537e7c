/*
 * Turns a list of named inks into a manager whose output colour is an amount of each ink. A
 * Separation or DeviceN space made only of inks carries a map from ink to input in its profile,
 * and NewTransform recognises that profile and copies samples without converting them. Other
 * sources are first converted to the working profile by the wrapped manager, and the result is
 * then dealt out to the inks. Preview colours take the opposite way, from ink amounts to CMYK. The
 * ink order fixed by the constructor is shared by the names, the equivalents, the maps and the
 * output samples.
 */
#include "color/color_mgr_inks.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "color/basic_xforms.h"
#include "color/clr_cms.h"
#include "color/colorant_file.h"
#include "color/device_spaces.h"
#include "runtime/text.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr size_t kMaxLineLength = 128;
constexpr int kNoInput = -1;

// For each ink, the input component that feeds it, or kNoInput.
using InkMap = std::vector<int>;

// Carries the map through the general profile interface to NewTransform. Its model is kUnknown,
// because the inputs are amounts of named inks and fit no device model.
class ColorProfileInks final : public ColorProfile {
  GCO_CLASS(ColorProfileInks, ColorProfile);

 public:
  ColorProfileInks(InkMap map, int n_inputs)
      : ColorProfile(ColorModel::kUnknown, n_inputs), map_(std::move(map)) {}

  const InkMap& GetMap() const { return map_; }
  // Only the very same object matches, so two profiles with equal maps still count as different.
  bool IsSame(const ColorProfile& other) const override { return this == &other; }

 private:
  InkMap map_;
};

// Deals the inputs, or what an inner transform makes of them, out to the inks.
class ColorXformInks final : public ColorXform {
  GCO_CLASS(ColorXformInks, ColorXform);

 public:
  // The base class is initialised before the members, so map.size() is read before the map is
  // moved away. The base raises RangeCheck for an empty map.
  ColorXformInks(PixelLayout in, Ref<ColorXform> inner, InkMap map, RenderingIntent intent)
      : ColorXform(in, {ColorModel::kUnknown, static_cast<int>(map.size())}, intent),
        inner_(std::move(inner)),
        map_(std::move(map)) {}

  void TransformRow8(const uint8_t* in, uint8_t* out, int count) override {
    Run(&ColorXform::TransformRow8, in, out, count);
  }

  void TransformSamples16(const uint16_t* in, uint16_t* out, int count) override {
    Run(&ColorXform::TransformSamples16, in, out, count);
  }

 private:
  // Calling through the member pointer is still a virtual call, so one body serves both sample
  // sizes and reaches the override of the inner transform.
  template <typename Sample>
  void Run(void (ColorXform::*step)(const Sample*, Sample*, int), const Sample* in, Sample* out,
           int count) {
    // Samples per pixel in the buffer that the map reads: the converted pixels if there is an
    // inner transform, the source itself otherwise.
    const int stride = inner_ ? inner_->GetNComponentsOut() : GetNComponentsIn();
    Chunk<Sample> converted;
    ForEachChunk(count, stride, [&](size_t first, int n) {
      // Here first counts pixels of the source, whose width can differ from stride. The output
      // pointer is captured by reference and simply runs on from chunk to chunk.
      const Sample* pixel = in + first * GetNComponentsIn();
      if (inner_) {
        (*inner_.*step)(pixel, converted.data(), n);
        pixel = converted.data();
      }
      for (int i = 0; i < n; ++i, pixel += stride) {
        // The map is indexed by ink and holds inputs: with map {1, -1, 0}, the pixel (10, 20)
        // becomes 20, 0, 10.
        for (const int input : map_) *out++ = input == kNoInput ? 0 : pixel[input];
      }
    });
  }

  Ref<ColorXform> inner_;
  InkMap map_;
};

// An amount of each ink.
class ClrInks final : public ClrAlt {
  GCO_CLASS(ClrInks, ClrAlt);

 public:
  explicit ClrInks(ColorMgrInks& manager)
      : ClrAlt(manager, ClrType::kDeviceN, manager.GetInkNames().Count()) {}

  Ref<Clr> Clone() const override { return Make<ClrInks>(*this); }
  bool IsSubtractive() const override { return true; }
  std::span<const char* const> GetColorantNames() const override {
    return Inks().GetInkNames().Pointers();
  }
  // Gray is derived from RGB and RGB from CMYK, so GetCmyk decides every preview.
  double GetGray() const override { return CLR_RgbToGray(GetRgb()); }
  RgbColor GetRgb() const override { return CLR_CmykToRgbFast(GetCmyk()); }
  CmykColor GetCmyk() const override {
    return Inks().HasProcessInks() ? Inks().MixEquivalents(GetValues()) : ClrAlt::GetCmyk();
  }

 private:
  // The cast holds because the constructor accepts no other kind of manager.
  const ColorMgrInks& Inks() const { return static_cast<const ColorMgrInks&>(Manager()); }
};

// A Separation or DeviceN space whose colorants are inks.
class ClrDevInks final : public ClrCms {
  GCO_CLASS(ClrDevInks, ClrCms);

 public:
  // The profile's component count is the number of colorants, while the map has one entry for each
  // ink. The two often differ.
  static Ref<Clr> New(ColorMgr& manager, InkMap map, const ColorantNames& names, ClrType type,
                      const ColorValues& initial) {
    return NewUsable<ClrDevInks>(manager, Make<ColorProfileInks>(std::move(map), names.Count()),
                                 type, names, initial);
  }

  Ref<Clr> Clone() const override { return Make<ClrDevInks>(*this); }
  std::span<const char* const> GetColorantNames() const override { return names_.Pointers(); }
  bool IsNone() const override { return std::ranges::all_of(names_.Texts(), ClrNone::IsNoneName); }

 private:
  ClrDevInks(ColorMgr& manager, Ref<ColorProfile> profile, ClrType type, ColorantNames names,
             const ColorValues& initial)
      : ClrCms(manager, std::move(profile), type), names_(std::move(names)), initial_(initial) {}

  ColorValues InitialValues() const override { return initial_; }

  ColorantNames names_;
  ColorValues initial_ = {};
};

// The given profile comes first, then the delegate's CMYK output profile for fills, then its
// default. The delegate is used here without a test, so it must not be null.
Ref<ColorProfile> WorkingProfile(ColorMgr& delegate, Ref<ColorProfile> given) {
  if (!given) given = delegate.GetProfile(ColorStage::kOutput, ColorModel::kCmyk, ColorMode::kFill);
  return given ? given : delegate.GetDefaultProfile(ColorModel::kCmyk, ColorMode::kFill);
}

ColorantNames NamesOf(std::span<const Colorant> inks) {
  if (inks.size() > kMaxColorComponents) ERR_Raise(Error::RangeCheck);
  std::vector<std::string> names;
  for (const Colorant& ink : inks) names.push_back(ink.name);
  return ColorantNames(names);
}

// None at all when a line is malformed.
std::vector<Colorant> ReadInks(FFs& file) {
  std::vector<Colorant> inks;
  while (inks.size() < kMaxColorComponents) {
    const std::optional<std::string> line = ReadColorantLine(file, kMaxLineLength);
    if (!line) break;
    // A line without a parenthesis is taken whole as the name, with no equivalent.
    const std::optional<Colorant> ink =
        Contains(*line, "(") ? ParseColorantLine(*line, ComponentsOf(ColorModel::kCmyk))
                             : Colorant{*line, {}};
    if (!ink) return {};
    inks.push_back(*ink);
  }
  return inks;
}

}  // namespace

ColorMgrInks::ColorMgrInks(const Ref<ColorMgr>& delegate, std::span<const Colorant> inks,
                           Ref<ColorProfile> working, RenderingIntent intent)
    : ColorMgrAlt(delegate, WorkingProfile(*delegate, std::move(working)), intent),
      names_(NamesOf(inks)) {
  // A new equivalent starts as zeros, so an ink without values adds nothing to a preview. Values
  // beyond the fourth are dropped.
  for (const Colorant& ink : inks) {
    CmykColor& equivalent = equivalents_.emplace_back();
    std::copy_n(ink.values.begin(), std::min(ink.values.size(), equivalent.size()),
                equivalent.begin());
  }
  const auto is_ink = [this](const char* name) { return FindInk(name) >= 0; };
  if (HasProcessInks() ? !std::ranges::all_of(kProcessColorants, is_ink)
                       : names_.Count() != GetWorkingProfile().GetNComponents()) {
    ERR_Raise(Error::RangeCheck);
  }
}

void ColorMgrInks::Install(std::span<const Colorant> inks, Ref<ColorProfile> working,
                           RenderingIntent intent) {
  // The relay is built before anything is installed, so a RangeCheck from its constructor leaves
  // the current manager in place.
  Ref<ColorMgrInks> relay = Make<ColorMgrInks>(&Current(), inks, std::move(working), intent);
  relay->SetOutputModel(ColorModel::kCmyk);
  ColorMgr::Install(std::move(relay));
}

// Failures to open or read are returned, but an ink list that does not suit the working profile
// still raises RangeCheck from the constructor.
ColorFileResult ColorMgrInks::InstallFromFile(std::string_view path, Ref<ColorProfile> working,
                                              RenderingIntent intent) {
  const Ref<FFs> file = FFS_Open(std::string(path));
  if (!file) return ColorFileResult::kCannotOpen;
  const std::vector<Colorant> inks = ReadInks(*file);
  if (inks.empty()) return ColorFileResult::kMalformed;
  Install(inks, std::move(working), intent);
  return ColorFileResult::kOk;
}

// The comparison is exact, and the first of two equal names is found.
int ColorMgrInks::FindInk(std::string_view name) const {
  const std::span<const std::string> names = names_.Texts();
  const auto found = std::ranges::find(names, name);
  return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// Needs an amount for each ink. Half of (0, 1, 0.5, 0) plus all of (0, 0.8, 0, 0) gives (0, 1.3,
// 0.25, 0).
CmykColor ColorMgrInks::MixEquivalents(std::span<const double> amounts) const {
  CmykColor sum = {};
  for (size_t ink = 0; ink < equivalents_.size(); ++ink) {
    for (size_t i = 0; i < sum.size(); ++i) sum[i] += amounts[ink] * equivalents_[ink][i];
  }
  return sum;
}

ColorValues ColorMgrInks::GetWhite() {
  return HasProcessInks() ? ColorValues{} : ColorMgrAlt::GetWhite();
}

ColorValues ColorMgrInks::GetBlack() {
  if (!HasProcessInks()) return ColorMgrAlt::GetBlack();
  ColorValues black = {};
  // The index cannot be -1, since the constructor refuses a CMYK working profile unless all
  // process inks are present.
  black[FindInk(kProcessColorants.back())] = 1;
  return black;
}

Ref<ColorXform> ColorMgrInks::NewTransform(ColorProfile* in, ColorProfile* out, ColorMode mode,
                                           RenderingIntent intent, uint32_t cmm_flags) {
  // Tested before anything else, because these inputs are ink amounts already; the target profile
  // and mode play no part.
  if (const auto* direct = Cast<ColorProfileInks>(in)) {
    return Make<ColorXformInks>(PixelLayout::Of(*in), nullptr, direct->GetMap(), intent);
  }
  const auto step = [&](ColorProfile* from, ColorProfile* to) {
    // The qualified call hands the request to the wrapped manager and does not come back to this
    // override.
    return ColorMgrR::NewTransform(from, to, mode, intent, cmm_flags);
  };
  // Only a conversion to the working profile ends in inks. Any other result is returned as the
  // wrapped manager made it.
  if (!in || out != &GetWorkingProfile()) return step(in, out);

  // No formula leads from Lab to the inks.
  const bool needs_detour = Cast<StdProfile>(out) && !IsDeviceModel(in->GetModel());
  ColorProfile* rgb = needs_detour ? GetDefaultProfile(ColorModel::kRgb, mode).get() : nullptr;
  Ref<ColorXform> inner = rgb ? ChainXform::New(step(in, rgb), step(rgb, out)) : step(in, out);
  if (!inner) return nullptr;
  InkMap map(names_.Count(), kNoInput);
  // Inks past the inner transform's outputs keep kNoInput and get zero: six inks behind four
  // outputs give {0, 1, 2, 3, -1, -1}.
  std::iota(map.begin(), map.begin() + inner->GetNComponentsOut(), 0);
  return Make<ColorXformInks>(PixelLayout::Of(*in), std::move(inner), std::move(map), intent);
}

// The requested model is ignored, since the output is the ink set whatever the caller asks for.
Ref<Clr> ColorMgrInks::GetOutputSpace(ColorModel) { return Make<ClrInks>(*this); }

Ref<Clr> ColorMgrInks::GetDeviceSpace(ColorModel model) {
  if (model != ColorModel::kCmyk || !HasProcessInks()) return ColorMgrAlt::GetDeviceSpace(model);
  return NewInkSpace(ColorantNames(names_.Texts().first(kProcessColorants.size())),
                     ClrType::kDeviceN, {0, 0, 0, 1});
}

// With inks Cyan, Magenta, Yellow, Black, Orange and colorants Orange, None, Black, the map
// becomes {-1, -1, -1, 2, 0}.
Ref<Clr> ColorMgrInks::NewInkSpace(const ColorantNames& colorants, ClrType type,
                                   const ColorValues& initial) {
  InkMap map(names_.Count(), kNoInput);
  for (int input = 0; input < colorants.Count(); ++input) {
    const std::string& name = colorants.Texts()[input];
    // A "None" input feeds no ink but still counts as a component, which keeps the later inputs at
    // their right positions.
    if (ClrNone::IsNoneName(name)) continue;
    const int ink = FindInk(name);
    if (ink < 0) return nullptr;
    map[ink] = input;
  }
  return ClrDevInks::New(*this, std::move(map), colorants, type, initial);
}

Ref<Clr> ColorMgrInks::NewDeviceN(std::span<const std::string> names, Ref<Clr> alternate,
                                  Ref<Function> tint) {
  // The initial colour is full tint of every colorant. The alternate space and tint function are
  // used only if some colorant is not an ink.
  ColorValues full_tints;
  full_tints.fill(1);
  if (Ref<Clr> space = NewInkSpace(ColorantNames(names), ClrType::kDeviceN, full_tints))
    return space;
  return ColorMgrR::NewDeviceN(names, std::move(alternate), std::move(tint));
}

Ref<Clr> ColorMgrInks::NewSeparation(std::string_view name, Ref<Clr> alternate,
                                     Ref<Function> tint) {
  // Must come first: NewInkSpace accepts "None" and would build a space that feeds no ink.
  if (ClrNone::IsNoneName(name)) return ClrNone::New();
  if (Ref<Clr> space = NewInkSpace(ColorantNames(name), ClrType::kSeparation, {1})) return space;
  return ColorMgrR::NewSeparation(name, std::move(alternate), std::move(tint));
}

}  // namespace veltrip
