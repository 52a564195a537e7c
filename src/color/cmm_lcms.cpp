// The colour-management module over Little CMS, with its profiles and transforms.
#include <lcms2.h>
#include <lcms2_plugin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "color/cmm.h"
#include "color/pixel_memo.h"
#include "color/samples.h"
#include "color/table_lookup.h"
#include "runtime/memory.h"
#include "runtime/text.h"
#include "stream/progress.h"

namespace veltrip {
namespace {

// The limit of Little CMS's own allocator. Damaged profiles ask for any amount.
constexpr cmsUInt32Number kMaxBlockSize = 512 << 20;
constexpr size_t kMaxDescription = 256;
constexpr std::string_view kSrgbDescription = "sRGB ";
// Pixels of more samples rarely repeat.
constexpr int kMostRememberedSamples = 4;
constexpr int kRememberedColorBits = 10;
// A pixel of a row that takes the exact transform, as one of CIE Lab does, takes about as long as
// ten steps of a page's work.
constexpr uint64_t kStepsPerExactPixel = 10;

template <auto kFree>
struct FreeWith {
  void operator()(auto* handle) const { kFree(handle); }
};

using ProfileHandle = std::unique_ptr<void, FreeWith<cmsCloseProfile>>;
using TransformHandle = std::unique_ptr<void, FreeWith<cmsDeleteTransform>>;
using ToneCurve = std::unique_ptr<cmsToneCurve, FreeWith<cmsFreeToneCurve>>;

// The most that the profiles and transforms of one module may hold together, as many profiles of
// a document, each within its bounds, would take far more than a page may. Beyond it Little CMS is
// refused memory, and then cannot read a profile or make a transform.
constexpr size_t kMostHeld = size_t{64} << 20;

// What the context of a module holds, and whether it has been refused more since last asked.
struct ModuleMemory {
  size_t held = 0;
  bool refused = false;
};

// Before each block: the memory of the module that it belongs to, if any, and its size.
struct alignas(16) BlockHeader {
  ModuleMemory* module;
  size_t size;
};

void* Reallocate(cmsContext context, void* block, cmsUInt32Number size) {
  if (size == 0 || size > kMaxBlockSize) return nullptr;
  BlockHeader* const header = block ? static_cast<BlockHeader*>(block) - 1 : nullptr;
  // A block made without a context counts toward no module.
  ModuleMemory* const module =
      header ? header->module
             : static_cast<ModuleMemory*>(context ? cmsGetContextUserData(context) : nullptr);
  const size_t old_size = header ? header->size : 0;
  if (module && size > old_size &&
      size - old_size > kMostHeld - std::min(module->held, kMostHeld)) {
    module->refused = true;
    return nullptr;
  }
  auto* grown = static_cast<BlockHeader*>(TryReallocate(header, sizeof(BlockHeader) + size));
  if (!grown) return nullptr;
  if (module) module->held = module->held - old_size + size;
  *grown = {module, size};
  return grown + 1;
}

void Free(cmsContext, void* block) {
  if (!block) return;
  BlockHeader* const header = static_cast<BlockHeader*>(block) - 1;
  if (header->module) header->module->held -= header->size;
  rt_free(header);
}

// It has no error handler, and so stays silent. What it holds is counted in `memory`.
cmsContext NewContext(ModuleMemory* memory) {
  cmsPluginMemHandler allocator = {};
  allocator.base = {cmsPluginMagicNumber, 2000, cmsPluginMemHandlerSig, nullptr};
  allocator.MallocPtr = [](cmsContext context, cmsUInt32Number size) {
    return Reallocate(context, nullptr, size);
  };
  allocator.FreePtr = Free;
  allocator.ReallocPtr = Reallocate;
  cmsContext context = cmsCreateContext(&allocator, memory);
  if (!context) ERR_Raise(Error::OutOfMemory);
  return context;
}

struct ModelCodes {
  ColorModel model;
  cmsColorSpaceSignature signature;
  cmsUInt32Number pixel_type;
};

constexpr ModelCodes kModelCodes[] = {
    {ColorModel::kGray, cmsSigGrayData, PT_GRAY}, {ColorModel::kRgb, cmsSigRgbData, PT_RGB},
    {ColorModel::kCmyk, cmsSigCmykData, PT_CMYK}, {ColorModel::kLab, cmsSigLabData, PT_Lab},
    {ColorModel::kXyz, cmsSigXYZData, PT_XYZ},    {ColorModel::kCmy, cmsSigCmyData, PT_CMY},
};

ColorModel ModelOf(cmsHPROFILE profile) {
  const auto* found =
      std::ranges::find(kModelCodes, cmsGetColorSpace(profile), &ModelCodes::signature);
  return found == std::end(kModelCodes) ? ColorModel::kUnknown : found->model;
}

// Little CMS optimises a transform, at some cost in accuracy, only when both formats name their
// colour space. Lab must always be named, for its encoding.
cmsUInt32Number FormatOf(PixelLayout layout, int bytes_per_sample, bool name_space) {
  const auto* found = std::ranges::find(kModelCodes, layout.model, &ModelCodes::model);
  const bool named =
      found != std::end(kModelCodes) && (name_space || layout.model == ColorModel::kLab);
  return COLORSPACE_SH(named ? found->pixel_type : PT_ANY) | CHANNELS_SH(layout.n_components) |
         BYTES_SH(bytes_per_sample);
}

cmsCIExyY ToxyY(const CieColor& color) { return {color[0], color[1], color[2]}; }
cmsCIEXYZ ToXYZ(const CieColor& color) { return {color[0], color[1], color[2]}; }

class ColorProfileI final : public ColorProfile {
  GCO_CLASS(ColorProfileI, ColorProfile);

 public:
  ColorProfileI(CMM& cmm, ProfileHandle handle, bool keep_description)
      : ColorProfile(ModelOf(handle.get()),
                     static_cast<int>(cmsChannelsOf(cmsGetColorSpace(handle.get())))),
        cmm_(&cmm),
        handle_(std::move(handle)) {
    if (!keep_description) return;
    std::array<char, kMaxDescription + 1> text = {};
    cmsGetProfileInfoASCII(Handle(), cmsInfoDescription, "en", "US", text.data(), kMaxDescription);
    description_ = text.data();
  }

  cmsHPROFILE Handle() const { return handle_.get(); }

  bool SaveToFile(const std::string& path) const override {
    return cmsSaveProfileToFile(Handle(), path.c_str());
  }

  size_t GetDataSize() const override {
    cmsUInt32Number size = 0;
    return cmsSaveProfileToMem(Handle(), nullptr, &size) ? size : 0;
  }

  bool SaveToMemory(std::span<uint8_t> buffer) const override {
    auto size = SaturateCast<cmsUInt32Number>(buffer.size());
    return !buffer.empty() && cmsSaveProfileToMem(Handle(), buffer.data(), &size);
  }

  bool IsSame(const ColorProfile& other) const override {
    const auto* peer = Cast<ColorProfileI>(&other);
    if (!peer || description_.empty() || peer->GetModel() != GetModel()) return false;
    return (IsSrgb() && peer->IsSrgb()) || EqualsIgnoreCase(description_, peer->description_);
  }

 private:
  bool IsSrgb() const { return StartsWithIgnoreCase(description_, kSrgbDescription); }

  Ref<CMM> cmm_;  // the handle lives in its context
  ProfileHandle handle_;
  std::string description_;
};

struct TransformRequest {
  Ref<ColorProfileI> in;
  Ref<ColorProfileI> out;
  Ref<ColorProfileI> proof;
  RenderingIntent intent = RenderingIntent::kPerceptual;
  RenderingIntent proof_intent = RenderingIntent::kPerceptual;
  uint32_t flags = 0;

  TransformHandle Create(int bytes_per_sample, bool optimised) const {
    cmsContext context = cmsGetProfileContextID(in->Handle());
    const auto in_format = FormatOf(PixelLayout::Of(*in), bytes_per_sample, optimised);
    const auto out_format = FormatOf(PixelLayout::Of(*out), bytes_per_sample, optimised);
    const auto main_intent = static_cast<cmsUInt32Number>(intent);
    if (!proof) {
      return TransformHandle(cmsCreateTransformTHR(context, in->Handle(), in_format, out->Handle(),
                                                   out_format, main_intent, flags));
    }
    return TransformHandle(cmsCreateProofingTransformTHR(
        context, in->Handle(), in_format, out->Handle(), out_format, proof->Handle(), main_intent,
        static_cast<cmsUInt32Number>(proof_intent), flags | cmsFLAGS_SOFTPROOFING));
  }
};

// Single colours and 16-bit rows take the exact transform; 8-bit rows a faster way, where there is
// one that stays close to it.
class ColorXformI final : public ColorXform {
  GCO_CLASS(ColorXformI, ColorXform);

 public:
  static Ref<ColorXform> New(TransformRequest request) {
    if (!request.in || !request.out) return nullptr;
    TransformHandle exact = request.Create(sizeof(uint16_t), false);
    if (!exact) return nullptr;
    return Make<ColorXformI>(std::move(request), std::move(exact));
  }

  void TransformSamples16(const uint16_t* in, uint16_t* out, int count) override {
    if (count == 1 && GetNComponentsIn() <= kMostRememberedSamples)
      return TransformColor16(in, out);
    cmsDoTransform(exact_.get(), in, out, count);
    // A picture of many colours takes long, and the page is charged for it; an image stops at the
    // next row when the page may take no more.
    FFS_ChargeWork(static_cast<uint64_t>(count) * kStepsPerExactPixel);
  }

  void TransformRow8(const uint8_t* in, uint8_t* out, int count) override {
    if (!std::exchange(prepared_, true)) PrepareFor8Bits();
    if (!levels_.empty()) {
      LookUpRow(levels_.data(), GetNComponentsOut(), kMaxSample<uint8_t>, in, out, count);
    } else if (recent_) {
      recent_->ConvertRowInBatches(in, out, count, [this](const uint8_t* from, uint8_t* to, int n) {
        TransformRow8Directly(from, to, n);
      });
    } else {
      TransformRow8Directly(in, out, count);
    }
  }

 private:
  ColorXformI(TransformRequest request, TransformHandle exact)
      : ColorXform(PixelLayout::Of(*request.in), PixelLayout::Of(*request.out), request.intent),
        request_(std::move(request)),
        exact_(std::move(exact)) {}

  void PrepareFor8Bits() {
    if (GetNComponentsIn() == 1) {
      std::array<uint8_t, kMaxSample<uint8_t> + 1> ramp;
      std::iota(ramp.begin(), ramp.end(), 0);
      levels_.resize(ramp.size() * GetNComponentsOut());
      TransformRow8Exactly(ramp.data(), levels_.data(), ramp.size());
    } else if (IsDeviceModel(GetModelIn()) && IsDeviceModel(GetModelOut())) {
      optimised_ = request_.Create(sizeof(uint8_t), true);
    }
    // Pictures repeat their colours, and even the faster way costs much for each pixel.
    if (levels_.empty() && GetNComponentsIn() <= kMostRememberedSamples) {
      recent_.emplace(GetNComponentsIn(), GetNComponentsOut());
    }
  }

  // Single colours come one at a time, and a page asks for the same few again and again.
  void TransformColor16(const uint16_t* in, uint16_t* out) {
    const size_t in_size = GetNComponentsIn() * sizeof *in;
    const size_t out_size = GetNComponentsOut() * sizeof *out;
    if (!recent_colors_) recent_colors_.emplace(in_size, out_size, kRememberedColorBits);
    const auto convert = [&](const uint8_t* from, uint8_t* to) {
      std::array<uint16_t, kMostRememberedSamples> source;
      std::array<uint16_t, kMaxColorComponents> result;
      std::memcpy(source.data(), from, in_size);
      cmsDoTransform(exact_.get(), source.data(), result.data(), 1);
      std::memcpy(to, result.data(), out_size);
    };
    recent_colors_->ConvertRow(reinterpret_cast<const uint8_t*>(in),
                               reinterpret_cast<uint8_t*>(out), 1, convert);
  }

  void TransformRow8Directly(const uint8_t* in, uint8_t* out, int count) {
    if (optimised_) {
      cmsDoTransform(optimised_.get(), in, out, count);
    } else {
      TransformRow8Exactly(in, out, count);
    }
  }

  void TransformRow8Exactly(const uint8_t* in, uint8_t* out, int count) {
    Chunk<uint16_t> source;
    Chunk<uint16_t> result;
    ForEachChunk(count, std::max(GetNComponentsIn(), GetNComponentsOut()), [&](size_t, int n) {
      for (int i = 0; i < n * GetNComponentsIn(); ++i) source[i] = *in++ * kSample8To16;
      TransformSamples16(source.data(), result.data(), n);
      for (int i = 0; i < n * GetNComponentsOut(); ++i)
        *out++ = (result[i] + kSample8To16 / 2) / kSample8To16;
    });
  }

  TransformRequest request_;
  TransformHandle exact_;
  bool prepared_ = false;
  std::vector<uint8_t> levels_;  // the result for each level of a single input
  TransformHandle optimised_;
  std::optional<PixelMemo> recent_;
  std::optional<PixelMemo> recent_colors_;
};

class CMMi final : public CMM {
  GCO_CLASS(CMMi, CMM);

 public:
  Ref<ColorProfile> OpenProfileFile(const std::string& path) override {
    return Described(cmsOpenProfileFromFileTHR(Context(), path.c_str(), "r"));
  }

  Ref<ColorProfile> OpenProfileMemory(std::span<const uint8_t> data) override {
    if (data.empty() || data.size() > kMaxBlockSize) return nullptr;
    Ref<ColorProfile> profile =
        Described(cmsOpenProfileFromMemTHR(Context(), data.data(), data.size()));
    WarnIfFull();
    return profile;
  }

  Ref<ColorProfile> NewSrgbProfile() override {
    return Described(cmsCreate_sRGBProfileTHR(Context()));
  }

  Ref<ColorProfile> NewLabProfile(const CieColor& white_xyy) override {
    const cmsCIExyY white = ToxyY(white_xyy);
    return Wrap(cmsCreateLab2ProfileTHR(Context(), &white));
  }

  Ref<ColorProfile> NewGrayProfile(const CieColor& white_xyy, double gamma) override {
    const cmsCIExyY white = ToxyY(white_xyy);
    const ToneCurve curve(cmsBuildGamma(Context(), gamma));
    return curve ? Wrap(cmsCreateGrayProfileTHR(Context(), &white, curve.get())) : nullptr;
  }

  Ref<ColorProfile> NewRgbProfile(const CieColor& white_xyy, const Primaries& primaries_xyy,
                                  const Gammas* gammas) override {
    const cmsCIExyY white = ToxyY(white_xyy);
    const cmsCIExyYTRIPLE primaries = {ToxyY(primaries_xyy[0]), ToxyY(primaries_xyy[1]),
                                       ToxyY(primaries_xyy[2])};
    std::array<ToneCurve, 3> owned;
    std::array<cmsToneCurve*, 3> curves = {};
    for (size_t i = 0; gammas && i < curves.size(); ++i) {
      owned[i].reset(cmsBuildGamma(Context(), (*gammas)[i]));
      curves[i] = owned[i].get();
      if (!curves[i]) return nullptr;
    }
    return Wrap(
        cmsCreateRGBProfileTHR(Context(), &white, &primaries, gammas ? curves.data() : nullptr));
  }

  CieColor WhitePointFromTemp(int kelvin) override {
    cmsCIExyY white = {};
    if (!cmsWhitePointFromTemp(&white, kelvin)) white = *cmsD50_xyY();
    return {white.x, white.y, white.Y};
  }

  CieColor XYZToxyY(const CieColor& xyz) override {
    const cmsCIEXYZ in = ToXYZ(xyz);
    cmsCIExyY out = {};
    cmsXYZ2xyY(&out, &in);
    return {out.x, out.y, out.Y};
  }

  CieColor XYZToLab(const CieColor& xyz, const CieColor& white_xyz) override {
    const cmsCIEXYZ in = ToXYZ(xyz);
    const cmsCIEXYZ white = ToXYZ(white_xyz);
    cmsCIELab out = {};
    cmsXYZ2Lab(&white, &out, &in);
    return {out.L, out.a, out.b};
  }

  Ref<ColorXform> NewTransform(ColorProfile& in, ColorProfile& out, RenderingIntent intent,
                               uint32_t flags) override {
    return NewProofingTransform(in, out, nullptr, intent, intent, flags);
  }

  Ref<ColorXform> NewProofingTransform(ColorProfile& in, ColorProfile& out, ColorProfile* proof,
                                       RenderingIntent intent, RenderingIntent proof_intent,
                                       uint32_t flags) override {
    Ref<ColorXform> transform =
        ColorXformI::New({Cast<ColorProfileI>(&in), Cast<ColorProfileI>(&out),
                          Cast<ColorProfileI>(proof), intent, proof_intent, flags});
    WarnIfFull();
    return transform;
  }

 private:
  // Most jobs never need it.
  cmsContext Context() {
    if (!context_) context_.reset(NewContext(&memory_));
    return context_.get();
  }

  // Once for each module, which lives as long as its colour manager.
  void WarnIfFull() {
    if (std::exchange(memory_.refused, false) && !std::exchange(warned_full_, true)) {
      rt_Warningf("ICC profiles and transforms refused: those made hold %llu MB already",
                  uint64_t{kMostHeld >> 20});
    }
  }

  Ref<ColorProfile> Described(cmsHPROFILE profile) { return Wrap(profile, true); }

  Ref<ColorProfile> Wrap(cmsHPROFILE profile, bool keep_description = false) {
    if (!profile) return nullptr;
    return Make<ColorProfileI>(*this, ProfileHandle(profile), keep_description);
  }

  ModuleMemory memory_;  // of the context, which it outlives
  bool warned_full_ = false;
  std::unique_ptr<std::remove_pointer_t<cmsContext>, FreeWith<cmsDeleteContext>> context_;
};

}  // namespace

Ref<CMM> CMM::NewDefault() { return Make<CMMi>(); }

Ref<ColorProfile> CMM::NewRgbProfileXYZ(const CieColor& white_xyy, const Primaries& primaries_xyz,
                                        const Gammas* gammas) {
  return NewRgbProfile(
      white_xyy,
      {XYZToxyY(primaries_xyz[0]), XYZToxyY(primaries_xyz[1]), XYZToxyY(primaries_xyz[2])}, gammas);
}

}  // namespace veltrip
