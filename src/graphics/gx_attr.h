// The attribute block of one graphics state: how paths and text are painted. It is a plain value
// whose copies share their colours and font. Each attribute has a bit that says it has changed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "color/clr.h"
#include "font/fnt.h"
#include "geometry/paint_style.h"

namespace veltrip {

enum class BlendMode : uint8_t {
  kNormal,
  kMultiply,
  kScreen,
  kOverlay,
  kDarken,
  kLighten,
  kColorDodge,
  kColorBurn,
  kHardLight,
  kSoftLight,
  kDifference,
  kExclusion,
  kHue,
  kSaturation,
  kColor,
  kLuminosity,
};

// A leading '/' is skipped. An unknown name gives Normal, or Perceptual.
BlendMode GxAttr_BlendModeFromName(std::string_view name);
RenderingIntent GxAttr_IntentFromName(std::string_view name);
std::string_view GxAttr_IntentName(RenderingIntent intent);

// True when a device paints both colours alike. Gray and RGB colours that look the same still
// convert differently on a CMYK target (gray black is black ink, RGB black is three inks), so
// colours of two kinds of space are never alike.
bool GxAttr_PaintsAlike(const Clr& a, const Clr& b);

// The numbers of PDF's text rendering modes.
enum class TextRender : uint8_t {
  kFill,
  kStroke,
  kFillStroke,
  kInvisible,
  kFillClip,
  kStrokeClip,
  kFillStrokeClip,
  kClip,
};

struct DashPattern {
  static constexpr size_t kMaxCount = 15;

  std::array<double, kMaxCount> lengths{};
  size_t count = 0;  // none for a solid line
  double phase = 0;

  std::span<const double> Lengths() const { return std::span(lengths).first(count); }
  bool Equal(const DashPattern& other) const;
};

struct Overprint {
  bool stroke = false;
  bool fill = false;
  int mode = 0;

  friend bool operator==(const Overprint&, const Overprint&) = default;
};

using GxDirtyBits = uint32_t;

namespace dirty {
inline constexpr GxDirtyBits kLineCap = 0x1;
inline constexpr GxDirtyBits kLineJoin = 0x2;
inline constexpr GxDirtyBits kMiterLimit = 0x4;
inline constexpr GxDirtyBits kLineWidth = 0x8;
inline constexpr GxDirtyBits kDash = 0x10;
inline constexpr GxDirtyBits kFillRule = 0x20;
inline constexpr GxDirtyBits kFillColor = 0x40;
inline constexpr GxDirtyBits kStrokeColor = 0x80;
inline constexpr GxDirtyBits kFontSize = 0x100;
inline constexpr GxDirtyBits kCharSpacing = 0x200;
inline constexpr GxDirtyBits kWordSpacing = 0x400;
inline constexpr GxDirtyBits kHorizScaling = 0x800;
inline constexpr GxDirtyBits kLeading = 0x1000;
inline constexpr GxDirtyBits kTextRender = 0x2000;
inline constexpr GxDirtyBits kTextRise = 0x4000;
inline constexpr GxDirtyBits kFont = 0x8000;
inline constexpr GxDirtyBits kFlatness = 0x10000;
inline constexpr GxDirtyBits kSmoothness = 0x20000;
inline constexpr GxDirtyBits kStrokeAdjust = 0x40000;
inline constexpr GxDirtyBits kRenderingIntent = 0x80000;
inline constexpr GxDirtyBits kOverprint = 0x100000;
inline constexpr GxDirtyBits kStrokeAlpha = 0x200000;
inline constexpr GxDirtyBits kFillAlpha = 0x400000;
inline constexpr GxDirtyBits kBlendMode = 0x800000;
inline constexpr GxDirtyBits kAll = 0xffffff;
// Lengths in user space, which a device needs again whenever the transformation changes.
inline constexpr GxDirtyBits kUserLengths = kLineWidth | kDash;
}  // namespace dirty

struct GxAttr {
  Ref<Clr> fill_color;
  Ref<Clr> stroke_color;
  double fill_alpha = 1;
  double stroke_alpha = 1;
  bool fill_alpha_is_shape = false;
  bool stroke_alpha_is_shape = false;
  BlendMode blend_mode = BlendMode::kNormal;
  Overprint overprint;
  RenderingIntent rendering_intent{};

  StrokeStyle line;  // in user space, like the dash
  DashPattern dash;
  FillRule fill_rule = FillRule::kNonZero;
  double flatness = 1;
  double smoothness = 0;
  bool stroke_adjust = false;
  int extra_flag = 0;

  Ref<Fnt> font;
  double font_size = 1;
  double char_spacing = 0;
  double word_spacing = 0;
  double horiz_scaling = 100;  // percent
  double leading = 0;
  double text_rise = 0;
  TextRender text_render = TextRender::kFill;

  // Adds to `known` the bit of each attribute in which the blocks differ.
  GxDirtyBits Compare(const GxAttr& other, GxDirtyBits known) const;
};

}  // namespace veltrip
