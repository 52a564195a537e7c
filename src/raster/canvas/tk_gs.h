// The renderer's graphics state with its stack, the current path, and the levels of the clip.
// It draws nothing itself: the canvas adds that, and the back end reads the state as it paints.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "color/clr.h"
#include "font/fnt.h"
#include "graphics/gx_attr.h"
#include "raster/canvas/tk_path.h"

namespace veltrip {

// The bits by which a state says what has changed in it.
namespace tk_change {
inline constexpr uint32_t kLineCap = 0x1;
inline constexpr uint32_t kLineJoin = 0x2;
inline constexpr uint32_t kMiterLimit = 0x4;
inline constexpr uint32_t kLineWidth = 0x8;
inline constexpr uint32_t kDash = 0x10;
inline constexpr uint32_t kFlatness = 0x10000;
inline constexpr uint32_t kSmoothness = 0x20000;
inline constexpr uint32_t kExtraAttr1 = 0x40000;
inline constexpr uint32_t kExtraAttr2 = 0x80000;
inline constexpr uint32_t kOverprint = 0x100000;
inline constexpr uint32_t kAlpha = 0x200000;
inline constexpr uint32_t kBlendMode = 0x800000;
}  // namespace tk_change

// What showing text does with the glyphs.
namespace tk_text {
inline constexpr uint32_t kFill = 1;
inline constexpr uint32_t kStroke = 2;
inline constexpr uint32_t kClip = 4;
}  // namespace tk_text

enum class tk_OutputMode {
  kOpaque,       // the page starts white
  kTransparent,  // the page starts transparent
  kFlattened,    // and is put on white when it is shown
};

// A finished soft mask, in the form of the back end that rendered it.
class tk_SoftMask : public Generic {
  GCO_CLASS(tk_SoftMask, Generic);

 public:
  virtual size_t MaskDataSize() const = 0;
};

// What a fill or a stroke is painted with.
struct tk_Paint {
  Ref<Clr> space;
  ColorValues values{};
  double alpha = 1;
  bool alpha_flag = false;

  std::span<const double> Values() const {
    return std::span(values).first(space->GetNComponents());
  }
  bool IsPattern() const { return space->GetType() == ClrType::kPattern; }
};

struct tk_Dash {
  static constexpr size_t kMaxGiven = 16;

  std::array<double, 2 * kMaxGiven> lengths{};
  size_t count = 0;  // even; 0 for a solid line
  double phase = 0;

  std::span<const double> Lengths() const { return std::span(lengths).first(count); }
};

struct tk_Overprint {
  bool fill = false;
  bool stroke = false;
  bool mode = false;
  // A byte for each channel of the device: not 0 where the colour paints.
  std::optional<std::array<uint8_t, kMaxColorComponents>> colorants;
};

struct tk_TextState {
  Ref<Fnt> font;
  double size = 0;
  double rise = 0;
  double leading = 0;
  double horizontal_scale = 1;
  double char_spacing = 0;
  double word_spacing = 0;
  int space_code = 0;
  uint32_t render_flags = tk_text::kFill;
  GxMatrix matrix;
  GxPoint line_start;
};

struct tk_GState {
  uint32_t changes = 0;
  tk_Paint fill;
  tk_Paint stroke;
  FillRule fill_rule = FillRule::kNonZero;
  bool draft_fill = false;  // fills are not anti-aliased; a restore leaves this as it is
  StrokeStyle line;
  tk_Dash dash;
  double flatness = 1;
  double smoothness = 0;
  int extra_attr1 = 0;
  int extra_attr2 = 0;
  tk_Overprint overprint;
  BlendMode blend_mode = BlendMode::kNormal;
  Ref<tk_SoftMask> soft_mask;
  bool alpha_is_shape = false;

  GxMatrix ctm;
  double diagonal_scale = 1;  // these three are measures of `ctm`
  double aspect_ratio = 1;
  double diagonal_ratio = 1;
  GxMatrix default_matrix;
  int x_resolution = 72;
  int y_resolution = 72;

  tk_TextState text;
};

// Limits raise LimitCheck and values out of range RangeCheck, before anything is changed.
class tk_GS {
 public:
  static constexpr size_t kMaxSaves = 31;
  static constexpr size_t kMaxClipDepth = 511;

  tk_GS();
  tk_GS(const tk_GS&) = delete;
  tk_GS& operator=(const tk_GS&) = delete;
  virtual ~tk_GS() = default;

  const tk_GState& State() const { return state_; }
  // The changes since the last call.
  uint32_t TakeChanges() { return std::exchange(state_.changes, 0); }
  // The bits of the attributes in which the two current states differ.
  uint32_t CompareStates(const tk_GS& other) const;

  // Both save the clip. Only GSave also saves the path, and only it can be undone by GRestore.
  void GSave();
  void GRestore();
  void SaveState();
  void RestoreState();

  // RestoreClip never goes below the clip that the last save found.
  void SaveClip();
  void RestoreClip();
  void InitClip();
  // Clips with the current path, which stays.
  void Clip(FillRule rule);
  // Clips with a path in device space that will not change, by its own rule.
  void Clip(Ref<tk_Path> path);
  // These empty the current path.
  void RectClip(const GxRect& rect);
  void SetClipRect(const GxRect& rect);
  // In device space; none without a clip, and IsEmpty() when nothing is left.
  std::optional<GxRect> GetClipBBox() const;

  void SetResolution(int x, int y);
  // A matrix that collapses the plane raises LimitCheck, but stays in force.
  void SetMatrix(const GxMatrix& matrix);
  const GxMatrix& GetMatrix() const { return state_.ctm; }
  const GxMatrix& GetDefaultMatrix() const { return state_.default_matrix; }
  void Scale(double sx, double sy);
  void Rotate(double degrees);
  void Translate(double tx, double ty);
  void Concat(const GxMatrix& matrix) { SetMatrix(matrix * state_.ctm); }

  void SetFillGray(double gray) { SetDeviceColor(state_.fill, {&gray, 1}); }
  void SetStrokeGray(double gray) { SetDeviceColor(state_.stroke, {&gray, 1}); }
  void SetFillRGB(const RgbColor& rgb) { SetDeviceColor(state_.fill, rgb); }
  void SetStrokeRGB(const RgbColor& rgb) { SetDeviceColor(state_.stroke, rgb); }
  void SetFillCMYK(const CmykColor& cmyk) { SetDeviceColor(state_.fill, cmyk); }
  void SetStrokeCMYK(const CmykColor& cmyk) { SetDeviceColor(state_.stroke, cmyk); }
  void SetFillColorSpace(Ref<Clr> space) { state_.fill.space = std::move(space); }
  void SetStrokeColorSpace(Ref<Clr> space) { state_.stroke.space = std::move(space); }
  // As many values as the space has components.
  void SetFillColor(std::span<const double> values) { SetColor(state_.fill, values); }
  void SetStrokeColor(std::span<const double> values) { SetColor(state_.stroke, values); }

  void SetLineCap(LineCap cap);
  void SetLineJoin(LineJoin join);
  void SetMiterLimit(double limit);
  void SetLineWidth(double width);
  // An odd number of lengths is taken twice.
  void SetDash(std::span<const double> lengths, double phase);
  void SetFlatness(double flatness);
  void SetSmoothness(double smoothness);
  void SetExtraAttr1(int value);
  void SetExtraAttr2(int value);
  void SetOverprint(const tk_Overprint& overprint);
  void SetFillAlpha(double alpha, bool flag = false) { SetAlpha(state_.fill, alpha, flag); }
  void SetStrokeAlpha(double alpha, bool flag = false) { SetAlpha(state_.stroke, alpha, flag); }
  void SetAlphaIsShape(bool is_shape);
  void SetBlendMode(BlendMode mode);
  void SetDraftFill(bool draft) { state_.draft_fill = draft; }
  void SetSoftMask(Ref<tk_SoftMask> mask) { state_.soft_mask = std::move(mask); }
  void ClearSoftMask() { SetSoftMask(nullptr); }

  void SetFont(Ref<Fnt> font, double size);
  void SetFontSize(double size) { state_.text.size = size; }
  void SetTextMatrix(const GxMatrix& matrix);
  // Both take a vector in text space; only NextLine counts from, and moves, the start of the line.
  void MoveText(GxPoint by) { state_.text.matrix.Translate(by.x, by.y); }
  void NextLine(GxPoint by);
  void NextLineLeading() { NextLine({0, -state_.text.leading}); }
  void SetTextPosition(GxPoint point) { state_.text.matrix = state_.text.matrix.WithOrigin(point); }
  void SetCharSpacing(double spacing) { state_.text.char_spacing = spacing; }
  void SetWordSpacing(double spacing, int space_code);
  void SetLeading(double leading) { state_.text.leading = leading; }
  void SetTextRenderMode(uint32_t flags) { state_.text.render_flags = flags; }
  void SetHorizontalScale(double scale) { state_.text.horizontal_scale = scale; }
  void SetTextRise(double rise) { state_.text.rise = rise; }
  // From glyphs of size 1 to device space.
  GxMatrix TextRenderingMatrix() const;
  void AdvanceText(double width, bool use_char_spacing, bool is_space);

  // The output mode is not part of a state.
  void SetOutputMode(tk_OutputMode mode) { output_mode_ = mode; }
  tk_OutputMode GetOutputMode() const { return output_mode_; }

  // The path being built; its matrix is the current one.
  tk_Path& GetPath() const { return *path_; }
  void SetPath(Ref<tk_Path> path);

 protected:
  tk_GState& EditState() { return state_; }
  size_t ClipDepth() const { return clip_levels_.size() - 1; }

  // What the back end lacks of the clip, which from now on it is taken to have.
  struct ClipNews {
    bool reset = false;  // its clip must be emptied first
    std::span<const Ref<tk_Path>> paths;
  };
  ClipNews TakeClipNews();
  // Whether TakeClipNews would give the back end anything.
  bool HasClipNews() const {
    return !applied_clips_ || *applied_clips_ != clip_segments_.size() - clip_levels_.back().first;
  }
  // Says that the back end has lost its clip.
  void ForgetAppliedClip() { applied_clips_.reset(); }

 private:
  struct Saved {
    tk_GState state;
    Ref<tk_Path> path;      // null after SaveState
    size_t clip_depth = 0;  // the level that the save pushed
  };

  // A level's clip is the run of `clip_segments_` from `first` to the base of the next level, or
  // to the end. Until it changes, a level shares the segments of the one it was saved from.
  struct ClipLevel {
    size_t base = 0;   // what the level holds of its own begins here
    size_t first = 0;  // at most `base`
    bool changed = false;
  };

  static void SetColor(tk_Paint& paint, std::span<const double> values);
  static void SetDeviceColor(tk_Paint& paint, std::span<const double> values);
  void SetAlpha(tk_Paint& paint, double alpha, bool flag);
  template <typename Value>
  void Set(Value& field, const Value& value, uint32_t change);

  std::span<const Ref<tk_Path>> CurrentClip() const;
  void PopClip();

  tk_GState state_;
  Ref<tk_Path> path_;
  std::vector<Saved> saved_;
  std::vector<ClipLevel> clip_levels_;
  std::vector<Ref<tk_Path>> clip_segments_;
  std::optional<size_t> applied_clips_;  // of the current level; none when the back end has others
  tk_OutputMode output_mode_ = tk_OutputMode::kOpaque;
};

}  // namespace veltrip
