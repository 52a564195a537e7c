#include "raster/agg/tk_agg_xpc.h"

#include <algorithm>

#include "color/color_mgr_icc.h"
#include "function/function.h"
#include "raster/agg/group_colors.h"
#include "runtime/error.h"
#include "runtime/scope.h"
#include "runtime/settings.h"

namespace veltrip {

tk_AggXPC::tk_AggXPC(tk_AggVAL& val)
    : val_(val),
      gamma_(ini_GetDouble("AggSoftMaskGamma", 0)),
      gamma_map_(SoftMaskMapForGamma(gamma_)) {}

tk_AggXPC::~tk_AggXPC() {
  if (page_color_mgr_) WarnOnError([this] { ColorMgr::Install(std::move(page_color_mgr_)); });
}

// A group off the page is refused, and one that misses only this band of it gets an empty raster,
// so that every band answers alike.
bool tk_AggXPC::BeginGroup(const tk_GroupSpec& spec) {
  AggTarget& below = val_.Target();
  if (IsFull() || !tk_RectIntersect(spec.box, val_.PageBox().ToRect())) return false;
  const GxIRect box = GxIRect::Enclosing(spec.box).Intersect(below.ClipBox());
  std::optional<ForeignGroup> foreign = ForeignModelOf(spec);
  const uint64_t bytes =
      IsPageGroup(spec, foreign.has_value()) ? 0 : GroupBytes(spec, foreign ? &*foreign : nullptr);
  if (!Reserve(bytes)) return false;
  if (!foreign && PaintsOnPage(spec, box)) {
    groups_.push_back({std::nullopt, below.surface().background(), bytes});
    below.surface().FillAll({});
    return true;
  }
  ScopeExit release([this, bytes] { Release(bytes); });
  const bool replaces = spec.isolated && spec.knockout;
  Surface* const beneath = below.surface().BackdropOfGroups();
  if (foreign && !spec.isolated && beneath) ConvertBackdrop(*foreign, *beneath, box);
  AggTarget& group = val_.PushLayer(foreign ? *foreign->colors : val_.Colors(), box, {},
                                    replaces ? BlendOp::kReplace : BlendOp::kSrcOver);
  ScopeExit abandon([this] { val_.PopLayer(); });
  group.surface().BecomeGroup(below.surface(), spec.isolated || (foreign && !beneath),
                              spec.knockout, foreign ? foreign->backdrop.get() : nullptr);
  groups_.push_back({std::move(foreign), std::nullopt, bytes});
  abandon.Cancel();
  release.Cancel();
  return true;
}

// An isolated group over the whole page, in the page's model and with no group below it, as most
// groups of a page are, paints on the page where that is blank, and a band of it holds little. It
// counts as nothing, in every band alike, whether a band finds its part of the page blank or not.
bool tk_AggXPC::IsPageGroup(const tk_GroupSpec& spec, bool foreign) const {
  return spec.isolated && !spec.knockout && !foreign && val_.IsOnPage() &&
         GxIRect::Enclosing(spec.box).Contains(val_.PageBox());
}

uint64_t tk_AggXPC::PagePixels(const GxRect& box) const {
  const GxIRect on_page = GxIRect::Enclosing(box).Intersect(val_.PageBox());
  return on_page.IsEmpty() ? 0 : uint64_t(on_page.Width()) * uint64_t(on_page.Height());
}

// A group keeps its pixels, and the alpha of its own where it is not isolated, the shape of its
// objects where it or a group it lies in knocks out. In another colour model it keeps what lies
// beneath it in that model, and in the end its result in the model below.
uint64_t tk_AggXPC::GroupBytes(const tk_GroupSpec& spec, const ForeignGroup* foreign) const {
  const PixelFormat& format = foreign ? foreign->colors->format() : val_.Colors().format();
  uint64_t per_pixel = format.PixelBytes();
  if (!spec.isolated) per_pixel += format.ValueBytes() + (foreign ? format.PixelBytes() : 0);
  if (foreign) per_pixel += val_.Colors().format().PixelBytes();
  if (spec.knockout || val_.Target().surface().shape()) per_pixel += 1;
  return PagePixels(spec.box) * per_pixel;
}

uint64_t tk_AggXPC::LayerBudget() const {
  return std::max(kLayerBudget, PagePixels(val_.PageBox().ToRect()) * kLayerBytesPerPagePixel);
}

bool tk_AggXPC::Reserve(uint64_t bytes) {
  const uint64_t budget = LayerBudget();
  if (layer_bytes_ > budget || bytes > budget - layer_bytes_) {
    if (!std::exchange(warned_, true)) {
      rt_Warningf(
          "a transparency group is drawn without its own raster, which with those open "
          "would take more than %llu MB",
          budget >> 20);
    }
    return false;
  }
  layer_bytes_ += bytes;
  return true;
}

void tk_AggXPC::Release(uint64_t bytes) {
  layer_bytes_ -= bytes;
  if (layer_bytes_ == 0) warned_ = false;
}

// An isolated group over all of a blank page needs no raster of its own: the page, cleared, is
// that raster, and its old colour what the group composites onto.
bool tk_AggXPC::PaintsOnPage(const tk_GroupSpec& spec, const GxIRect& box) const {
  const AggTarget& below = val_.Target();
  return spec.isolated && !spec.knockout && val_.IsOnPage() && below.ClipsNothing() &&
         box == below.surface().box() && below.surface().painted().IsEmpty();
}

// Where the group's space has the model of the raster below, it blends in that raster's colours,
// and so does a CMYK group on inks of another kind, which have plates for it.
std::optional<tk_AggXPC::ForeignGroup> tk_AggXPC::ForeignModelOf(const tk_GroupSpec& spec) {
  const ColorModel model = spec.space ? CLR_ModelOfColors(*spec.space) : ColorModel::kUnknown;
  const RasterColors& below = val_.Colors();
  if (!IsDeviceModel(model) || model == below.model() ||
      (model == ColorModel::kCmyk && !IsDeviceModel(below.model())))
    return std::nullopt;
  Ref<Clr> space = spec.space->Clone();
  return ForeignGroup{
      std::make_unique<RasterColors>(nullptr, ComponentsOf(model), below.format().bits), nullptr,
      std::move(space)};
}

void tk_AggXPC::ConvertBackdrop(ForeignGroup& group, Surface& below, const GxIRect& box) {
  below.NeedBackdrop();
  group.backdrop = std::make_unique<Surface>(group.colors->format(), box, PackedColor());
  const GxIRect area = box.Intersect(below.box());
  GroupColorConverter(val_.Colors().NewChannelSpace(), below.format(), *group.colors,
                      int64_t{area.Width()} * area.Height())
      .ConvertArea(below, *group.backdrop, area);
}

void tk_AggXPC::EndGroup(const tk_GState& state) {
  const OpenGroup open = std::move(groups_.back());
  groups_.pop_back();
  Release(open.bytes);
  if (open.paper) {
    val_.Target().ResetClip();
    return val_.ApplyCompositing(state).DrawPageGroup(*open.paper);
  }
  const std::unique_ptr<AggTarget> group = val_.PopLayer();
  group->surface().RemoveBackdrop();
  AggTarget& below = val_.ApplyCompositing(state);
  if (!open.foreign) return below.DrawGroup(group->surface());
  Surface result(below.format(), group->surface().box(), PackedColor());
  const GxIRect& area = group->surface().touched();
  GroupColorConverter converter(open.foreign->space, group->format(), val_.Colors(),
                                int64_t{area.Width()} * area.Height());
  result.TakeConverted(group->surface(), [&](const uint8_t* in, uint8_t* out, int count) {
    converter.ConvertRow(in, out, count);
  });
  below.DrawGroup(result);
}

RasterColors& tk_AggXPC::MaskColors() {
  if (!mask_colors_) {
    const PixelFormat& page = val_.PageFormat();
    const bool cmyk = page.channels == ComponentsOf(ColorModel::kCmyk);
    mask_colors_.emplace(nullptr, ComponentsOf(cmyk ? ColorModel::kCmyk : ColorModel::kRgb),
                         page.bits);
  }
  return *mask_colors_;
}

PackedColor tk_AggXPC::MaskBackdrop(const tk_SoftMaskSpec& spec) {
  if (!spec.luminosity) return {};
  constexpr double kBlack[] = {0};
  const std::span<const double> values = spec.backdrop.empty() ? kBlack : spec.backdrop;
  ColorValues channels{};
  MaskColors().ConvertColor(*CLR_NewDeviceSpace(static_cast<int>(values.size())), values, channels);
  return {MaskColors().format(), channels, 1};
}

SoftMaskMap tk_AggXPC::MaskMap(Function* transfer) const {
  return transfer ? SoftMaskMapForGamma(gamma_, transfer) : gamma_map_;
}

void tk_AggXPC::InstallMaskColorMgr() {
  if (!mask_color_mgr_) {
    mask_color_mgr_ = ColorMgrI::New();
    mask_color_mgr_->SetOutputModel(MaskColors().ImageCaps().color_model);
  }
  page_color_mgr_ = &ColorMgr::Current();
  ColorMgr::Install(mask_color_mgr_);
}

// The mask may be used under a wider clip than today's, so the clip does not limit its raster.
bool tk_AggXPC::BeginSoftMask(const tk_SoftMaskSpec& spec) {
  if (IsFull()) return false;
  const OpenMask mask = {spec.luminosity, MaskBackdrop(spec), MaskMap(spec.transfer),
                         PagePixels(spec.box) * MaskColors().format().PixelBytes()};
  const GxIRect box = GxIRect::Enclosing(spec.box).Intersect(val_.Target().surface().box());
  val_.PushLayer(MaskColors(), box, mask.backdrop);
  ScopeExit abandon([this] { val_.PopLayer(); });
  if (masks_.empty()) InstallMaskColorMgr();
  masks_.push_back(mask);
  abandon.Cancel();
  // A mask is drawn whatever it takes, since what it hides would otherwise show; the groups within
  // it have the less.
  layer_bytes_ += mask.bytes;
  return true;
}

Ref<tk_SoftMask> tk_AggXPC::EndSoftMask() {
  const OpenMask mask = masks_.back();
  masks_.pop_back();
  Release(mask.bytes);
  const std::unique_ptr<AggTarget> target = val_.PopLayer();
  if (masks_.empty()) ColorMgr::Install(std::move(page_color_mgr_));
  return Make<tk_AggSoftMask>(target->surface(), mask.backdrop, mask.luminosity, mask.map);
}

}  // namespace veltrip
