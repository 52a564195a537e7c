/*
 * Keeps the profiles and renderings for device colours and builds the transforms that take device
 * and profile colours to the output. Changing a profile or the output model only marks the tables
 * dirty; the next query that needs them complete runs Update(), which fills gaps in the profiles
 * and then rebuilds the device transforms. Those transforms, and the ones for a given profile, are
 * described by a Recipe, which serves both as cache key and as instructions for Build(). Formula
 * profiles and ICC profiles share the tables, and IsIcc() tells which conversions can go to the
 * colour management module.
 */
#include "color/color_mgr_icc.h"

#include <algorithm>
#include <utility>

#include "color/basic_xforms.h"
#include "color/clr_cms.h"
#include "color/clr_device_n.h"
#include "color/clr_separation.h"
#include "color/color_settings.h"

namespace veltrip {
namespace {

constexpr std::string_view kConfigurationFailed = "Color Manager Configuration Failed";

// By device model; the first that loads is taken.
constexpr std::string_view kDefaultProfileNames[][2] = {
    {"Gray 5000 2.2"}, {"sRGB Color Space Profile.icm", "sRGB"}, {"USWebCoatedSWOP.icc"}};

// Models without tables of their own use those of the nearest device model.
size_t TableIndex(ColorModel model) {
  if (model == ColorModel::kGray) return 0;
  // CMY shares the CMYK tables; everything else, kUnknown included, lands on RGB. The result also
  // indexes kDeviceModels, so that list must keep the order gray, RGB, CMYK.
  return model == ColorModel::kCmyk || model == ColorModel::kCmy ? 2 : 1;
}

ColorModel DeviceModelOrRgb(ColorModel model) {
  return IsDeviceModel(model) ? model : ColorModel::kRgb;
}

size_t Index(ColorMode mode) {
  RT_ASSERT(mode >= kColorModes.front() && mode <= kColorModes.back());
  return static_cast<size_t>(mode);
}

// Null counts as not ICC, so callers need no null check of their own.
bool IsIcc(const ColorProfile* profile) { return profile && !Cast<StdProfile>(profile); }

// Gives the modes without a profile the first one there is; answers whether there was one.
bool SpreadFirst(std::span<Ref<ColorProfile>> modes) {
  // Profiles already set stay: {none, A, none, B} becomes {A, A, A, B}.
  const auto first = std::ranges::find_if(modes, [](const auto& profile) { return bool(profile); });
  if (first == modes.end()) return false;
  for (Ref<ColorProfile>& profile : modes) {
    if (!profile) profile = *first;
  }
  return true;
}

}  // namespace

Ref<ColorMgrI> ColorMgrI::New(Ref<CMM> cmm) {
  Ref<ColorMgrI> manager = Make<ColorMgrI>(cmm ? std::move(cmm) : CMM::NewDefault());
  ApplyRenderingSettings(*manager);
  return manager;
}

Ref<ColorMgrI> ColorMgrI::NewConfigured(Ref<CMM> cmm) {
  Ref<ColorMgrI> manager = New(std::move(cmm));
  ApplyProfileSettings(*manager);
  return manager;
}

// The library is built from the member, not the parameter, which has been moved from by then. This
// needs cmm_ to be declared before library_.
ColorMgrI::ColorMgrI(Ref<CMM> cmm) : cmm_(std::move(cmm)), library_(*cmm_) {
  for (const ColorModel model : kDeviceModels) {
    // Input and output share one object per model, which lets NewDeviceTransform see that such
    // colours pass unchanged. The proof stage starts empty.
    const Ref<ColorProfile> by_formula = StdProfile::New(model);
    Profiles(ColorStage::kInput, model).fill(by_formula);
    Profiles(ColorStage::kOutput, model).fill(by_formula);
  }
}

ColorMgrI::ModelTables& ColorMgrI::Tables(ColorModel model) { return tables_[TableIndex(model)]; }

ColorMgrI::ModeProfiles& ColorMgrI::Profiles(ColorStage stage, ColorModel model) {
  RT_ASSERT(stage >= ColorStage::kInput && stage <= ColorStage::kProof);
  return Tables(model).profiles[static_cast<size_t>(stage)];
}

ColorMgrI::Rendering& ColorMgrI::RenderingOf(ColorModel model, ColorMode mode) {
  return Tables(model).renderings[Index(mode)];
}

// Profiles

void ColorMgrI::AddProfileDirectory(std::string_view directory) {
  library_.AddDirectory(directory);
  for (ModelTables& tables : tables_) {
    // Forgets only the failed searches, as the new directory may hold the missing profile.
    // Defaults already found are kept.
    if (tables.default_profile && !*tables.default_profile) tables.default_profile.reset();
  }
}

Ref<ColorProfile> ColorMgrI::LoadProfile(std::string_view name) { return library_.Load(name); }

Ref<ColorProfile> ColorMgrI::OpenProfileFromMemory(std::span<const uint8_t> data) {
  return library_.Embedded(data);
}

Ref<ColorProfile> ColorMgrI::NewLabProfile(const CieColor& white_xyz) {
  return library_.Lab(white_xyz);
}

Ref<ColorProfile> ColorMgrI::NewRgbProfile(const CieColor& white_xyz,
                                           const std::array<CieColor, 3>& primaries_xyz,
                                           const std::array<double, 3>& gammas) {
  return library_.Rgb(white_xyz, primaries_xyz, gammas);
}

Ref<ColorProfile> ColorMgrI::NewGrayProfile(const CieColor& white_xyz, double gamma) {
  return library_.Gray(white_xyz, gamma);
}

Ref<ColorProfile> ColorMgrI::NewWorkingSpaceProfile(int index) {
  return library_.WorkingSpace(index);
}

CieColor ColorMgrI::XYZToLab(const CieColor& xyz, const CieColor& white_xyz) {
  return cmm_->XYZToLab(xyz, white_xyz);
}

ColorProfile* ColorMgrI::GetProfile(ColorStage stage, ColorModel model, ColorMode mode) {
  // Reads the table as it stands: a mode left empty shows null until an update fills it.
  return Profiles(stage, model)[Index(mode)].get();
}

Ref<ColorProfile> ColorMgrI::GetDefaultProfile(ColorModel model, ColorMode) {
  // Two levels of absence: an empty optional means not searched yet, while a null inside it means
  // searched and not found, which saves repeating the search.
  std::optional<Ref<ColorProfile>>& known = Tables(model).default_profile;
  if (known) return *known;
  for (const std::string_view name : kDefaultProfileNames[TableIndex(model)]) {
    Ref<ColorProfile> profile = name.empty() ? nullptr : LoadProfile(name);
    // A profile of another model is passed over and the next name tried, so a CMYK file found
    // under an RGB name is not taken.
    if (profile && profile->GetModel() == kDeviceModels[TableIndex(model)])
      return known.emplace(profile);
  }
  return known.emplace();
}

// Configuration

void ColorMgrI::Invalidate() {
  // Rebuilding waits for the next query, so a run of settings costs one update. The revision moves
  // at once, for those who hold older spaces and transforms.
  dirty_ = true;
  ++revision_;
}

void ColorMgrI::SetOutputModel(ColorModel model) {
  // Setting the same model again costs nothing. Since an update replaces kUnknown by a concrete
  // model, setting kUnknown later counts as a change and has the model chosen anew.
  if (std::exchange(output_model_, model) != model) Invalidate();
}

void ColorMgrI::SetProfile(ColorStage stage, ColorModel model, std::optional<ColorMode> mode,
                           Ref<ColorProfile> profile) {
  RT_ASSERT(IsDeviceModel(model));
  if (profile && profile->GetNComponents() != ComponentsOf(model)) ERR_Raise(Error::TypeError);
  // Clearing a single mode lasts only until the next update if another mode of the stage has a
  // profile, as the first of those is then spread into the gap.
  if (mode) {
    Profiles(stage, model)[Index(*mode)] = std::move(profile);
  } else {
    Profiles(stage, model).fill(profile);
  }
  Invalidate();
}

void ColorMgrI::SetIntent(ColorModel model, ColorMode mode, RenderingIntent intent) {
  // Does not invalidate: device transforms keep the intent they were built with until the next
  // update, whereas NewTransformForProfile reads the current one at each call.
  RenderingOf(model, mode).intent = intent;
}

void ColorMgrI::SetProofIntent(ColorModel model, ColorMode mode, RenderingIntent intent) {
  RenderingOf(model, mode).proof_intent = intent;
}

void ColorMgrI::SetFlag(ColorModel model, ColorMode mode, ColorMgrFlag flag, bool on) {
  Rendering& rendering = RenderingOf(model, mode);
  if (flag == ColorMgrFlag::kSmarterTransform) rendering.smarter = on;
  if (flag == ColorMgrFlag::kBlackPointCompensation) rendering.black_point_compensation = on;
}

void ColorMgrI::Uninstall() { Install(nullptr); }

void ColorMgrI::DropCaches() {
  // The device transforms and default profiles in tables_ hold their own references and stay
  // usable.
  transforms_.Clear();
  library_.DropCaches();
}

void ColorMgrI::UpdateIfNeeded() {
  if (dirty_) Update();
}

void ColorMgrI::Update() {
  // Must come before the rest: NewDeviceTransform calls GetOutputModel, which calls UpdateIfNeeded
  // and would start this update again without end.
  dirty_ = false;
  // Outputs come first because missing inputs are copied from them. With no output profile at all,
  // the inputs are left alone.
  if (CompleteOutputProfiles()) CompleteInputProfiles();
  for (ModelTables& tables : tables_) tables.device_transforms = {};
  for (const ColorModel model : kDeviceModels) {
    for (const ColorMode mode : kColorModes) {
      Tables(model).device_transforms[Index(mode)] = NewDeviceTransform(model, mode);
    }
  }
}

bool ColorMgrI::CompleteOutputProfiles() {
  ColorModel last_with_output = ColorModel::kUnknown;
  // Ends as the last model with a proof profile. If none has one, gray stays, and looking up its
  // proof profile gives null, which means no proofing.
  proof_model_ = ColorModel::kGray;
  for (const ColorModel model : kDeviceModels) {
    if (SpreadFirst(Profiles(ColorStage::kOutput, model))) last_with_output = model;
    if (SpreadFirst(Profiles(ColorStage::kProof, model))) proof_model_ = model;
  }
  // Chooses only when no model was set, preferring RGB. With output profiles for gray and CMYK
  // alone, CMYK is chosen, being the last. The choice is stored, so later updates keep it.
  if (output_model_ == ColorModel::kUnknown) {
    output_model_ = HasOutputProfile(ColorModel::kRgb) ? ColorModel::kRgb : last_with_output;
  }
  return last_with_output != ColorModel::kUnknown;
}

void ColorMgrI::CompleteInputProfiles() {
  for (const ColorModel model : kDeviceModels) {
    ModeProfiles& inputs = Profiles(ColorStage::kInput, model);
    if (SpreadFirst(inputs)) continue;
    // Without an input profile, colours are taken to be in the model's output profile already, and
    // failing that in its default profile.
    inputs = Profiles(ColorStage::kOutput, model);
    if (!HasOutputProfile(model)) inputs.fill(GetDefaultProfile(model, ColorMode::kFill));
  }
}

bool ColorMgrI::HasOutputProfile(ColorModel model) {
  // Fill mode can stand for all modes here: after CompleteOutputProfiles, a model has either a
  // profile in every mode or none.
  return GetProfile(ColorStage::kOutput, model, ColorMode::kFill) != nullptr;
}

bool ColorMgrI::IsUnmanaged(ColorModel model) {
  UpdateIfNeeded();
  return !IsIcc(GetProfile(ColorStage::kInput, model, ColorMode::kFill));
}

ColorModel ColorMgrI::GetOutputModel(ColorModel model) {
  UpdateIfNeeded();
  // The first candidate with an output profile wins: the output model, then the colour's own, then
  // CMYK, RGB and gray. If CMYK is set but only RGB has a profile, the answer is RGB. The output
  // model may be no device model, so callers that need one pass the result through
  // DeviceModelOrRgb.
  for (const ColorModel candidate : {output_model_, kDeviceModels[TableIndex(model)],
                                     ColorModel::kCmyk, ColorModel::kRgb, ColorModel::kGray}) {
    if (candidate != ColorModel::kUnknown && HasOutputProfile(candidate)) return candidate;
  }
  return output_model_ == ColorModel::kUnknown ? ColorModel::kRgb : output_model_;
}

// Transforms

Ref<ColorXform> ColorMgrI::NewTransform(ColorProfile* in, ColorProfile* out, ColorMode,
                                        RenderingIntent intent, uint32_t cmm_flags) {
  if (!in || !out) return nullptr;
  // The module is used only between two ICC profiles that differ. Equal profiles, or a formula
  // profile on either side, need just a formula conversion between the pixel layouts, where the
  // flags play no part.
  if (in != out && IsIcc(in) && IsIcc(out) && !in->IsSame(*out)) {
    return cmm_->NewTransform(*in, *out, intent, cmm_flags);
  }
  return StdXform::New(PixelLayout::Of(*in), PixelLayout::Of(*out), intent);
}

ColorXform* ColorMgrI::GetDeviceTransform(ColorModel model, ColorMode mode) {
  UpdateIfNeeded();
  return Tables(model).device_transforms[Index(mode)].get();
}

Ref<ColorXform> ColorMgrI::NewDeviceTransform(ColorModel model, ColorMode mode) {
  Recipe recipe = {
      .in = GetProfile(ColorStage::kInput, model, mode),
      .out = GetProfile(ColorStage::kOutput, DeviceModelOrRgb(GetOutputModel(model)), mode),
      .proof = GetProfile(ColorStage::kProof, proof_model_, mode),
      .rendering = RenderingOf(model, mode)};
  // Null tells the caller that colours pass unchanged. A proof profile rules out that shortcut
  // even when input and output are the same.
  if (!recipe.in || !recipe.out || (recipe.in == recipe.out && !recipe.proof)) return nullptr;
  // The proof intent belongs to the proofed model, not to the source model. The recipe has its own
  // copy of the rendering, so the table is not altered.
  recipe.rendering.proof_intent = RenderingOf(proof_model_, mode).proof_intent;
  Ref<ColorXform> xform = TransformFor(recipe);
  if (!xform) {
    rt_Warning_Message(kConfigurationFailed);
    ERR_RaiseMsg(Error::DataError, kConfigurationFailed);
  }
  return xform;
}

Ref<ColorXform> ColorMgrI::NewTransformForProfile(ColorMode mode, ColorProfile& profile) {
  const ColorModel output = DeviceModelOrRgb(GetOutputModel(profile.GetModel()));
  Recipe recipe = {.in = &profile,
                   .out = ManagedOutputProfile(output, mode),
                   .rendering = RenderingOf(DeviceModelOrRgb(profile.GetModel()), mode)};
  if (recipe.out) {
    recipe.proof = GetProfile(ColorStage::kProof, proof_model_, mode);
  } else {
    // No ICC profile leads to the output, so the colour is managed as far as the default RGB
    // profile and goes on by formula. For CMYK output without a CMYK profile, that is source to
    // RGB, then RGB to CMYK.
    recipe.via = GetDefaultProfile(ColorModel::kRgb, mode);
    recipe.out = GetProfile(ColorStage::kOutput, output, mode);
    if (!recipe.out) recipe.out = StdProfile::New(output);
  }
  return TransformFor(recipe);
}

Ref<ColorProfile> ColorMgrI::ManagedOutputProfile(ColorModel output, ColorMode mode) {
  ColorProfile* profile = GetProfile(ColorStage::kOutput, output, mode);
  // A formula output profile says nothing about the real device, so the ICC input profile of the
  // same model is taken if there is one, and otherwise the default profile.
  if (Cast<StdProfile>(profile)) profile = GetProfile(ColorStage::kInput, output, mode);
  return IsIcc(profile) ? profile : GetDefaultProfile(output, mode);
}

Ref<ColorXform> ColorMgrI::TransformFor(const Recipe& recipe) {
  // With the whole recipe as key, an update that leaves a model's profiles and rendering alone can
  // find its transform here again.
  return transforms_.FindOrMake(recipe, [&]() -> Ref<ColorXform> {
    Ref<ColorXform> xform = Build(recipe);
    // Only transforms that are not plain formulas get the smart wrapper. Null is passed on and not
    // wrapped.
    if (!xform || !recipe.rendering.smarter || Cast<StdXform>(xform)) return xform;
    return Make<SmartXform>(std::move(xform));
  });
}

Ref<ColorXform> ColorMgrI::Build(const Recipe& recipe) {
  const Rendering& rendering = recipe.rendering;
  const uint32_t flags = rendering.black_point_compensation ? kCmmBlackPointCompensation : 0;
  const auto step = [&](const Ref<ColorProfile>& in, const Ref<ColorProfile>& out) {
    // The mode is a placeholder, as this class's NewTransform ignores it; whatever depends on the
    // mode is already in the recipe.
    return NewTransform(in.get(), out.get(), ColorMode::kFill, rendering.intent, flags);
  };
  // The detour is needed only between different models. If the chain cannot be made, the direct
  // ways below are tried.
  if (recipe.via && recipe.in->GetModel() != recipe.out->GetModel()) {
    Ref<ColorXform> chain =
        ChainXform::New(step(recipe.in, recipe.via), step(recipe.via, recipe.out));
    if (chain) return chain;
  }
  // The module can proof only with three ICC profiles. If one is missing or a formula, the proof
  // is left out.
  if (IsIcc(recipe.in.get()) && IsIcc(recipe.out.get()) && IsIcc(recipe.proof.get())) {
    return cmm_->NewProofingTransform(*recipe.in, *recipe.out, recipe.proof.get(), rendering.intent,
                                      rendering.proof_intent, flags);
  }
  return step(recipe.in, recipe.out);
}

// Colour spaces

Ref<Clr> ColorMgrI::GetOutputSpace(ColorModel model) {
  // Maps to a device model first, since GetOutputModel may report one that has no device space.
  return CLR_NewDeviceSpace(ComponentsOf(DeviceModelOrRgb(GetOutputModel(model))));
}

Ref<Clr> ColorMgrI::GetDeviceSpace(ColorModel model) {
  if (!IsDeviceModel(model)) ERR_Raise(Error::RangeCheck);
  // Comes before the replacement, which therefore applies only while the model is managed.
  if (IsUnmanaged(model)) return CLR_NewDeviceSpace(ComponentsOf(model));
  const Ref<Clr>& replacement = Tables(model).replacement_space;
  // ReplaceDeviceSpace takes any space, so the component count is checked here. Callers get a
  // clone, and what they set in it does not reach the kept space.
  if (replacement && replacement->GetNComponents() == ComponentsOf(model))
    return replacement->Clone();
  return ClrCmsDev::New(*this, model);
}

Ref<Clr> ColorMgrI::ReplaceDeviceSpace(ColorModel model, Ref<Clr> space) {
  if (!IsDeviceModel(model)) ERR_Raise(Error::RangeCheck);
  return std::exchange(Tables(model).replacement_space, std::move(space));
}

Ref<Clr> ColorMgrI::NewDeviceN(std::span<const std::string> names, Ref<Clr> alternate,
                               Ref<Function> tint) {
  if (names.size() > kMaxColorComponents) ERR_Raise(Error::LimitCheck);
  if (colorant_db_) {
    // The database gets plain pointers, so both references are still held here for the fallback
    // when it answers null.
    if (Ref<Clr> known = colorant_db_->NewDeviceN(names, alternate.get(), tint.get())) return known;
  }
  return ClrDev::New(names, std::move(alternate), std::move(tint));
}

Ref<Clr> ColorMgrI::NewSeparation(std::string_view name, Ref<Clr> alternate, Ref<Function> tint) {
  if (colorant_db_) {
    if (Ref<Clr> known = colorant_db_->NewSeparation(name, alternate.get(), tint.get()))
      return known;
  }
  // Reached without a database or when it does not know the name.
  return ClrSep::New(name, std::move(alternate), tint.get());
}

}  // namespace veltrip
