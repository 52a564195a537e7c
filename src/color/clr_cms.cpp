/*
 * Converts colours by running their values through a transform from a colour manager and storing
 * the result in a base space, which is that manager's output space. Transforms are looked for on
 * first use and kept per colour mode. Resolve and SetColorMode first compare revision numbers and,
 * after a change, replace the base and empty the cache. Row conversion makes no such check, so
 * rows keep the base and transforms of the last of those calls.
 */
#include "color/clr_cms.h"

#include <utility>

#include "color/basic_xforms.h"
#include "color/device_spaces.h"

namespace veltrip {

ClrManaged::ClrManaged(ClrType type, int n_components, ColorMgr& manager, ColorModel model)
    : ClrIndirect(type, n_components, manager.GetOutputSpace(model)),
      manager_(&manager),
      model_(model),
      revision_(manager.Revision()) {}

// The revision is stored last, so if SetBase raises, the next call tries again. Cached transforms
// must go along with the old base, because they were matched to its component count.
bool ClrManaged::FollowManager() {
  if (revision_ == manager_->Revision()) return false;
  SetBase(manager_->GetOutputSpace(model_));
  ForgetTransforms();
  revision_ = manager_->Revision();
  return true;
}

ColorXform& ClrManaged::Transform() {
  Ref<ColorXform>& known = transforms_[static_cast<size_t>(GetColorMode())];
  if (known) return *known;

  // Rows are sized by the two spaces, so nothing else may ever run on them.
  const PixelLayout in = {model_, GetNComponents()};
  const PixelLayout out = {Base().GetDeviceFamily(), Base().GetNComponents()};
  known = FindTransform(GetColorMode());
  // A transform of other sizes is replaced by a plain one: 4 components written for a 3-component
  // base would run past each pixel of the output row.
  if (!known || known->GetNComponentsIn() != in.n_components ||
      known->GetNComponentsOut() != out.n_components) {
    known = StdXform::New(in, out, RenderingIntent::kPerceptual);
  }
  if (!known) ERR_Raise(Error::RangeCheck);
  return *known;
}

void ClrManaged::Resolve() {
  FollowManager();
  ColorValues fractions;
  ColorValues converted;
  // Transforms take shares of each component's range, not raw values: an L* of 50 in 0..100 goes
  // in as 0.5.
  for (int i = 0; i < GetNComponents(); ++i) fractions[i] = GetRange(i).Fraction(GetValues()[i]);
  Transform().TransformColors(fractions.data(), converted.data(), 1);
  Base().SetValues(std::span(converted).first(Base().GetNComponents()));
}

void ClrManaged::SetColorMode(ColorMode mode) {
  // Read before the mode changes, since the slot depends on it. After a manager change it is null,
  // which no transform's address equals, so the colour is resolved again; two modes sharing one
  // transform skip that work.
  const ColorXform* before =
      FollowManager() ? nullptr : transforms_[static_cast<size_t>(GetColorMode())].get();
  ClrIndirect::SetColorMode(mode);
  if (&Transform() != before) Resolve();
}

void ClrManaged::ConvertRow8(const uint8_t* in, uint8_t* out, int count) {
  Transform().TransformRow8(in, out, count);
}

void ClrManaged::ConvertRow16(const uint8_t* in, uint8_t* out, int count) {
  Transform().TransformRow16(in, SampleOrder::kBigEndian, out, SampleOrder::kBigEndian, count);
}

Ref<ClrCms> ClrCms::New(Ref<ColorProfile> profile, ClrType type) {
  return NewUsable<ClrCms>(ColorMgr::Current(), std::move(profile), type);
}

Ref<ClrCms> ClrCms::NewFromProfileName(std::string_view name) {
  const Ref<ColorProfile> profile = ColorMgr::Current().LoadProfile(name);
  // The cast needs ClrType and ColorModel to number the same models alike.
  return profile ? New(profile, static_cast<ClrType>(profile->GetModel())) : nullptr;
}

ClrCms::ClrCms(ColorMgr& manager, Ref<ColorProfile> profile, ClrType type)
    : ClrManaged(type, profile->GetNComponents(), manager, profile->GetModel()),
      profile_(std::move(profile)) {}

Ref<Clr> ClrCms::Clone() const { return Make<ClrCms>(*this); }

void ClrCms::SetBlocked(ColorMode mode, bool blocked) {
  if (!IsDeviceModel(DeviceModelOf(GetNComponents()))) return;
  blocked_.at(static_cast<size_t>(mode)) = blocked;
  // The mode's slot may hold a transform chosen under the old setting, and Resolve would reuse it.
  ForgetTransforms();
  Resolve();
}

Ref<ColorXform> ClrCms::FindTransform(ColorMode mode) {
  if (blocked_[static_cast<size_t>(mode)])
    return Manager().GetDeviceTransform(DeviceModelOf(GetNComponents()), mode);
  Ref<ColorXform> xform = Manager().NewTransformForProfile(mode, *profile_);
  // Null for kFill is passed on, and Transform then uses a plain conversion. Other modes fall back
  // to the kFill transform, with a warning.
  if (xform || mode == ColorMode::kFill) return xform;
  rt_Warning_Message("failed to create color transform");
  return Manager().NewTransformForProfile(ColorMode::kFill, *profile_);
}

Ref<ClrCmsDev> ClrCmsDev::New(ColorMgr& manager, ColorModel device_model) {
  if (!IsDeviceModel(device_model)) ERR_Raise(Error::RangeCheck);
  Ref<ClrCmsDev> space = Make<ClrCmsDev>(manager, device_model);
  // Resolve reaches the virtual FindTransform, so it has to wait until the constructors are done.
  space->Resolve();
  return space;
}

ClrCmsDev::ClrCmsDev(ColorMgr& manager, ColorModel device_model)
    : ClrManaged(static_cast<ClrType>(device_model), ComponentsOf(device_model), manager,
                 device_model) {}

Ref<Clr> ClrCmsDev::Clone() const { return Make<ClrCmsDev>(*this); }

std::span<const char* const> ClrCmsDev::GetColorantNames() const {
  if (GetType() != ClrType::kCmyk) return {};
  return kProcessColorants;
}

Ref<ColorXform> ClrCmsDev::FindTransform(ColorMode mode) {
  return Manager().GetDeviceTransform(DeviceModelOf(GetNComponents()), mode);
}

}  // namespace veltrip
