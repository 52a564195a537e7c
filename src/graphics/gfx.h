// The device-independent drawing interface that PDF pages are drawn through. Gfx itself keeps the
// graphics state and its saved copies; what reaches a device is left to the virtual operations.
#pragma once

#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/dv.h"

namespace veltrip {

class Gfx : public Generic {
  GCO_CLASS(Gfx, Generic);

 public:
  // A saved state shares its path, colours and clip with the current one until they change.
  virtual void Save();
  // Restore keeps the current path. Without a saved state both only warn.
  void Restore() { RestoreState(false); }
  void RestoreWithPath() { RestoreState(true); }
  size_t GetSaveDepth() const { return saved_.size(); }

  void SetCTM(const GxMatrix& ctm);
  const GxMatrix& GetCTM() const { return state_.ctm; }
  const GxAttr& GetAttributes() const { return state_.attrs; }
  // The attributes that changed since they were last sent to a device.
  GxDirtyBits GetDirtyBits() const { return state_.dirty; }

  // Colour.

  void SetFillColor(Ref<Clr> color);
  void SetStrokeColor(Ref<Clr> color);
  // Saved states may share these colours, so change one only through the Edit functions.
  Clr* GetFillColor() const { return state_.attrs.fill_color.get(); }
  Clr* GetStrokeColor() const { return state_.attrs.stroke_color.get(); }
  // The current colour, no longer shared and marked as changed.
  Clr& EditFillColor();
  Clr& EditStrokeColor();
  void SetFillAlpha(double alpha, bool is_shape);
  void SetStrokeAlpha(double alpha, bool is_shape);
  void SetBlendMode(BlendMode mode);
  // What is not given stays as it is.
  void SetOverprint(std::optional<bool> stroke, std::optional<bool> fill, std::optional<int> mode);
  void SetRenderingIntent(RenderingIntent intent) { state_.attrs.rendering_intent = intent; }

  // Line and curve attributes.

  void SetLineCap(LineCap cap);
  void SetLineJoin(LineJoin join);
  void SetMiterLimit(double limit);
  void SetLineWidth(double width);
  // Raises RangeCheck for more than DashPattern::kMaxCount lengths.
  void SetDash(std::span<const double> lengths, double phase);
  // Raises RangeCheck outside 0..100.
  void SetFlatness(double flatness);
  void SetSmoothness(double smoothness) { state_.attrs.smoothness = smoothness; }
  void SetStrokeAdjust(bool adjust) { state_.attrs.stroke_adjust = adjust; }
  void SetExtraFlag(int flag) { state_.attrs.extra_flag = flag; }

  // The current path. Points are given in user space and kept in device space.
  //
  // A path is refused as it grows past kMaxDrawnPathPoints: the first point too many empties it
  // and raises LimitCheck, and the rest of that path, up to the next NewPath or SetPath, adds
  // nothing.

  void NewPath();
  void MoveTo(GxPoint point) {
    if (TakesPoints(1)) EditPath().MoveTo(state_.ctm.Transform(point));
  }
  void LineTo(GxPoint point) {
    if (TakesPoints(1)) EditPath().LineTo(state_.ctm.Transform(point));
  }
  void CurveTo(GxPoint control1, GxPoint control2, GxPoint end);
  void ClosePath() {
    if (TakesPoints(1)) EditPath().ClosePath();
  }
  void FlattenPath() { EditPath().FlattenDefault(); }
  void ReversePath() { EditPath().ReverseSubpaths(); }
  // Replaces the path by the outline of its stroke. Raises UndefinedResult for a singular matrix.
  void StrokeToPath();
  const Pth& GetPath() const { return *state_.path; }
  // The path stays as it is now for as long as the reference is held, whatever is drawn meanwhile.
  Ref<Pth> SharePath() const { return state_.path; }
  // The path is shared, and is copied before any change.
  void SetPath(Ref<Pth> path) {
    state_.path = std::move(path);
    path_refused_ = false;
  }
  // The current path, no longer shared.
  Pth& EditPath() {
    if (state_.path->RefCount() > 1) state_.path = state_.path->Copy();
    return *state_.path;
  }

  // The text state.

  void SetFont(Ref<Fnt> font);
  Fnt* GetFont() const { return state_.attrs.font.get(); }
  void SetFontSize(double size);
  void SetCharSpacing(double spacing);
  void SetWordSpacing(double spacing);
  void SetHorizScaling(double percent);
  void SetLeading(double leading);
  double GetLeading() const { return state_.attrs.leading; }
  void SetTextRender(TextRender mode);
  void SetTextRise(double rise);
  // Sets the line matrix too.
  void SetTextMatrix(const GxMatrix& matrix) { state_.text_matrix = state_.line_matrix = matrix; }
  // Leaves the line matrix alone.
  void SetTextPosition(const GxMatrix& matrix) { state_.text_matrix = matrix; }
  const GxMatrix& GetTextMatrix() const { return state_.text_matrix; }
  // Starts a line at this offset from the start of the last.
  void MoveText(double tx, double ty);
  // Moves along the line by a width in text space, and by the spacings asked for.
  void AdvanceText(double width, bool char_spacing, bool word_spacing);
  void AdjustText(double width) { AdvanceText(width, false, false); }
  // Where the text position would lie on the device after that width, without spacing.
  GxPoint AdvanceToDevice(double width) const;
  // Text space to device space, with the font size, horizontal scaling and rise.
  virtual GxMatrix GetTextRenderMatrix();

  // Painting. None of it empties the path. False means that nothing was painted: the colour is
  // None, or a pattern that must paint itself.

  virtual bool Stroke() = 0;
  virtual bool Fill(FillRule rule = FillRule::kNonZero) = 0;
  bool EOFill() { return Fill(FillRule::kEvenOdd); }
  // The image fills the unit square, its first row at the top.
  virtual void DrawImage(Image& image) = 0;
  // As Dv::BeginShading; the path is in device space.
  virtual bool BeginShading(const GxRect& box, const Pth* path, FillRule rule,
                            ShaderSpec& shading) = 0;
  virtual void EndShading() = 0;

  // Intersects the clip with the current path.
  virtual void Clip(FillRule rule) = 0;
  virtual void ResetClip() = 0;
  // In device space, all zeros when the clip is empty; nothing when there is no clip.
  virtual std::optional<GxRect> GetClipBBox() const = 0;

  // As Dv::Query; 0 without a device.
  virtual int Query(DvQuery /*what*/) const { return 0; }
  // As Dv::GetProgress; none without a device.
  virtual DvProgress* GetProgress() const { return nullptr; }

  // Whether ShowText can do anything with a font that has no glyph shapes.
  virtual bool CanShowText() = 0;
  // Shows the string and advances over it; false when it could not be drawn. `actual_text` is what
  // a device is told that the string says, if it has a unit for each of the string's own.
  virtual bool ShowText(std::string_view codes, std::u16string_view actual_text = {}) = 0;
  virtual void BeginText() { SetTextMatrix({}); }
  virtual void EndText() = 0;
  // These and the following are as the Dv operations of their names, with boxes in user space.
  virtual bool BeginChar(const GlyphInfo& glyph) = 0;
  virtual bool EndChar(std::string_view name, int code) = 0;
  virtual bool BeginFineText(void* items) = 0;
  virtual void EndFineText(void* items) = 0;

  virtual bool BeginSoftMask(const GxRect& box, const SoftMaskParams& params) = 0;
  // The mask becomes the current one.
  virtual DvSoftMask* EndSoftMask() = 0;
  virtual void SetSoftMask(Ref<DvSoftMask> mask) = 0;
  virtual void ClearSoftMask() = 0;
  virtual DvSoftMask* GetSoftMask() const = 0;
  // `space` is the colour space in which the group blends; null for that of what lies below.
  virtual bool BeginGroup(const GxRect& box, Clr* space, uint32_t flags) = 0;
  virtual void EndGroup() = 0;

  // As Dv::LayerEnter and Dv::LayerExit.
  virtual bool OCVisible(std::string_view name, uint32_t flags, Generic* content) = 0;
  virtual void EndOC(std::string_view name) = 0;
  virtual bool DrawAnnotation(Generic* annotation) = 0;
  virtual void EndAnnotation() = 0;

 protected:
  Gfx();

  virtual void RestoreState(bool with_path);
  void SetFillRule(FillRule rule);
  void MarkDirty(GxDirtyBits bits) { state_.dirty |= bits; }
  // Answers which of the bits were set, and clears them.
  GxDirtyBits TakeDirtyBits(GxDirtyBits bits);
  // A device-space path without its curves, and with points nearer than kOutlineSamePoint made
  // one, in user space; and the outline of its stroke, in device space. Both raise
  // UndefinedResult for a singular matrix.
  Ref<Pth> FlattenToUserSpace(const Pth& path) const;
  Ref<Pth> OutlineStroke(const Pth& path) const;
  // In user space, what a stroke's dashes can reach of the clip; nothing when that is unknown.
  std::optional<GxRect> DashesSeen() const;
  // Text space to device space, as GetTextRenderMatrix, with no other effect.
  GxMatrix ComputeTextRenderMatrix() const;
  // The move in text space that AdvanceText makes.
  GxPoint TextAdvance(double width, bool char_spacing, bool word_spacing) const;
  // The same, for a run of glyphs whose font is known to write horizontally or not.
  GxPoint TextAdvance(double width, bool char_spacing, bool word_spacing, bool horizontal) const {
    const GxAttr& attrs = state_.attrs;
    const double distance = width * attrs.font_size + (char_spacing ? attrs.char_spacing : 0) +
                            (word_spacing ? attrs.word_spacing : 0);
    if (!horizontal) return {0, distance};
    return {distance * (attrs.horiz_scaling / kPercent), 0};
  }
  void TranslateText(GxPoint by) { state_.text_matrix.Translate(by.x, by.y); }

 private:
  static constexpr double kPercent = 100;  // the unit of horizontal scaling

  struct State {
    GxMatrix ctm;
    Ref<Pth> path;
    GxAttr attrs;
    GxMatrix text_matrix;
    GxMatrix line_matrix;
    GxDirtyBits dirty = dirty::kAll;
  };

  bool TakesPoints(size_t points);
  template <typename Value>
  void SetAttribute(Value& attribute, Value value, GxDirtyBits bit);
  void SetColor(Ref<Clr>& current, Ref<Clr> color, GxDirtyBits bit);
  Clr& EditColor(Ref<Clr>& color, GxDirtyBits bit);

  State state_;
  std::deque<State> saved_;  // grows without moving what it holds, however deep
  bool path_refused_ = false;
};

// The Gfx that keeps the graphics state and draws nothing.
class GfxImpl : public Gfx {
  GCO_CLASS(GfxImpl, Gfx);

 public:
  static Ref<GfxImpl> New();

  bool Stroke() override { return false; }
  bool Fill(FillRule = FillRule::kNonZero) override { return false; }
  void DrawImage(Image&) override {}
  bool BeginShading(const GxRect&, const Pth*, FillRule, ShaderSpec&) override { return false; }
  void EndShading() override {}
  void Clip(FillRule) override {}
  void ResetClip() override {}
  std::optional<GxRect> GetClipBBox() const override { return std::nullopt; }
  bool CanShowText() override { return true; }
  bool ShowText(std::string_view, std::u16string_view = {}) override { return false; }
  void EndText() override {}
  bool BeginChar(const GlyphInfo&) override { return true; }
  bool EndChar(std::string_view, int) override { return true; }
  bool BeginFineText(void*) override { return true; }
  void EndFineText(void*) override {}
  bool BeginSoftMask(const GxRect&, const SoftMaskParams&) override { return false; }
  DvSoftMask* EndSoftMask() override { return nullptr; }
  void SetSoftMask(Ref<DvSoftMask>) override {}
  void ClearSoftMask() override {}
  DvSoftMask* GetSoftMask() const override { return nullptr; }
  bool BeginGroup(const GxRect&, Clr*, uint32_t) override { return false; }
  void EndGroup() override {}
  bool OCVisible(std::string_view, uint32_t flags, Generic*) override { return (flags & 1) != 0; }
  void EndOC(std::string_view) override {}
  bool DrawAnnotation(Generic*) override { return false; }
  void EndAnnotation() override {}
};

}  // namespace veltrip
