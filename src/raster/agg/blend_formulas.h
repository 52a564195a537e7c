// The per-pixel formulas of the operations that treat each channel on its own, for one depth.
// All values are premultiplied; products are taken in 64 bits.
#pragma once

#include <algorithm>
#include <cmath>

#include "raster/agg/pixel.h"

namespace veltrip {

template <typename Channel>
struct BlendFormulas {
  // One pixel being blended; `channels` colour values and alpha on both sides.
  struct Pixel {
    Channel* dst = nullptr;
    const Channel* src = nullptr;
    int channels = 0;
    uint32_t cover = 0;
  };

  // One channel of the source and of the destination, and their alphas.
  struct Terms {
    int64_t s = 0;
    int64_t d = 0;
    int64_t sa = 0;
    int64_t da = 0;

    // What shows of each side where the other is absent, times the maximum.
    int64_t Apart() const { return s * (kMax - da) + d * (kMax - sa); }
  };

  using Formula = int64_t (*)(Terms);

  static constexpr int64_t kMax = kChannelMax<Channel>;
  static constexpr int kBits = kChannelBits<Channel>;
  static constexpr int64_t kHalf = int64_t{1} << (kBits - 1);

  static int64_t Div(int64_t x) { return (x + kHalf + ((x + kHalf) >> kBits)) >> kBits; }
  static int64_t DivUp(int64_t x) { return (x + kMax) >> kBits; }
  static int64_t Mul(int64_t a, int64_t b) { return Div(a * b); }
  static Channel Limit(int64_t x) { return static_cast<Channel>(std::clamp<int64_t>(x, 0, kMax)); }

  // The ways in which coverage enters.

  // The formula sees the whole source, and its result fades into the destination.
  template <Formula kFormula>
  static void Faded(const Pixel& p) {
    const int64_t sa = p.src[p.channels], da = p.dst[p.channels];
    for (int i = 0; i <= p.channels; ++i) {
      const Channel result = Limit(kFormula({p.src[i], p.dst[i], sa, da}));
      p.dst[i] = Limit(ApplyCover(result, p.cover) + ApplyCover(p.dst[i], kFullCover - p.cover));
    }
  }

  // The formulas see the source scaled by the coverage.
  template <Formula kColor, Formula kAlpha>
  static void Scaled(const Pixel& p) {
    const int64_t sa = ApplyCover(p.src[p.channels], p.cover), da = p.dst[p.channels];
    for (int i = 0; i < p.channels; ++i)
      p.dst[i] = Limit(kColor({ApplyCover(p.src[i], p.cover), p.dst[i], sa, da}));
    p.dst[p.channels] = Limit(kAlpha({sa, da, sa, da}));
  }

  static int64_t Union(Terms t) { return t.s + t.d - Mul(t.s, t.d); }

  // As Scaled, but a source that has become transparent changes nothing.
  template <Formula kColor, Formula kAlpha = Union>
  static void Blended(const Pixel& p) {
    if (ApplyCover(p.src[p.channels], p.cover) != 0) Scaled<kColor, kAlpha>(p);
  }

  // The formulas.

  static int64_t Clear(Terms) { return 0; }
  static int64_t Src(Terms t) { return t.s; }
  static int64_t Dst(Terms t) { return t.d; }
  static int64_t SrcOver(Terms t) { return t.s + Mul(t.d, kMax - t.sa); }
  static int64_t DstOver(Terms t) { return t.da == 0 ? t.s : t.d + Mul(t.s, kMax - t.da); }
  static int64_t SrcIn(Terms t) { return Mul(t.s, t.da); }
  static int64_t SrcOut(Terms t) { return Mul(t.s, kMax - t.da); }
  static int64_t DstOut(Terms t) { return Mul(t.d, kMax - t.sa); }
  static int64_t SrcAtop(Terms t) { return Div(t.da * t.s + (kMax - t.sa) * t.d); }
  static int64_t DstAtop(Terms t) { return Div(t.s * (kMax - t.da) + t.sa * t.d); }
  static int64_t Xor(Terms t) { return Div(t.Apart()); }
  static int64_t XorAlpha(Terms t) { return t.d + t.s - ((t.d * t.s + kHalf - 1) >> (kBits - 1)); }
  static int64_t Plus(Terms t) { return t.s + t.d; }
  static int64_t Minus(Terms t) { return t.d - t.s; }
  static int64_t Multiply(Terms t) { return Div(t.s * t.d + t.Apart()); }
  static int64_t Darken(Terms t) { return Div(std::min(t.s * t.da, t.d * t.sa) + t.Apart()); }
  static int64_t Lighten(Terms t) { return Div(std::max(t.s * t.da, t.d * t.sa) + t.Apart()); }

  static int64_t Screened(Terms t) { return t.sa * t.da - 2 * (t.da - t.d) * (t.sa - t.s); }
  static int64_t Overlay(Terms t) {
    return Div((2 * t.d < t.da ? 2 * t.s * t.d : Screened(t)) + t.Apart());
  }
  static int64_t HardLight(Terms t) {
    if (2 * t.s < t.sa) return (2 * t.s * t.d + t.Apart()) >> kBits;
    return DivUp(Screened(t) + t.Apart());
  }

  static int64_t ColorDodge(Terms t) {
    if (t.s * t.da + t.d * t.sa >= t.sa * t.da) return DivUp(t.sa * t.da + t.Apart());
    const int64_t room = std::max<int64_t>(kMax - (t.s << kBits) / t.sa, 1);
    return DivUp(t.Apart()) + t.sa * t.d / room;
  }
  static int64_t ColorBurn(Terms t) {
    const int64_t excess = t.s * t.da + t.d * t.sa - t.sa * t.da;
    if (excess <= 0) return t.Apart() >> kBits;
    return DivUp(t.Apart() + t.sa * (excess / std::max<int64_t>(t.s, 1)));
  }

  static int64_t Difference(Terms t) {
    return t.s + t.d - DivUp(2 * std::min(t.s * t.da, t.d * t.sa));
  }
  static int64_t Exclusion(Terms t) { return DivUp(kMax * (t.s + t.d) - 2 * t.s * t.d); }
  static int64_t Contrast(Terms t) {
    const int64_t middle = t.da >> 1;
    const int64_t gain = 2 * t.s - 2 * (t.sa >> 1) + kMax;
    return std::clamp<int64_t>(((gain * (t.d - middle)) >> kBits) + middle, 0, t.da);
  }
  static int64_t Invert(Terms t) { return DivUp(t.sa * (t.da - t.d)) + DivUp(t.d * (kMax - t.sa)); }
  static int64_t InvertRgb(Terms t) {
    return DivUp(t.s * (t.da - t.d)) + DivUp(t.d * (kMax - t.sa));
  }

  // The operations that fit none of the three ways.

  static void Keep(const Pixel&) {}

  // The knockout of an isolated group, which has chosen the pixels that an object takes.
  static void Replace(const Pixel& p) { Faded<Src>(p); }

  static void DstIn(const Pixel& p) {
    const int64_t kept = kMax - ApplyCover(kMax - p.src[p.channels], p.cover);
    for (int i = 0; i <= p.channels; ++i) p.dst[i] = Limit(Mul(kept, p.dst[i]));
  }

  static void SoftLight(const Pixel& p) {
    const double source_scale = p.cover / (double{kFullCover} * kMax);
    const double sa = p.src[p.channels] * source_scale;
    if (sa <= 0) return;
    const int64_t old_alpha = p.dst[p.channels];
    const int64_t alpha = Union({ApplyCover(p.src[p.channels], p.cover), old_alpha});
    const double da = static_cast<double>(old_alpha) / kMax;
    for (int i = 0; i < p.channels; ++i) {
      const double s = p.src[i] * source_scale, d = p.dst[i] / double{kMax};
      // Over nothing the source shows as it is.
      const double overlap = old_alpha == 0 ? 0 : SoftLightOverlap(s, d, sa, da);
      const double result = overlap + s * (1 - da) + d * (1 - sa);
      p.dst[i] = Limit(std::min(alpha, static_cast<int64_t>(result * kMax + 0.5)));
    }
    p.dst[p.channels] = Limit(alpha);
  }

  static double SoftLightOverlap(double s, double d, double sa, double da) {
    const double strength = 2 * s - sa, backdrop = d / da;
    if (strength < 0) return d * (sa + (1 - backdrop) * strength);
    if (8 * d <= da) return d * (sa + (1 - backdrop) * strength * (3 - 8 * backdrop));
    return d * sa + (std::sqrt(backdrop) * da - d) * strength;
  }
};

}  // namespace veltrip
