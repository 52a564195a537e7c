#include "raster/agg/tk_agg_xpc.h"

#include "color/color_mgr_icc.h"
#include "function/function.h"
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
  if (PaintsOnPage(spec, box)) {
    open_groups_.emplace_back(below.surface().background());
    below.surface().FillAll({});
    return true;
  }
  const bool replaces = spec.isolated && spec.knockout;
  AggTarget& group =
      val_.PushLayer(val_.Colors(), box, {}, replaces ? BlendOp::kReplace : BlendOp::kSrcOver);
  ScopeExit abandon([this] { val_.PopLayer(); });
  group.surface().BecomeGroup(below.surface(), spec.isolated, spec.knockout);
  open_groups_.emplace_back();
  abandon.Cancel();
  return true;
}

// An isolated group over all of a blank page needs no raster of its own: the page, cleared, is
// that raster, and its old colour what the group composites onto.
bool tk_AggXPC::PaintsOnPage(const tk_GroupSpec& spec, const GxIRect& box) const {
  const AggTarget& below = val_.Target();
  return spec.isolated && !spec.knockout && val_.IsOnPage() && below.ClipsNothing() &&
         box == below.surface().box() && below.surface().painted().IsEmpty();
}

void tk_AggXPC::EndGroup(const tk_GState& state) {
  const std::optional<PackedColor> paper = open_groups_.back();
  open_groups_.pop_back();
  if (paper) {
    val_.Target().ResetClip();
    return val_.ApplyCompositing(state).DrawPageGroup(*paper);
  }
  const std::unique_ptr<AggTarget> group = val_.PopLayer();
  group->surface().RemoveBackdrop();
  val_.ApplyCompositing(state).DrawGroup(group->surface());
}

RasterColors& tk_AggXPC::MaskColors() {
  if (!mask_colors_) {
    const PixelFormat& page = val_.Colors().format();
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
  const OpenMask mask = {spec.luminosity, MaskBackdrop(spec), MaskMap(spec.transfer)};
  const GxIRect box = GxIRect::Enclosing(spec.box).Intersect(val_.Target().surface().box());
  val_.PushLayer(MaskColors(), box, mask.backdrop);
  ScopeExit abandon([this] { val_.PopLayer(); });
  if (masks_.empty()) InstallMaskColorMgr();
  masks_.push_back(mask);
  abandon.Cancel();
  return true;
}

Ref<tk_SoftMask> tk_AggXPC::EndSoftMask() {
  const OpenMask mask = masks_.back();
  masks_.pop_back();
  const std::unique_ptr<AggTarget> target = val_.PopLayer();
  if (masks_.empty()) ColorMgr::Install(std::move(page_color_mgr_));
  return Make<tk_AggSoftMask>(target->surface(), mask.backdrop, mask.luminosity, mask.map);
}

}  // namespace veltrip
