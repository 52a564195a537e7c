// The PDF drawing interface: one operation for each content-stream operator or group of them,
// and hooks through which an implementation can take over whole images, forms or annotations.
// Saves nest, each path ends with one painting operation or EndPath, and every Begin has its End.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "graphics/dv.h"

namespace veltrip {

class PdfAnnot;
class PdfDictionary;
class PdfItem;
class PdfLayer;
class PdfPattern;
class PdfShade;
class PdfStream;

// Which of the two colours an operator sets: "g" or "G", "ca" or "CA".
enum class PaintTarget { kFill, kStroke };

// The points that a curve operator gives.
enum class CurveKind {
  kFull,          // "c": both control points and the end
  kNoFirstPoint,  // "v": the first control point is the current point
  kNoLastPoint,   // "y": the second control point is the end
};

enum class Bracket { kBegin, kEnd };

// One element of a "TJ" array.
struct TextArrayItem {
  std::optional<std::string_view> text;  // absent for a number
  double adjustment = 0;                 // in thousandths of text space
};

// What is absent keeps its value.
struct OverprintChange {
  std::optional<bool> stroke;
  std::optional<bool> fill;
  std::optional<int> mode;
};

struct AlphaState {
  double stroke = 1;
  double fill = 1;
  BlendMode blend_mode = BlendMode::kNormal;
};

// An alpha of at least this counts as opaque where a group could be saved.
inline constexpr double kNearlyOpaque = 0.99;

// The bits of a transparency group's flags.
inline constexpr uint32_t kGroupIsolated = 1;
inline constexpr uint32_t kGroupKnockout = 2;
// The component count of a group whose colour space does not say.
inline constexpr int kDefaultGroupComponents = 3;

// Names keep their leading slash. Arguments are borrowed, except those passed as a Ref.
class PDi : public Generic {
  GCO_CLASS(PDi, Generic);

 public:
  // Pages and the state stack.
  virtual void BeginPage(GxPoint upper_right) = 0;
  virtual void EndPage() = 0;
  virtual void Save() = 0;
  virtual void Restore() = 0;
  // These two also keep the current path.
  virtual void SaveForObject() = 0;
  virtual void RestoreForObject() = 0;

  // The base matrix is the device's default user space.
  virtual GxMatrix GetBaseMatrix() const = 0;
  virtual GxMatrix GetMatrix() const = 0;
  virtual void SetMatrix(const GxMatrix& matrix) = 0;
  virtual void Concat(const GxMatrix& matrix) = 0;

  // The general graphics state.
  virtual void SetFlatness(double flatness) = 0;
  virtual void SetLineCap(LineCap cap) = 0;
  virtual void SetDash(std::span<const double> lengths, double phase) = 0;
  virtual void SetLineJoin(LineJoin join) = 0;
  virtual void SetLineWidth(double width) = 0;
  virtual void SetMiterLimit(double limit) = 0;
  // True when it was handled; otherwise the caller applies the entries one by one.
  virtual bool SetExtGState(std::string_view name, PdfDictionary& state) = 0;
  virtual void SetOverprint(const OverprintChange& change) = 0;
  virtual void SetSmoothness(double smoothness) = 0;
  virtual void SetStrokeAdjust(bool adjust) = 0;

  // Colour and transparency.
  virtual void SetGray(double gray, PaintTarget target) = 0;
  virtual void SetRGB(std::span<const double, 3> rgb, PaintTarget target) = 0;
  virtual void SetCMYK(std::span<const double, 4> cmyk, PaintTarget target) = 0;
  virtual void SetColorSpace(std::string_view name, Ref<Clr> space, PaintTarget target) = 0;
  virtual void SetColor(std::span<const double> values, PaintTarget target) = 0;
  // Without a pattern its name is empty.
  virtual void SetColorN(std::span<const double> values, std::string_view pattern_name,
                         Ref<PdfPattern> pattern, PaintTarget target) = 0;
  virtual void SetRenderingIntent(RenderingIntent intent) = 0;
  virtual void SetAlpha(double alpha, PaintTarget target, bool alpha_is_shape) = 0;
  virtual void SetBlendMode(BlendMode mode) = 0;

  // Paths.
  virtual void MoveTo(GxPoint point) = 0;
  virtual void LineTo(GxPoint point) = 0;
  virtual void CurveTo(std::span<const GxPoint> points, CurveKind kind) = 0;
  virtual void Rectangle(double x, double y, double width, double height) = 0;
  virtual void ClosePath() = 0;
  virtual void EndPath() = 0;
  virtual void Stroke() = 0;
  virtual void CloseStroke() = 0;
  virtual void Fill(FillRule rule) = 0;
  virtual void FillStroke(FillRule rule) = 0;
  virtual void CloseFillStroke(FillRule rule) = 0;
  // The current path becomes part of the clip when it ends.
  virtual void Clip(FillRule rule) = 0;
  // Makes a copy of `path`, in device space, the current path, then Clip. Null resets the clip.
  virtual void ClipWithPath(FillRule rule, const Pth* path) = 0;

  // Text.
  virtual void SetCharSpacing(double spacing) = 0;
  virtual void SetWordSpacing(double spacing) = 0;
  virtual void SetHorizScaling(double percent) = 0;
  virtual void SetLeading(double leading) = 0;
  virtual void SetFont(std::string_view name, Ref<Fnt> font, double size) = 0;
  virtual void SetTextRender(TextRender mode) = 0;
  virtual void SetTextRise(double rise) = 0;
  virtual void SetTextMatrix(const GxMatrix& matrix) = 0;
  // In a Type 3 glyph; false stops its procedure.
  virtual bool SetCharWidth(GxPoint width) = 0;
  virtual bool SetCacheDevice(GxPoint width, const GxRect& box) = 0;
  virtual void BeginEndText(Bracket bracket) = 0;
  virtual void MoveText(GxPoint offset) = 0;
  virtual void MoveTextSetLeading(GxPoint offset) = 0;
  virtual void NextLine() = 0;
  virtual void ShowText(std::string_view text) = 0;
  virtual void NextLineShow(std::string_view text) = 0;
  virtual void SpacingNextLineShow(std::string_view text, double word_spacing,
                                   double char_spacing) = 0;
  virtual void ShowTextArray(std::span<const TextArrayItem> items) = 0;

  // Marked content. Properties are a dictionary, a name or null; `resource` names the Properties
  // resource they were found under, and is empty for properties given in place.
  virtual void Compatibility(Bracket bracket) = 0;
  virtual void BeginMarkedContent(std::string_view tag, PdfItem* properties,
                                  std::string_view resource) = 0;
  virtual void EndMarkedContent() = 0;
  virtual void MarkPoint(std::string_view tag, PdfItem* properties, std::string_view resource) = 0;

  // Images, forms and shadings. A Do operation that answers false leaves the work to the caller.
  virtual void DrawImage(Image& image) = 0;
  virtual bool DoImageXObject(std::string_view name, PdfStream& image) = 0;
  virtual bool DoFormXObject(std::string_view name, PdfStream& form) = 0;
  virtual bool DoShading(std::string_view name, PdfShade& shading) = 0;
  // True when the shading is done. Otherwise the caller paints its pieces and calls EndShading.
  virtual bool BeginShading(const GxRect& box, const Pth* clip, FillRule rule,
                            ShaderSpec& shading) = 0;
  virtual void EndShading() = 0;

  // Optional content: answers whether the layer is painted. Bit 0 of the flags is the document's
  // choice. EndOC follows in either case.
  virtual bool OCVisible(std::string_view name, uint32_t flags, PdfLayer* layer) = 0;
  virtual void EndOC(std::string_view name) = 0;

  // Soft masks and groups. After a Begin that answers true the caller draws the content and Ends.
  virtual void ClearSoftMask() = 0;
  virtual void SetSoftMask(Ref<DvSoftMask> mask) = 0;
  virtual bool BeginSoftMask(const GxRect& box, const SoftMaskParams& params) = 0;
  virtual void EndSoftMask() = 0;
  // The group blends in `space`, or without one in the space of what lies below.
  virtual bool BeginGroup(const GxRect& box, Clr* space, uint32_t flags) = 0;
  virtual void EndGroup() = 0;

  // True when the annotation was handled. EndAnnotation follows in either case.
  virtual bool DrawAnnotation(PdfAnnot& annotation) = 0;
  virtual void EndAnnotation() = 0;

  // Queries; nothing when the implementation does not know. The clip box is in device space.
  virtual std::optional<GxRect> GetClipBBox() const = 0;
  virtual std::optional<AlphaState> GetAlpha() const = 0;
  virtual DvSoftMask* GetSoftMask() const = 0;
  // Whether nothing within a box in user space can leave a trace, so that it need not be drawn.
  virtual bool CanSkip(const GxRect& box) const = 0;
  // The model in which colours are painted where the content now goes.
  virtual ColorModel PaintModel() const { return ColorModel::kUnknown; }

  // Runs `work` between Save and Restore, or between their forms that keep the path.
  void WithSavedState(FunctionRef<void()> work);
  void WithSavedStateAndPath(FunctionRef<void()> work);
  // Intersects the clip with a rectangle in user space.
  void ClipToRect(const GxRect& rect, FillRule rule = FillRule::kNonZero);
  // Alpha 1 and the Normal blend mode, as the content of a group starts with.
  void ResetTransparency();
  // Whether alpha, blend mode or soft mask would act on each of several overlapping pieces.
  bool PaintsTransparently() const;
  // The box of the clip in user space; empty when nothing can be painted, absent when unknown.
  std::optional<GxRect> GetUserClipBox() const;
};

}  // namespace veltrip
