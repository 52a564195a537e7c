/*
 * Turns the names of blend modes and rendering intents into enum values, gives an intent its name
 * back, and finds the attributes in which two graphics states differ. Both name tables are indexed
 * by enum value, so the same templates search either one. Compare folds the differences into a bit
 * mask, where numbers count as different only if NearlyEqual says so and colours only if
 * GxAttr_PaintsAlike denies their likeness.
 */
#include "graphics/gx_attr.h"

#include <algorithm>

#include "font/std_font.h"
#include "geometry/point.h"

namespace veltrip {
namespace {

constexpr std::string_view kIntentNames[] = {"Perceptual", "RelativeColorimetric", "Saturation",
                                             "AbsoluteColorimetric"};

// A name's position is its enum value: "Multiply" stands at 1, which is kMultiply. A new mode has
// to take the same place in both lists.
constexpr std::string_view kBlendModeNames[] = {
    "Normal",     "Multiply",   "Screen",    "Overlay",   "Darken",     "Lighten",
    "ColorDodge", "ColorBurn",  "HardLight", "SoftLight", "Difference", "Exclusion",
    "Hue",        "Saturation", "Color",     "Luminosity"};

template <typename Enum>
Enum FromName(std::span<const std::string_view> names, std::string_view name) {
  const auto found = std::ranges::find(names, WithoutSlash(name));
  // A miss becomes index 0, so the first name of each table has to stay the default.
  return static_cast<Enum>(found == names.end() ? 0 : found - names.begin());
}

template <typename Enum>
std::string_view NameOf(std::span<const std::string_view> names, Enum value) {
  const auto index = static_cast<size_t>(value);
  // A value past the end of the table gets the first name instead of reading beyond it: with four
  // intents, 4 gives "Perceptual".
  return names[index < names.size() ? index : 0];
}

// False if either colour is null, which also keeps the dereferences valid. Two references to one
// object are settled without comparing values.
bool ColorsDiffer(const Ref<Clr>& a, const Ref<Clr>& b) {
  return a && b && a != b && !GxAttr_PaintsAlike(*a, *b);
}

}  // namespace

BlendMode GxAttr_BlendModeFromName(std::string_view name) {
  return FromName<BlendMode>(kBlendModeNames, name);
}

RenderingIntent GxAttr_IntentFromName(std::string_view name) {
  return FromName<RenderingIntent>(kIntentNames, name);
}

bool GxAttr_PaintsAlike(const Clr& a, const Clr& b) {
  return a.GetType() == b.GetType() && a.IsSameColor(b);
}

std::string_view GxAttr_IntentName(RenderingIntent intent) { return NameOf(kIntentNames, intent); }

bool DashPattern::Equal(const DashPattern& other) const {
  // Lengths() covers only the first `count` entries, so leftovers behind them don't matter.
  // Patterns with different counts are unequal even if one begins with the other.
  return NearlyEqual(phase, other.phase) &&
         std::ranges::equal(Lengths(), other.Lengths(),
                            [](double a, double b) { return NearlyEqual(a, b); });
}

// Bits are only added. If `known` holds kDash (0x10) and just the line width differs, the result
// is 0x18.
GxDirtyBits GxAttr::Compare(const GxAttr& other, GxDirtyBits known) const {
  const auto mark = [&known](GxDirtyBits bit, bool differs) { known |= differs ? bit : 0; };
  mark(dirty::kLineCap, line.cap != other.line.cap);
  mark(dirty::kLineJoin, line.join != other.line.join);
  mark(dirty::kMiterLimit, !NearlyEqual(line.miter_limit, other.line.miter_limit));
  mark(dirty::kLineWidth, !NearlyEqual(line.width, other.line.width));
  mark(dirty::kDash, !dash.Equal(other.dash));
  mark(dirty::kFillRule, fill_rule != other.fill_rule);
  // Without a font of its own the block is marked as differing, even if the other has none either,
  // because there is no object to ask.
  mark(dirty::kFont, !font || !font->IsSame(other.font.get()));
  mark(dirty::kFontSize, !NearlyEqual(font_size, other.font_size));
  mark(dirty::kCharSpacing, !NearlyEqual(char_spacing, other.char_spacing));
  mark(dirty::kWordSpacing, !NearlyEqual(word_spacing, other.word_spacing));
  mark(dirty::kHorizScaling, !NearlyEqual(horiz_scaling, other.horiz_scaling));
  mark(dirty::kLeading, !NearlyEqual(leading, other.leading));
  mark(dirty::kTextRender, text_render != other.text_render);
  mark(dirty::kTextRise, !NearlyEqual(text_rise, other.text_rise));
  mark(dirty::kFillColor, ColorsDiffer(fill_color, other.fill_color));
  mark(dirty::kStrokeColor, ColorsDiffer(stroke_color, other.stroke_color));
  mark(dirty::kFlatness, !NearlyEqual(flatness, other.flatness));
  mark(dirty::kSmoothness, !NearlyEqual(smoothness, other.smoothness));
  mark(dirty::kStrokeAdjust, stroke_adjust != other.stroke_adjust);
  mark(dirty::kRenderingIntent, rendering_intent != other.rendering_intent);
  mark(dirty::kOverprint, overprint != other.overprint);
  mark(dirty::kStrokeAlpha, !NearlyEqual(stroke_alpha, other.stroke_alpha));
  mark(dirty::kFillAlpha, !NearlyEqual(fill_alpha, other.fill_alpha));
  mark(dirty::kBlendMode, blend_mode != other.blend_mode);
  return known;
}

}  // namespace veltrip
