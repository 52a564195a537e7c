/*
 * Keeps the current graphics state, path and clip, and saves and restores them together. Attribute
 * setters gather change bits until TakeChanges collects them. Clip paths lie in one list that the
 * levels share as runs, and a count of those already handed over lets TakeClipNews give the back
 * end just the rest. Each new matrix is also passed to the path and measured.
 */
#include "raster/canvas/tk_gs.h"

#include <algorithm>

namespace veltrip {
namespace {

// Compares exactly; the overloads below take precedence for doubles, which may differ by the
// tolerance, and for structures.
template <typename Value>
bool Alike(const Value& a, const Value& b) {
  return a == b;
}

bool Alike(double a, double b) { return NearlyEqual(a, b, kTkEpsilon); }

bool Alike(const tk_Dash& a, const tk_Dash& b) {
  return Alike(a.phase, b.phase) &&
         std::ranges::equal(a.Lengths(), b.Lengths(),
                            [](double x, double y) { return Alike(x, y); });
}

bool Alike(const tk_Overprint& a, const tk_Overprint& b) {
  return a.fill == b.fill && a.stroke == b.stroke && a.mode == b.mode;
}

// Rounding noise in a matrix is removed here, so that an undistorted one measures exactly 1.
double SnapToOne(double value) { return Alike(value, 1.0) ? 1 : value; }

}  // namespace

// The first clip level is there from the start and has depth 0, so back() on the levels is valid
// even before a save.
tk_GS::tk_GS() : path_(tk_Path::New()), clip_levels_(1) {
  state_.fill.space = state_.stroke.space = CLR_NewDeviceSpace(ComponentsOf(ColorModel::kRgb));
}

// Fill alpha, stroke alpha and the shape flag share one bit. Colours, soft mask, matrices and text
// are not compared.
uint32_t tk_GS::CompareStates(const tk_GS& other) const {
  using namespace tk_change;
  const tk_GState &a = state_, &b = other.state_;
  const auto bit = [](const auto& x, const auto& y, uint32_t change) {
    return Alike(x, y) ? 0 : change;
  };
  return bit(a.line.cap, b.line.cap, kLineCap) | bit(a.line.join, b.line.join, kLineJoin) |
         bit(a.line.miter_limit, b.line.miter_limit, kMiterLimit) |
         bit(a.line.width, b.line.width, kLineWidth) | bit(a.dash, b.dash, kDash) |
         bit(a.flatness, b.flatness, kFlatness) | bit(a.smoothness, b.smoothness, kSmoothness) |
         bit(a.extra_attr1, b.extra_attr1, kExtraAttr1) |
         bit(a.extra_attr2, b.extra_attr2, kExtraAttr2) |
         bit(a.overprint, b.overprint, kOverprint) | bit(a.fill.alpha, b.fill.alpha, kAlpha) |
         bit(a.stroke.alpha, b.stroke.alpha, kAlpha) |
         bit(a.alpha_is_shape, b.alpha_is_shape, kAlpha) |
         bit(a.blend_mode, b.blend_mode, kBlendMode);
}

// Saving and restoring.

void tk_GS::SaveState() {
  if (saved_.size() == kMaxSaves) ERR_RaiseMsg(Error::LimitCheck, "tk_GState save limit exceeded");
  SaveClip();
  // SaveClip comes first because it may raise, and because the depth recorded must be that of the
  // level it has just pushed.
  saved_.push_back({state_, nullptr, ClipDepth()});
}

void tk_GS::RestoreState() {
  if (saved_.empty()) ERR_RaiseMsg(Error::LimitCheck, "tk_GState invalid restore");
  // Also drops levels that SaveClip added after the save. A save made at depth 0 records 1, so
  // this ends at depth 0 again.
  Saved& saved = saved_.back();
  while (ClipDepth() >= saved.clip_depth) PopClip();
  saved.state.draft_fill = state_.draft_fill;
  state_ = std::move(saved.state);
  saved_.pop_back();
  // The path may have been built under another matrix, or have just been brought back by GRestore.
  path_->SetMatrix(state_.ctm);
}

void tk_GS::GSave() {
  // The copy is made before the save, so that a failure in either leaves the current path in
  // place. The original goes on the stack and the copy is built on.
  Ref<tk_Path> copy = path_->Clone();
  SaveState();
  saved_.back().path = std::exchange(path_, std::move(copy));
}

void tk_GS::GRestore() {
  // With nothing saved, RestoreState below raises the error. An entry made by SaveState has no
  // path and is refused before anything changes.
  if (!saved_.empty()) {
    if (!saved_.back().path) ERR_RaiseMsg(Error::LimitCheck, "tk_GState restore missing path");
    path_ = std::move(saved_.back().path);
  }
  RestoreState();
}

void tk_GS::SetPath(Ref<tk_Path> path) {
  path_ = std::move(path);
  path_->SetMatrix(state_.ctm);
}

// The clip.

std::span<const Ref<tk_Path>> tk_GS::CurrentClip() const {
  return std::span(clip_segments_).subspan(clip_levels_.back().first);
}

void tk_GS::SaveClip() {
  if (ClipDepth() == kMaxClipDepth) ERR_RaiseMsg(Error::LimitCheck, "tk_GState clip save overflow");
  // The new level owns no segments yet but starts its run where the outer one does. With two
  // segments in the first level, it gets base 2 and first 0, and so has the same clip.
  clip_levels_.push_back({clip_segments_.size(), clip_levels_.back().first, false});
}

void tk_GS::PopClip() {
  // An unchanged level has the same run as the one below it, so the count of applied paths still
  // holds. After a change the back end may have paths that the outer level lacks.
  if (clip_levels_.back().changed) ForgetAppliedClip();
  clip_segments_.resize(clip_levels_.back().base);
  clip_levels_.pop_back();
}

void tk_GS::RestoreClip() {
  if (ClipDepth() == 0) return;
  PopClip();
  // Popping the level that the last save pushed leaves the clip that the save found. A fresh level
  // replaces it, so that later clipping and another RestoreClip cannot touch the outer one.
  if (!saved_.empty() && ClipDepth() < saved_.back().clip_depth) SaveClip();
}

void tk_GS::InitClip() {
  ClipLevel& level = clip_levels_.back();
  // Only the level's own segments go; those of outer levels stay for their restore. Moving `first`
  // up to `base` leaves an empty run, which means no clip.
  clip_segments_.resize(level.base);
  level.first = level.base;
  level.changed = true;
  ForgetAppliedClip();
}

void tk_GS::Clip(FillRule rule) {
  path_->SetRule(rule);
  // The clip keeps a copy, since the current path can go on changing.
  Clip(path_->Clone());
}

void tk_GS::Clip(Ref<tk_Path> path) {
  clip_segments_.push_back(std::move(path));
  // The applied count stays as it is: being one short, it makes TakeClipNews hand over just this
  // path.
  clip_levels_.back().changed = true;
}

void tk_GS::RectClip(const GxRect& rect) {
  path_->Reset();
  path_->AddRect(rect);
  Clip(FillRule::kNonZero);
  path_->Reset();
}

void tk_GS::SetClipRect(const GxRect& rect) {
  InitClip();
  RectClip(rect);
}

std::optional<GxRect> tk_GS::GetClipBBox() const {
  std::optional<GxRect> box;
  for (const Ref<tk_Path>& path : CurrentClip()) {
    // An empty path clips everything away, so it counts as an empty box instead of being skipped.
    const GxRect extent = path->IsEmpty() ? GxRect{} : path->GetBBox();
    box = box.value_or(extent).Intersect(extent);
  }
  return box;
}

tk_GS::ClipNews tk_GS::TakeClipNews() {
  const std::span<const Ref<tk_Path>> paths = CurrentClip();
  // With three paths of which two are applied, this gives the third without a reset; after
  // ForgetAppliedClip it gives all three with one. The span points into the clip's own list, so it
  // must be used before the clip changes.
  const ClipNews news = {!applied_clips_, paths.subspan(applied_clips_.value_or(0))};
  applied_clips_ = paths.size();
  return news;
}

// The matrix.

void tk_GS::SetResolution(int x, int y) {
  state_.x_resolution = x;
  state_.y_resolution = y;
}

void tk_GS::SetMatrix(const GxMatrix& matrix) {
  state_.ctm = matrix;
  path_->SetMatrix(matrix);
  state_.aspect_ratio = SnapToOne(tk_AspectRatio(matrix));
  state_.diagonal_ratio = SnapToOne(tk_DiagonalRatio(matrix));
  state_.diagonal_scale = SnapToOne(tk_DiagonalScale(matrix));
  // Written as a negation so that a NaN scale is refused too.
  if (!(state_.diagonal_scale >= kTkEpsilon))
    ERR_RaiseMsg(Error::LimitCheck, "tk_GState matrix / scale is bogus");
}

void tk_GS::Scale(double sx, double sy) {
  state_.ctm.Scale(sx, sy);
  // The matrix has been changed in place; this call brings the path and the measures into line
  // with it.
  SetMatrix(state_.ctm);
}

void tk_GS::Rotate(double degrees) {
  state_.ctm.Rotate(degrees);
  SetMatrix(state_.ctm);
}

void tk_GS::Translate(double tx, double ty) {
  state_.ctm.Translate(tx, ty);
  SetMatrix(state_.ctm);
}

// Attributes.

void tk_GS::SetColor(tk_Paint& paint, std::span<const double> values) {
  if (std::ssize(values) != paint.space->GetNComponents()) ERR_Raise(Error::RangeCheck);
  // Values beyond the space's components keep their old contents, which Values() leaves out.
  std::ranges::copy(values, paint.values.begin());
}

void tk_GS::SetDeviceColor(tk_Paint& paint, std::span<const double> values) {
  const auto components = static_cast<int>(values.size());
  // Relies on the device spaces' types being numbered by their component counts. A space that
  // already fits is kept.
  if (paint.space->GetType() != static_cast<ClrType>(components))
    paint.space = CLR_NewDeviceSpace(components);
  SetColor(paint, values);
}

template <typename Value>
void tk_GS::Set(Value& field, const Value& value, uint32_t change) {
  // The value is stored even when no bit is set: a width going from 1 to 1.00005 is kept but not
  // reported. Bits add up until they are taken.
  if (!Alike(field, value)) state_.changes |= change;
  field = value;
}

void tk_GS::SetLineCap(LineCap cap) { Set(state_.line.cap, cap, tk_change::kLineCap); }
void tk_GS::SetLineJoin(LineJoin join) { Set(state_.line.join, join, tk_change::kLineJoin); }
void tk_GS::SetMiterLimit(double limit) {
  Set(state_.line.miter_limit, limit, tk_change::kMiterLimit);
}
void tk_GS::SetLineWidth(double width) { Set(state_.line.width, width, tk_change::kLineWidth); }
void tk_GS::SetExtraAttr1(int value) { Set(state_.extra_attr1, value, tk_change::kExtraAttr1); }
void tk_GS::SetExtraAttr2(int value) { Set(state_.extra_attr2, value, tk_change::kExtraAttr2); }
void tk_GS::SetAlphaIsShape(bool is_shape) {
  Set(state_.alpha_is_shape, is_shape, tk_change::kAlpha);
}
void tk_GS::SetBlendMode(BlendMode mode) { Set(state_.blend_mode, mode, tk_change::kBlendMode); }

void tk_GS::SetOverprint(const tk_Overprint& overprint) {
  Set(state_.overprint, overprint, tk_change::kOverprint);
}

void tk_GS::SetAlpha(tk_Paint& paint, double alpha, bool flag) {
  Set(paint.alpha, alpha, tk_change::kAlpha);
  Set(paint.alpha_flag, flag, tk_change::kAlpha);
}

void tk_GS::SetDash(std::span<const double> lengths, double phase) {
  if (lengths.size() > tk_Dash::kMaxGiven) ERR_RaiseMsg(Error::RangeCheck, "Range Check: nDash");
  // Three lengths give 3 * 2 = 6 entries, four give 4 * 1 = 4. The longest odd list, 15, fills 30
  // of the 32 places. Without lengths the count is 0 and the loop, with its remainder by the size,
  // never runs.
  tk_Dash dash = {.count = lengths.size() * (1 + lengths.size() % 2), .phase = phase};
  for (size_t i = 0; i < dash.count; ++i) dash.lengths[i] = lengths[i % lengths.size()];
  Set(state_.dash, dash, tk_change::kDash);
}

void tk_GS::SetFlatness(double flatness) {
  if (flatness < 0) ERR_RaiseMsg(Error::RangeCheck, "Range Check: flatness");
  Set(state_.flatness, flatness, tk_change::kFlatness);
}

void tk_GS::SetSmoothness(double smoothness) {
  if (smoothness < 0) ERR_RaiseMsg(Error::RangeCheck, "Range Check: smoothness");
  Set(state_.smoothness, smoothness, tk_change::kSmoothness);
}

// Text.

void tk_GS::SetFont(Ref<Fnt> font, double size) {
  state_.text.font = std::move(font);
  state_.text.size = size;
}

void tk_GS::SetTextMatrix(const GxMatrix& matrix) {
  state_.text.matrix = matrix;
  state_.text.line_start = matrix.Origin();
}

void tk_GS::NextLine(GxPoint by) {
  tk_TextState& text = state_.text;
  // Counts from the start of the line, however far text has advanced. With a text matrix that
  // doubles, a step of -12 moves the start by -24.
  text.line_start = text.line_start + text.matrix.DTransform(by);
  SetTextPosition(text.line_start);
}

void tk_GS::SetWordSpacing(double spacing, int space_code) {
  state_.text.word_spacing = spacing;
  state_.text.space_code = space_code;
}

GxMatrix tk_GS::TextRenderingMatrix() const {
  const tk_TextState& text = state_.text;
  // The rise is not multiplied by the size: at size 12 and rise 3, a glyph's height of 1 lands at
  // 15.
  const GxMatrix sizing = {text.size * text.horizontal_scale, 0, 0, text.size, 0, text.rise};
  return sizing * text.matrix * state_.ctm;
}

void tk_GS::AdvanceText(double width, bool use_char_spacing, bool is_space) {
  const tk_TextState& text = state_.text;
  // The width is for size 1, while spacings are added unscaled; the horizontal scale then applies
  // to all. Width 0.5 at size 10 with spacings 1 and 2 and scale 0.5 advances (5 + 1 + 2) * 0.5 =
  // 4.
  const double advance = width * text.size + (use_char_spacing ? text.char_spacing : 0) +
                         (is_space ? text.word_spacing : 0);
  MoveText({advance * text.horizontal_scale, 0});
}

}  // namespace veltrip
