/*
 * Blends a stretch of source pixels into a target row in place. ApplyBlendOp picks the channel
 * type and builds a SpanOps for the one call, whose Apply sends the operation down one of three
 * paths: a table of per-channel formulas, the mixing of hue, saturation and luminosity in floating
 * point, or overprint. All three run through ForEachPixel, which passes over pixels of zero
 * coverage. Pixels are premultiplied with alpha last.
 */
#include "raster/agg/blend_ops.h"

#include <algorithm>

#include "raster/agg/blend_formulas.h"

namespace veltrip {
namespace {

constexpr int kRgbValues = 3;

double Lum(const RgbColor& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }
double Sat(const RgbColor& c) { return std::ranges::max(c) - std::ranges::min(c); }

// Shifts the colour to the wanted luminosity, then pulls values outside 0 to 1 back toward it,
// which keeps the weighted sum. Red {1, 0, 0} at 0.5 shifts to {1.2, 0.2, 0.2} and is pulled in to
// {1, 0.286, 0.286}, whose luminosity is still 0.5.
RgbColor SetLum(RgbColor c, double lum) {
  const double shift = lum - Lum(c);
  for (double& value : c) value += shift;
  const double low = std::ranges::min(c), high = std::ranges::max(c);
  for (double& value : c) {
    if (low < 0 && lum > low) value = lum + (value - lum) * lum / (lum - low);
    if (high > 1 && high > lum) value = lum + (value - lum) * (1 - lum) / (high - lum);
    value = ClampUnit(value);
  }
  return c;
}

// Stretches the values so that the lowest becomes 0 and the highest `sat`: {0.2, 0.5, 0.8} with
// 0.3 gives {0, 0.15, 0.3}. A grey has no range to divide by and turns black.
RgbColor SetSat(RgbColor c, double sat) {
  const double low = std::ranges::min(c), range = Sat(c);
  for (double& value : c) value = range > 0 ? (value - low) * sat / range : 0;
  return c;
}

RgbColor MixNonSeparable(BlendOp op, const RgbColor& source, const RgbColor& backdrop) {
  switch (op) {
    case BlendOp::kHue:
      // SetSat disturbs the luminosity, so SetLum must come after it.
      return SetLum(SetSat(source, Sat(backdrop)), Lum(backdrop));
    case BlendOp::kSaturation:
      return SetLum(SetSat(backdrop, Sat(source)), Lum(backdrop));
    case BlendOp::kColor:
      return SetLum(source, Lum(backdrop));
    default:
      return SetLum(backdrop, Lum(source));
  }
}

// The blend of two colours that are not premultiplied, each of the format's channels and at least
// three values, into `result`'s channels; the black of the two is changed. Black stays out of the
// mixing: it is the backdrop's, or the source's where the source gives the luminosity.
void MixColors(const BlendSettings& settings, ColorValues& source, ColorValues& backdrop,
               ColorValues& result) {
  const size_t channels = settings.format.channels;
  const int black = settings.format.black_channel;
  double kept_black = 0;
  if (black != PixelFormat::kNoBlack) {
    kept_black = (settings.op == BlendOp::kLuminosity ? source : backdrop)[black];
    // Cleared before the conversion, so that black does not darken the colours being mixed.
    source[black] = backdrop[black] = 0;
  }
  const auto to_rgb = [&](const ColorValues& c) {
    return settings.converter ? settings.converter->ToRGB({c.data(), channels})
                              : RgbColor{c[0], c[1], c[2]};
  };
  const RgbColor mixed = MixNonSeparable(settings.op, to_rgb(source), to_rgb(backdrop));
  for (size_t i = 0; i < channels; ++i) result[i] = i < mixed.size() ? mixed[i] : 0;
  if (settings.converter) settings.converter->FromRGB(mixed, {result.data(), channels});
  if (black != PixelFormat::kNoBlack) result[black] = kept_black;
}

template <typename Channel>
class SpanOps : BlendFormulas<Channel> {
  using F = BlendFormulas<Channel>;
  using Pixel = typename F::Pixel;
  using PixelOp = void (*)(const Pixel&);

 public:
  SpanOps(const BlendSettings& settings, uint8_t* target, const SourceSpan& source, int count)
      : settings_(settings), target_(target), source_(source), count_(count) {}

  void Apply() const {
    const BlendOp op = settings_.op;
    if (op == BlendOp::kOverprint) return ApplyOverprint();
    // Relies on the order of BlendOp: these four stand together after the last operation of the
    // table. With overprint already gone, only a value beyond the enumeration falls to source-over
    // below.
    if (op >= BlendOp::kHue && op <= BlendOp::kLuminosity)
      return ForEachPixel([this](const Pixel& p) { NonSeparable(p); });
    ApplySeparable(op > BlendOp::kOverprint ? BlendOp::kSrcOver : op);
  }

 private:
  template <typename Body>
  void ForEachPixel(Body body) const {
    const int channels = settings_.format.channels;
    const int source_step = source_.solid ? 0 : channels + 1;
    const uint8_t* const covers = source_.covers;
    Pixel p = {reinterpret_cast<Channel*>(target_),
               reinterpret_cast<const Channel*>(source_.pixels), channels, kFullCover};
    for (int i = 0, count = count_; i < count; ++i, p.dst += channels + 1, p.src += source_step) {
      if (covers) p.cover = covers[i];
      if (p.cover != 0) body(p);
    }
  }

  void ApplySeparable(BlendOp op) const {
    // Indexed by BlendOp, so the entries must stand in its order. The assertion below checks only
    // their number; two swapped entries would still compile.
    static constexpr PixelOp kOps[] = {
        F::template Faded<F::Clear>,
        F::template Faded<F::Src>,
        F::Keep,
        F::template Blended<F::SrcOver>,
        F::template Scaled<F::DstOver, F::Union>,
        F::template Faded<F::SrcIn>,
        F::DstIn,
        F::template Faded<F::SrcOut>,
        F::template Scaled<F::DstOut, F::DstOut>,
        F::template Scaled<F::SrcAtop, F::Dst>,
        F::template Faded<F::DstAtop>,
        F::template Blended<F::Xor, F::XorAlpha>,
        F::template Blended<F::Plus, F::Plus>,
        F::template Blended<F::Minus>,
        F::template Blended<F::Multiply>,
        F::template Blended<F::Union>,
        F::template Blended<F::Overlay>,
        F::template Blended<F::Darken>,
        F::template Blended<F::Lighten>,
        F::template Blended<F::ColorDodge>,
        F::template Blended<F::ColorBurn>,
        F::template Blended<F::HardLight>,
        F::SoftLight,
        F::template Blended<F::Difference>,
        F::template Blended<F::Exclusion>,
        F::template Scaled<F::Contrast, F::Dst>,
        F::template Blended<F::Invert>,
        F::template Blended<F::InvertRgb>,
        F::Replace,
    };
    static_assert(std::size(kOps) == static_cast<size_t>(BlendOp::kReplace) + 1);
    const PixelOp blend = kOps[static_cast<size_t>(op)];

    // Source-over and replace are linear, so complementing would change nothing but rounding.
    if (!settings_.format.subtractive || op == BlendOp::kSrcOver || op == BlendOp::kReplace)
      return ForEachPixel(blend);
    // From kDifference on, the black channel keeps its value, though the pixel's alpha may still
    // change.
    const int spared =
        op >= BlendOp::kDifference ? settings_.format.black_channel : PixelFormat::kNoBlack;
    ForEachPixel([&](const Pixel& p) { Complemented(blend, p, spared); });
  }

  // Blends the light that the colorants leave. The channel `spared` keeps its value.
  static void Complemented(PixelOp blend, const Pixel& p, int spared) {
    const int n = p.channels;
    Channel src[kMaxPixelValues], dst[kMaxPixelValues];
    for (int i = 0; i < n; ++i) {
      // In premultiplied values the light left is alpha less the colorant. At full alpha in 8
      // bits, 200 and 100 become 55 and 155; Multiply makes 33 of them, which is stored as 222.
      src[i] = F::Limit(p.src[n] - p.src[i]);
      dst[i] = F::Limit(p.dst[n] - p.dst[i]);
    }
    src[n] = p.src[n];
    dst[n] = p.dst[n];
    blend({dst, src, n, p.cover});
    // Turned back with the alpha after blending, since the blended values are premultiplied by
    // that one.
    for (int i = 0; i < n; ++i)
      if (i != spared) p.dst[i] = F::Limit(dst[n] - dst[i]);
    p.dst[n] = dst[n];
  }

  // Mixes the plain colours, then weights the mix by both alphas. Coverage enters through `sa` and
  // the scaled source terms, not through the colours divided out below.
  void NonSeparable(const Pixel& p) const {
    const int n = p.channels;
    const int64_t sa = ApplyCover(p.src[n], p.cover), da = p.dst[n];
    // Past this point the source's alpha is not 0 and can be a divisor.
    if (sa == 0) return;
    // Only the channels are filled, and three values at least: a pixel is too small a thing to
    // clear whole arrays for.
    ColorValues source, backdrop, mixed;
    for (int i = 0; i < std::max(n, kRgbValues); ++i) {
      source[i] = i < n ? static_cast<double>(p.src[i]) / p.src[n] : 0;
      backdrop[i] = i < n && da != 0 ? static_cast<double>(p.dst[i]) / da : 0;
    }
    MixColors(settings_, source, backdrop, mixed);
    for (int i = 0; i < n; ++i) {
      const typename F::Terms terms = {ApplyCover(p.src[i], p.cover), p.dst[i], sa, da};
      // Scaled by both alphas to match Apart(), so that one DivUp brings the whole sum back to a
      // channel value.
      const auto overlap = static_cast<int64_t>(da * ClampUnit(mixed[i]) * sa);
      p.dst[i] = F::Limit(F::DivUp(terms.Apart() + overlap));
    }
    p.dst[n] = F::Limit(F::Union({sa, da}));
  }

  void ApplyOverprint() const {
    const ColorantMask* mask = settings_.colorants;
    // On an additive target a value of 0 is darkness, not an unpainted colorant, so without a mask
    // the darker colour is kept instead.
    if (!mask && !settings_.format.subtractive) return ApplySeparable(BlendOp::kDarken);
    ForEachPixel([mask](const Pixel& p) {
      const int64_t sa = ApplyCover(p.src[p.channels], p.cover);
      if (sa == 0) return;
      for (int i = 0; i <= p.channels; ++i) {
        // A mask decides by itself, even for a source value of 0; without one, a value of 0 leaves
        // the channel as it is. Alpha is painted in either case, or ink on a transparent pixel
        // would stay invisible.
        const bool painted = i == p.channels || (mask ? (*mask)[i] : p.src[i]) != 0;
        if (painted) p.dst[i] = F::Limit(F::SrcOver({ApplyCover(p.src[i], p.cover), p.dst[i], sa}));
      }
    });
  }

  const BlendSettings& settings_;
  uint8_t* const target_;
  const SourceSpan source_;
  const int count_;
};

}  // namespace

BlendOp BlendOpForMode(int mode) {
  using enum BlendOp;
  static constexpr BlendOp kOpOfMode[] = {kSrcOver,   kMultiply,   kScreen,     kOverlay,
                                          kDarken,    kLighten,    kColorDodge, kColorBurn,
                                          kHardLight, kSoftLight,  kDifference, kExclusion,
                                          kHue,       kSaturation, kColor,      kLuminosity};
  // The cast turns a negative mode into a huge one, so one comparison catches both ends: 3 gives
  // kOverlay, while -1 and 16 give kSrcOver.
  return static_cast<size_t>(mode) < std::size(kOpOfMode) ? kOpOfMode[mode] : kSrcOver;
}

void ApplyBlendOp(const BlendSettings& settings, uint8_t* target, const SourceSpan& source,
                  int count) {
  WithChannelType(settings.format, [&]<typename Channel>(Channel) {
    SpanOps<Channel>(settings, target, source, count).Apply();
  });
}

}  // namespace veltrip
