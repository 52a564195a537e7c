/*
 * Keeps the current graphics state and a stack of saved copies, and notes in dirty bits which
 * attributes a device has yet to receive. A setter for such an attribute compares the new value
 * with the stored one, marks its bit on a difference and then stores it; GfxDv collects the bits
 * through TakeDirtyBits before it paints. Paths and colours may be shared with saved states, so
 * they are copied or replaced before a change. Points are transformed as they arrive, and stroking
 * takes the path back to user space for its dashes and outline.
 */
#include "graphics/gfx.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "geometry/curve.h"
#include "geometry/stroke.h"

namespace veltrip {
namespace {

// Two bytes of a page ask for a whole state, so only this bounds their memory.
constexpr size_t kMaxSaveDepth = 1 << 18;

// No font counts as not horizontal, so its advance goes along y.
bool WritesHorizontally(const Fnt* font) { return font && font->GetCharset() >= 0; }

}  // namespace

Gfx::Gfx() {
  // Path and colours must never be null, since later code dereferences them unchecked.
  state_.path = Pth::New();
  state_.attrs.fill_color = CLR_GetDeviceSpace(1);
  state_.attrs.stroke_color = CLR_GetDeviceSpace(1);
}

Ref<GfxImpl> GfxImpl::New() { return Make<GfxImpl>(); }

void Gfx::Save() {
  if (saved_.size() == kMaxSaveDepth) ERR_RaiseMsg(GXE::LimitCheck, "too many saved states");
  saved_.push_back(state_);
}

void Gfx::RestoreState(bool with_path) {
  if (saved_.empty()) return rt_Warning_Message("invalid restore");
  State& restored = saved_.back();
  // The device holds what was last sent, not what was saved, so a restore can itself leave
  // attributes to send. Bits still pending in either state go into the comparison too.
  restored.dirty = restored.attrs.Compare(state_.attrs, restored.dirty | state_.dirty);
  if (!restored.ctm.Equal(state_.ctm)) restored.dirty |= dirty::kUserLengths;
  if (!with_path) restored.path = std::move(state_.path);
  // `restored` refers into saved_, so it is moved out before the entry is popped.
  state_ = std::move(restored);
  saved_.pop_back();
}

// With 0110 asked for and 0011 dirty, this answers 0010 and leaves 0001. The caller must send what
// it is given, as the bits are gone afterwards.
GxDirtyBits Gfx::TakeDirtyBits(GxDirtyBits bits) {
  bits &= state_.dirty;
  state_.dirty &= ~bits;
  return bits;
}

template <typename Value>
void Gfx::SetAttribute(Value& attribute, Value value, GxDirtyBits bit) {
  if constexpr (std::is_floating_point_v<Value>) {
    // A nearly equal number is not sent again, but is still stored below.
    if (!NearlyEqual(attribute, value)) MarkDirty(bit);
  } else {
    if (attribute != value) MarkDirty(bit);
  }
  attribute = std::move(value);
}

void Gfx::SetCTM(const GxMatrix& ctm) {
  // GfxDv sends line width and dash multiplied by the matrix's scale, so they go stale when only
  // the matrix changes: width 2 is sent as 2 at scale 1 and as 4 at scale 2.
  if (!ctm.Equal(state_.ctm)) MarkDirty(dirty::kUserLengths);
  state_.ctm = ctm;
}

void Gfx::SetColor(Ref<Clr>& current, Ref<Clr> color, GxDirtyBits bit) {
  RT_ASSERT(color);
  // The same object comes back only after it was changed.
  if (!(state_.dirty & bit) && (current == color || !GxAttr_PaintsAlike(*current, *color)))
    MarkDirty(bit);
  current = std::move(color);
}

// After a Save the colour is shared, so the clone goes to the current state and the saved one
// keeps its own. The bit is set before the caller makes its change; a change made through the same
// reference after the colour was sent marks nothing.
Clr& Gfx::EditColor(Ref<Clr>& color, GxDirtyBits bit) {
  if (color->RefCount() > 1) color = color->Clone();
  MarkDirty(bit);
  return *color;
}

void Gfx::SetFillColor(Ref<Clr> color) {
  SetColor(state_.attrs.fill_color, std::move(color), dirty::kFillColor);
}

void Gfx::SetStrokeColor(Ref<Clr> color) {
  SetColor(state_.attrs.stroke_color, std::move(color), dirty::kStrokeColor);
}

Clr& Gfx::EditFillColor() { return EditColor(state_.attrs.fill_color, dirty::kFillColor); }

Clr& Gfx::EditStrokeColor() { return EditColor(state_.attrs.stroke_color, dirty::kStrokeColor); }

void Gfx::SetFillAlpha(double alpha, bool is_shape) {
  SetAttribute(state_.attrs.fill_alpha, alpha, dirty::kFillAlpha);
  SetAttribute(state_.attrs.fill_alpha_is_shape, is_shape, dirty::kFillAlpha);
}

void Gfx::SetStrokeAlpha(double alpha, bool is_shape) {
  SetAttribute(state_.attrs.stroke_alpha, alpha, dirty::kStrokeAlpha);
  SetAttribute(state_.attrs.stroke_alpha_is_shape, is_shape, dirty::kStrokeAlpha);
}

void Gfx::SetBlendMode(BlendMode mode) {
  SetAttribute(state_.attrs.blend_mode, mode, dirty::kBlendMode);
}

void Gfx::SetOverprint(std::optional<bool> stroke, std::optional<bool> fill,
                       std::optional<int> mode) {
  Overprint& current = state_.attrs.overprint;
  // Compared as a whole, with absent parts filled in from the current value, so that giving a part
  // the value it has marks nothing.
  SetAttribute(
      current,
      {stroke.value_or(current.stroke), fill.value_or(current.fill), mode.value_or(current.mode)},
      dirty::kOverprint);
}

void Gfx::SetLineCap(LineCap cap) { SetAttribute(state_.attrs.line.cap, cap, dirty::kLineCap); }

void Gfx::SetLineJoin(LineJoin join) {
  SetAttribute(state_.attrs.line.join, join, dirty::kLineJoin);
}

void Gfx::SetMiterLimit(double limit) {
  SetAttribute(state_.attrs.line.miter_limit, limit, dirty::kMiterLimit);
}

void Gfx::SetLineWidth(double width) {
  SetAttribute(state_.attrs.line.width, width, dirty::kLineWidth);
}

void Gfx::SetDash(std::span<const double> lengths, double phase) {
  // Checked before the copy, which has no bound of its own; on failure the old dash stays.
  if (lengths.size() > DashPattern::kMaxCount) ERR_Raise(GXE::RangeCheck);
  DashPattern dash = {.count = lengths.size(), .phase = phase};
  std::ranges::copy(lengths, dash.lengths.begin());
  if (!dash.Equal(state_.attrs.dash)) MarkDirty(dirty::kDash);
  state_.attrs.dash = dash;
}

void Gfx::SetFlatness(double flatness) {
  constexpr double kMaxFlatness = 100;
  // Written as a negated range so that NaN is refused too.
  if (!(flatness >= 0 && flatness <= kMaxFlatness)) ERR_Raise(GXE::RangeCheck);
  state_.attrs.flatness = flatness;
}

void Gfx::SetFillRule(FillRule rule) {
  SetAttribute(state_.attrs.fill_rule, rule, dirty::kFillRule);
}

void Gfx::NewPath() {
  path_refused_ = false;
  // A shared path is replaced rather than cleared, or its other holders would lose their points.
  if (state_.path->RefCount() > 1) {
    state_.path = Pth::New();
  } else {
    state_.path->Clear();
  }
}

void Gfx::CurveTo(GxPoint control1, GxPoint control2, GxPoint end) {
  const GxMatrix& ctm = state_.ctm;
  // All three points are counted at once, so a curve is added whole or not at all.
  if (TakesPoints(3))
    EditPath().CurveTo(ctm.Transform(control1), ctm.Transform(control2), ctm.Transform(end));
}

bool Gfx::TakesPoints(size_t points) {
  if (path_refused_) return false;
  if (state_.path->Count() + points <= kMaxDrawnPathPoints) return true;
  NewPath();
  // Set after NewPath, which clears it. Later points then find it set and are dropped without
  // raising again.
  path_refused_ = true;
  ERR_RaiseMsg(GXE::LimitCheck, "path has too many points");
}

void Gfx::StrokeToPath() { state_.path = OutlineStroke(*state_.path); }

Ref<Pth> Gfx::FlattenToUserSpace(const Pth& path) const {
  const GxMatrix to_user = state_.ctm.Inverse();
  // Half the width in device space, by the mean scale of the matrix: width 4 under a scaling of 3
  // by 12 gives 2 * 6 = 12.
  const double half_width =
      std::fabs(state_.attrs.line.width) / 2 * std::sqrt(std::fabs(state_.ctm.Determinant()));
  Ref<Pth> flat = path.FlattenedForStroke(/*split_cusps=*/half_width > kThinHalfWidth);
  // Merged before the transformation, while distances are still in device space.
  flat->MergeNearPoints(kOutlineSamePoint);
  flat->Transform(to_user);
  return flat;
}

Ref<Pth> Gfx::OutlineStroke(const Pth& path) const {
  const GxAttr& attrs = state_.attrs;
  // Dashes and outline are made in user space, so that their lengths follow the matrix, even one
  // that stretches x and y differently.
  Ref<Pth> centre_line = FlattenToUserSpace(path);
  if (attrs.dash.count > 0) {
    centre_line = Pth_Dash(*centre_line, attrs.dash.Lengths(), attrs.dash.phase, DashesSeen(),
                           [progress = GetProgress()] {
                             if (progress) progress->Step();  // each dash is a step of work
                           });
  }
  Ref<Pth> outline = Pth_StrokeOutline(*centre_line, attrs.line, state_.ctm);
  outline->Transform(state_.ctm);
  return outline;
}

std::optional<GxRect> Gfx::DashesSeen() const {
  constexpr double kPixelMargin = 2;  // clips are rounded outward to whole pixels
  const std::optional<GxRect> clip = GetClipBBox();
  const std::optional<GxMatrix> to_user = state_.ctm.TryInverse();
  if (!clip || clip->IsEmpty() || !to_user) return std::nullopt;
  const StrokeStyle& line = state_.attrs.line;
  // Mitred corners reach furthest: width 4 with a miter limit of 10 reaches 20. The floor of 2
  // leaves room for square caps.
  const double reach = std::fabs(line.width) / 2 * std::max(line.miter_limit, 2.0);
  // The margin is in pixels and the reach in user units, so one is added before the transformation
  // and the other after.
  return to_user->TransformBBox(clip->Inflated(kPixelMargin)).Inflated(reach);
}

void Gfx::SetFont(Ref<Fnt> font) { SetAttribute(state_.attrs.font, std::move(font), dirty::kFont); }

void Gfx::SetFontSize(double size) { SetAttribute(state_.attrs.font_size, size, dirty::kFontSize); }

void Gfx::SetCharSpacing(double spacing) {
  SetAttribute(state_.attrs.char_spacing, spacing, dirty::kCharSpacing);
}

void Gfx::SetWordSpacing(double spacing) {
  SetAttribute(state_.attrs.word_spacing, spacing, dirty::kWordSpacing);
}

void Gfx::SetHorizScaling(double percent) {
  SetAttribute(state_.attrs.horiz_scaling, percent, dirty::kHorizScaling);
}

void Gfx::SetLeading(double leading) {
  SetAttribute(state_.attrs.leading, leading, dirty::kLeading);
}

void Gfx::SetTextRender(TextRender mode) {
  SetAttribute(state_.attrs.text_render, mode, dirty::kTextRender);
}

void Gfx::SetTextRise(double rise) { SetAttribute(state_.attrs.text_rise, rise, dirty::kTextRise); }

void Gfx::MoveText(double tx, double ty) {
  state_.line_matrix.Translate(tx, ty);
  // Drops whatever AdvanceText added along the old line, since that moved only the text matrix.
  state_.text_matrix = state_.line_matrix;
}

GxPoint Gfx::TextAdvance(double width, bool char_spacing, bool word_spacing) const {
  return TextAdvance(width, char_spacing, word_spacing,
                     WritesHorizontally(state_.attrs.font.get()));
}

// Spacing is added before horizontal scaling: width 0.5 at size 12 with character spacing 1 and 50
// percent scaling moves (6 + 1) * 0.5 = 3.5 along x.
void Gfx::AdvanceText(double width, bool char_spacing, bool word_spacing) {
  TranslateText(TextAdvance(width, char_spacing, word_spacing));
}

GxPoint Gfx::AdvanceToDevice(double width) const {
  const GxPoint advance = TextAdvance(width, false, false);
  return state_.ctm.Transform(state_.text_matrix.Transform({advance.x, -advance.y}));
}

GxMatrix Gfx::ComputeTextRenderMatrix() const {
  const GxAttr& attrs = state_.attrs;
  // Applied first, before the text matrix and the CTM. Size 12, scaling 50 and rise 3 take the
  // point (1, 1) to (6, 15).
  const GxMatrix sizing = {
      attrs.horiz_scaling / kPercent * attrs.font_size, 0, 0, attrs.font_size, 0, attrs.text_rise};
  return sizing * state_.text_matrix * state_.ctm;
}

GxMatrix Gfx::GetTextRenderMatrix() { return ComputeTextRenderMatrix(); }

}  // namespace veltrip
