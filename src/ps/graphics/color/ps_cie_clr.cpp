/*
 * Converts CIE-based colours, singly or by rows of an image. A single colour goes through Resolve,
 * which computes XYZ and hands the result to the base space, either DeviceRGB or Lab. Rows go
 * through a grid of sampled colours, which is built on first use with the help of a probe that
 * resolves each node. The parsed dictionary and the grid sit in a Shared object attached to the
 * dictionary, so spaces made from it, and their clones, use the same ones.
 */
#include "ps/graphics/color/ps_cie_clr.h"

#include <algorithm>
#include <utility>

#include "color/clr_icc.h"
#include "color/device_conversion.h"
#include "color/samples.h"
#include "ps/graphics/color/cie.h"
#include "ps/graphics/color/color_service.h"
#include "ps/graphics/color/ps_function.h"
#include "ps/graphics/graphics.h"
#include "runtime/settings.h"

namespace veltrip {
namespace {

// The nodes along each side of the grid for images, by the number of components.
constexpr int kGridSides[] = {0, 256, 0, 24, 12};

// With the black generation and undercolour removal of the graphics state.
CmykColor CSPACE_RgbToCmyk(PsiContext& ctx, std::span<const double> rgb) {
  // This is the amount of ink that cyan, magenta and yellow have in common. For RGB 0.2 0.4 0.6 it
  // is 0.4; if both procedures return it unchanged, the result is 0.4 0.2 0 0.4. A procedure that
  // was never set counts as 0, which leaves plain complements and no black.
  const double gray_ink = 1 - std::ranges::max(rgb);
  const auto run = [&](PsObject procedure) {
    return procedure.IsNull() ? 0 : PSPROC_Call(ctx, procedure, gray_ink);
  };
  const double removed = run(PSGX_Block(ctx).color.undercolor_removal);
  const double black = run(PSGX_Block(ctx).color.black_generation);
  return {1 - rgb[0] - removed, 1 - rgb[1] - removed, 1 - rgb[2] - removed, black};
}

Ref<Clr> NewBase(const CIE& cie) {
  // If no Lab space can be made, DeviceRGB serves even with the setting on. UsesIcc therefore
  // looks at the type of the base, not at the setting.
  if (ini_GetBool("PostScriptCIEtoICC", false)) {
    if (Ref<Clr> lab = ClrIccLab::New(cie.Points().white)) return lab;
  }
  return CLR_GetDeviceSpace(ComponentsOf(ColorModel::kRgb));
}

}  // namespace

// What all spaces made from one dictionary have in common.
class PsCieClr::Shared final : public Generic {
  GCO_CLASS(Shared, Generic);

 public:
  Shared(PsiContext& ctx, ClrType family, const PsDict& dict)
      : cie(ctx, family, dict), family(family), serial(dict.Serial()) {}

  const CIE cie;
  const ClrType family;
  const uint32_t serial;

  // Empty until the first row is converted.
  std::shared_ptr<const ColorGrid> grid;
  Ref<CIE_CRD> grid_rendering;  // only ever compared
};

Ref<PsCieClr> PsCieClr::New(PsiContext& ctx, ClrType family, PsDict& dict) {
  Ref<Shared> shared = Cast<Shared>(dict.GetAttached());
  // The serial tells whether the dictionary has changed since it was read, and the family whether
  // it was read for another kind of space. A new Shared replaces the attached one, while spaces
  // made earlier keep theirs.
  if (!shared || shared->family != family || shared->serial != dict.Serial()) {
    shared = Make<Shared>(ctx, family, dict);
    dict.SetAttached(shared, PsDict::Attachment::kLasting);
  }
  return Make<PsCieClr>(ctx, family, shared, NewBase(shared->cie));
}

// The base class reads the ranges from `shared` before the move into `shared_`, since bases are
// initialized before members.
PsCieClr::PsCieClr(PsiContext& ctx, ClrType family, Ref<Shared> shared, Ref<Clr> base)
    : ClrIndirect(family, static_cast<int>(shared->cie.Ranges().size()), std::move(base)),
      ctx_(ctx),
      shared_(std::move(shared)) {}

Ref<Clr> PsCieClr::Clone() const { return Make<PsCieClr>(*this); }

Interval PsCieClr::GetRange(int component) const { return shared_->cie.Ranges()[component]; }

void PsCieClr::Resolve() {
  const CIE& cie = shared_->cie;
  CieColor xyz = cie.ToXYZ(GetValues());
  if (UsesIcc()) {
    // Negative values are cut off before the conversion to Lab.
    for (double& value : xyz) value = std::max(value, 0.0);
    Base().SetValues(ColorMgr::Current().XYZToLab(xyz, cie.Points().white));
  } else {
    Base().SetValues(PSCOLORS(ctx_).CurrentRendering()->Render(xyz, cie.Points()));
  }
}

// The grid holds for one rendering dictionary and one number of outputs, and is sampled again when
// either differs. With Lab the rendering dictionary plays no part and counts as null. The caller
// shares ownership, so its grid survives a replacement.
std::shared_ptr<const ColorGrid> PsCieClr::ImageGrid() {
  const Ref<CIE_CRD> rendering = UsesIcc() ? nullptr : PSCOLORS(ctx_).CurrentRendering();
  Shared& shared = *shared_;
  if (!shared.grid || shared.grid_rendering != rendering ||
      shared.grid->NOutputs() != GetBase()->GetNComponents()) {
    shared.grid = std::make_shared<const ColorGrid>(SampleConversion());
    shared.grid_rendering = rendering;
  }
  return shared.grid;
}

// Three components give 24 * 24 * 24 = 13824 nodes, four give 12 to the fourth, 20736.
ColorGrid PsCieClr::SampleConversion() const {
  const int side = kGridSides[GetNComponents()];
  const int n_outputs = GetBase()->GetNComponents();
  const std::vector<int> sizes(GetNComponents(), side);
  int n_nodes = 1;
  for (const int size : sizes) n_nodes *= size;

  // The colours are set on a copy, so the current colour of this space stays as it is.
  const Ref<PsCieClr> probe = Make<PsCieClr>(*this);
  std::vector<uint8_t> nodes;
  ColorValues values = {};
  for (int node = 0; node < n_nodes; ++node) {
    // The last component varies fastest. With 24 nodes to a side, node 50 lies at 0, 2, 2, and its
    // last two values are 2/23 of the way through their ranges.
    for (int i = GetNComponents() - 1, rest = node; i >= 0; --i, rest /= side) {
      values[i] = GetRange(i).At(rest % side / (side - 1.0));
    }
    probe->SetValues(values);
    const ColorValues color = probe->GridColor();
    std::transform(color.begin(), color.begin() + n_outputs, std::back_inserter(nodes),
                   RoundToSample<uint8_t>);
  }
  return {sizes, n_outputs, std::move(nodes)};
}

ColorValues PsCieClr::GridColor() const {
  ColorValues color = {};
  const std::span<const double> rgb = Base().GetValues();
  // With Lab the resolved values are taken as they are. Otherwise the base holds RGB, which is
  // brought to the device's own family here so that rows need no further step.
  switch (UsesIcc() ? ColorModel::kUnknown : GetDeviceFamily()) {
    case ColorModel::kGray:
      return {CLR_RgbToGray({rgb[0], rgb[1], rgb[2]})};
    case ColorModel::kRgb:
      return {rgb[0], rgb[1], rgb[2]};
    case ColorModel::kCmyk:
      std::ranges::copy(CSPACE_RgbToCmyk(ctx_, rgb), color.begin());
      return color;
    default:
      std::ranges::copy(GetResolvedValues(), color.begin());
      return color;
  }
}

template <typename Sample>
void PsCieClr::ConvertRow(const uint8_t* in, uint8_t* out, int count) {
  const std::shared_ptr<const ColorGrid> grid = ImageGrid();
  const size_t n_in = GetNComponents();
  const size_t n_out = grid->NOutputs();
  ColorValues position;
  ColorValues color;
  for (size_t pixel = 0; pixel < static_cast<size_t>(count); ++pixel) {
    // Samples become positions from 0 to 1 across each range, which is how the nodes were laid
    // out, so the ranges themselves are not needed here.
    for (size_t i = 0; i < n_in; ++i)
      position[i] = SampleToUnit<Sample>(LoadSample<Sample>(in, pixel * n_in + i));
    grid->Interpolate(position, color);
    for (size_t i = 0; i < n_out; ++i)
      StoreSample<Sample>(out, pixel * n_out + i, RoundToSample<Sample>(color[i]));
  }
}

void PsCieClr::ConvertRow8(const uint8_t* in, uint8_t* out, int count) {
  ConvertRow<uint8_t>(in, out, count);
}

void PsCieClr::ConvertRow16(const uint8_t* in, uint8_t* out, int count) {
  ConvertRow<uint16_t>(in, out, count);
}

}  // namespace veltrip
