/*
 * Converts device colours and profile colours into one working space, and back to device models
 * for previews, on top of the manager it wraps. Device and preview transforms are built on first
 * use and kept in tables, while transforms from other profiles go through a cache of recent ones.
 * Output colours hold working-space values and ask their manager for a preview transform when
 * gray, RGB or CMYK is wanted. The Lab variant fixes the working profile and gives white and black
 * as constants.
 */
#include "color/color_mgr_alt.h"

#include <utility>

#include "color/basic_xforms.h"
#include "color/clr_cms.h"

namespace veltrip {
namespace {

// Zero a* or b* as a fraction: (0 + 128) / 255, about 0.502.
constexpr double kNeutralChroma = 128.0 / 255;

}  // namespace

ColorMgrAlt::ColorMgrAlt(Ref<ColorMgr> delegate, Ref<ColorProfile> working, RenderingIntent intent)
    : ColorMgrR(std::move(delegate)), working_(std::move(working)), intent_(intent) {
  if (!working_) ERR_Raise(Error::FileNotFound);
}

void ColorMgrAlt::Install(Ref<ColorProfile> working, RenderingIntent intent) {
  // The relay takes its reference to the present manager before it replaces it in the thread's
  // slot, so the old manager lives on as the delegate.
  ColorMgr::Install(Make<ColorMgrAlt>(&Current(), std::move(working), intent));
}

void ColorMgrAlt::InstallByName(std::string_view profile_name, RenderingIntent intent) {
  Install(Current().LoadProfile(profile_name), intent);
}

ColorValues ColorMgrAlt::FromGray(double gray) {
  ColorValues values = {};
  GetDeviceTransform(ColorModel::kGray, ColorMode::kImage)
      ->TransformColors(&gray, values.data(), 1);
  return values;
}

ColorXform& ColorMgrAlt::Lookup(TransformTable& table, ColorModel model, ColorMode mode,
                                TransformMaker make) {
  if (!IsDeviceModel(model)) ERR_Raise(Error::RangeCheck);
  // The row is the component count: 1 for gray, 3 for RGB, 4 for CMYK. The reference lets the next
  // line store the new transform in place; a failed make leaves null there, so a later call tries
  // again.
  Ref<ColorXform>& xform = table[ComponentsOf(model)].at(static_cast<size_t>(mode));
  if (!xform) xform = (this->*make)(model, mode);
  if (!xform) ERR_RaiseMsg(Error::DataError, "Color Manager Configuration Failed");
  return *xform;
}

ColorXform* ColorMgrAlt::GetDeviceTransform(ColorModel model, ColorMode mode) {
  return &Lookup(from_device_, model, mode, &ColorMgrAlt::NewDeviceTransform);
}

ColorXform& ColorMgrAlt::GetPreviewTransform(ColorModel model, ColorMode mode) {
  return Lookup(to_device_, model, mode, &ColorMgrAlt::NewPreviewTransform);
}

Ref<ColorXform> ColorMgrAlt::NewDeviceTransform(ColorModel model, ColorMode mode) {
  // Tries the model's input profile, then its default profile, and last a formula step to RGB
  // followed by the default RGB profile.
  Ref<ColorProfile> input = GetProfile(ColorStage::kInput, model, mode);
  // Formulas lead only to device models.
  if (!input || (Cast<StdProfile>(input) && !IsDeviceModel(working_->GetModel()))) {
    input = GetDefaultProfile(model, mode);
  }
  if (input) return NewTransformForProfile(mode, *input);
  const Ref<ColorProfile> rgb = GetDefaultProfile(ColorModel::kRgb, mode);
  if (!rgb) return nullptr;
  return ChainXform::New(
      StdXform::New({model, ComponentsOf(model)}, PixelLayout::Of(*rgb), intent_),
      NewTransformForProfile(mode, *rgb));
}

Ref<ColorXform> ColorMgrAlt::NewPreviewTransform(ColorModel model, ColorMode mode) {
  const auto to_default = [&](ColorModel target) {
    return NewTransform(working_.get(), GetDefaultProfile(target, mode).get(), mode, intent_, 0);
  };
  // Null when no direct transform could be made, as for want of a default profile. The way then
  // leads through RGB and on by formula.
  if (Ref<ColorXform> direct = to_default(model)) return direct;
  return ChainXform::New(to_default(ColorModel::kRgb),
                         StdXform::New({ColorModel::kRgb, ComponentsOf(ColorModel::kRgb)},
                                       {model, ComponentsOf(model)}, intent_));
}

Ref<ColorXform> ColorMgrAlt::NewTransformForProfile(ColorMode mode, ColorProfile& profile) {
  // The key holds a reference to the profile, so its address cannot pass to another profile while
  // the entry lives.
  return from_profile_.FindOrMake(
      &profile, [&] { return NewTransform(&profile, working_.get(), mode, intent_, 0); });
}

Ref<Clr> ColorMgrAlt::GetOutputSpace(ColorModel) {
  // The model does not matter, since device colours of any model end in the one working space.
  return Make<ClrAlt>(*this, ClrType::kDeviceN, working_->GetNComponents());
}

Ref<Clr> ColorMgrAlt::GetDeviceSpace(ColorModel model) { return ClrCmsDev::New(*this, model); }

ColorMgrLab::ColorMgrLab(const Ref<ColorMgr>& delegate)
    : ColorMgrAlt(delegate, delegate->LoadProfile("CIELAB D50"), RenderingIntent::kPerceptual) {}

void ColorMgrLab::Install() {
  ColorMgr& manager = Current();
  // The inner GetOutputModel call runs first; in ColorMgrI it also brings the tables up to date
  // before the profile is read.
  if (!manager.GetProfile(ColorStage::kOutput, manager.GetOutputModel(ColorModel::kRgb),
                          ColorMode::kFill)) {
    manager.SetProfileByName(ColorStage::kOutput, ColorModel::kRgb, ColorMode::kFill, "IEC_RGB");
    manager.GetOutputModel(ColorModel::kRgb);  // completes its tables
  }
  ColorMgr::Install(Make<ColorMgrLab>(&manager));
}

ColorValues ColorMgrLab::GetWhite() { return {1, kNeutralChroma, kNeutralChroma}; }

ColorValues ColorMgrLab::GetBlack() { return {0, kNeutralChroma, kNeutralChroma}; }

Ref<Clr> ColorMgrLab::GetOutputSpace(ColorModel) {
  return Make<ClrAlt>(*this, ClrType::kLab, GetWorkingProfile().GetNComponents());
}

Ref<Clr> ClrAlt::Clone() const { return Make<ClrAlt>(*this); }

void ClrAlt::SetRgb(const RgbColor& rgb) {
  // Uses image mode whatever the colour's own mode is, while the getters below go by the colour's
  // mode.
  manager_->GetDeviceTransform(ColorModel::kRgb, ColorMode::kImage)
      ->TransformColors(rgb.data(), MutableValues().data(), 1);
}

double ClrAlt::GetGray() const { return Preview<ColorModel::kGray>()[0]; }

RgbColor ClrAlt::GetRgb() const { return Preview<ColorModel::kRgb>(); }

CmykColor ClrAlt::GetCmyk() const { return Preview<ColorModel::kCmyk>(); }

}  // namespace veltrip
