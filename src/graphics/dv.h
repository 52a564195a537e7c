// The drawing device below Gfx. Everything reaches it in device space. The base class stores the
// attributes and draws nothing, so a device need only override the painting operations.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "geometry/pth.h"
#include "graphics/dv_progress.h"
#include "graphics/gx_attr.h"
#include "image/image.h"

namespace veltrip {

class Function;
class ShaderSpec;

// What a device can be asked. The answer 0 means "no" or "none".
enum class DvQuery {
  kXResolution = 1,
  kYResolution = 2,
  kPixelSize = 3,
  kClipLevel = 5,  // 1: a rectangle; 2: any path; more: the device does all clipping itself
  kMaxDashCount = 6,
  kButtCap = 7,
  kRoundCap = 8,
  kSquareCap = 9,
  kMiterJoin = 10,
  kRoundJoin = 11,
  kBevelJoin = 12,
  kDistortedStrokes = 13,  // wide strokes may be sent under any transformation
  kMeasuresGlyphs = 14,
  kShowsText = 15,  // in the current font
  kWantsTextData = 16,
  kImages = 17,
  kStencilMasks = 18,
  kMaskedImages = 19,
  kImageAlpha = 20,
  kFillCurves = 21,
  kStrokeCurves = 22,
  kClipCurves = 23,
  kEvenOddFill = 24,
  kNonZeroFill = 25,
  kGlyphDepth = 26,  // the bits in a pixel of the glyph bitmaps it wants instead of outlines
  kGlyphResolution = 27,
  kCachesGlyphs = 28,   // each glyph is to be bracketed by BeginChar and EndChar
  kAllTextModes = 29,   // it takes text in every rendering mode
  kDiscardsMarks = 31,  // nothing painted is kept, so nothing need be prepared
  kColorModel = 32,     // the ColorModel in which colours are sent now
};

// Where an image lies: the start and the end of its first row, then those of its last.
using ImageQuad = std::array<GxPoint, 4>;

// Offered each run of equal pixels of an image that is painted as polygons: five points that close
// around it, and its colour in 0..1. Answers whether it painted the run. It is called once more,
// without points, at the end of the image.
using ImageClipper =
    std::function<bool(std::span<const GxIPt> outline, std::span<const double> color)>;

// A rendered soft mask, of the device's own making.
class DvSoftMask : public Generic {
  GCO_CLASS(DvSoftMask, Generic);

 public:
  // The bytes that it occupies.
  virtual size_t GetSize() const { return 0; }
};

struct SoftMaskParams {
  int components = 0;                // of the mask group's colour space
  std::span<const double> backdrop;  // empty for black
  bool luminosity = false;           // otherwise the mask is the group's alpha
  Function* transfer = nullptr;
};

// Extra advance after each character, and after each space.
struct TextSpacing {
  GxPoint character;
  int space_code = 0;
  GxPoint word;
};

// Where a character of a run ends, without and with its spacing.
struct CharExtent {
  GxPoint end;
  GxPoint next;
};

struct TextRun {
  // UTF-16 when `unicode` is set, otherwise one of the font's byte codes in each unit.
  std::u16string_view text;
  bool unicode = false;
  std::span<const uint16_t> codes;  // the font's code behind each unit
  GxPoint origin;
  std::span<const CharExtent> extents;  // one for each unit
};

// The glyph whose painting follows.
struct GlyphInfo {
  std::string_view name;
  int code = 0;
  std::u16string_view text;  // empty when the device is to ask the font
  GxPoint origin;
  GxPoint end;
  double width = 0;           // in text space
  std::optional<GxRect> box;  // in text space, where the glyph declares one
};

// The attributes that a device was last given.
struct DvAttributes {
  Ref<Clr> fill_color;
  Ref<Clr> stroke_color;
  double fill_alpha = 1;
  double stroke_alpha = 1;
  BlendMode blend_mode = BlendMode::kNormal;
  Overprint overprint;
  StrokeStyle line;
  DashPattern dash;
  FillRule fill_rule = FillRule::kNonZero;
  Ref<Fnt> font;
  GxMatrix text_matrix;
  TextSpacing spacing;
  TextRender text_render = TextRender::kFill;
  ImageClipper image_clipper;
};

class Dv : public Generic {
  GCO_CLASS(Dv, Generic);

 public:
  virtual int Query(DvQuery /*what*/) { return 0; }
  // Default user space to device space.
  virtual std::optional<GxMatrix> GetDefaultMatrix() { return std::nullopt; }
  // The part of device space that can be painted at all.
  virtual std::optional<GxRect> GetClipRect() { return std::nullopt; }
  virtual const DvAttributes& GetAttributes() const { return attributes_; }
  // Where the interpreter drawing on the device counts its steps; null when no host watches.
  virtual DvProgress* GetProgress() { return nullptr; }

  // The device keeps a clone of a colour.
  virtual void SetFillColor(const Clr& color);
  virtual void SetStrokeColor(const Clr& color);
  virtual void SetFillAlpha(double alpha) { attributes_.fill_alpha = alpha; }
  virtual void SetStrokeAlpha(double alpha) { attributes_.stroke_alpha = alpha; }
  virtual void SetBlendMode(BlendMode mode) { attributes_.blend_mode = mode; }
  virtual void SetOverprint(Overprint overprint) { attributes_.overprint = overprint; }
  virtual void SetLineCap(LineCap cap) { attributes_.line.cap = cap; }
  virtual void SetLineJoin(LineJoin join) { attributes_.line.join = join; }
  virtual void SetMiterLimit(double limit) { attributes_.line.miter_limit = limit; }
  virtual void SetLineWidth(double width) { attributes_.line.width = width; }
  virtual void SetDash(const DashPattern& dash) { attributes_.dash = dash; }
  virtual void SetFillRule(FillRule rule) { attributes_.fill_rule = rule; }
  // The user space of the next stroke, and its line width there.
  virtual void SetParam(const GxMatrix& /*ctm*/, double /*line_width*/) {}

  // Answers whether the device took the page's box.
  virtual bool BeginPage(const GxRect* /*box*/) { return false; }
  // Painting answers false when the device left it undone.
  virtual bool StrokePath(const Pth& /*path*/) { return false; }
  virtual bool FillPath(const Pth& /*path*/) { return false; }
  // Replaces the clip by the intersection of the paths.
  virtual void SetClip(std::span<const ClipPath> /*paths*/) {}
  virtual void InitClip() {}

  virtual void DrawImage(Image& /*image*/, const ImageQuad& /*quad*/) {}
  // An empty function removes it.
  virtual void SetImageClipper(ImageClipper clipper);
  // Paints the fill colour through a bitmap of the depth that kGlyphDepth answered. Its box hangs
  // down from `corner`, toward smaller y.
  virtual void FillMask(const GlyphBitmap& /*mask*/, GxPoint /*corner*/, GxPoint /*size*/) {}
  // True when the device painted the shading. Otherwise its pieces follow, then EndShading. Without
  // a path it fills the clip.
  virtual bool BeginShading(const GxRect& /*box*/, const Pth* /*path*/, FillRule /*rule*/,
                            ShaderSpec& /*shading*/) {
    return false;
  }
  virtual void EndShading() {}

  virtual void SetFont(Fnt* font);
  // Text space to device space, without the translation.
  virtual void SetTextMatrix(const GxMatrix& matrix) { attributes_.text_matrix = matrix; }
  virtual void SetCharSpacing(double /*spacing*/) {}
  // Answers whether there is character spacing.
  virtual bool SetTextSpacing(const TextSpacing& spacing);
  virtual void SetTextRender(TextRender mode) { attributes_.text_render = mode; }
  // From the device's own form of the current font.
  virtual double CharWidth(int /*code*/) { return 0; }
  virtual GlyphOutlinePtr CharOutline(int /*code*/) { return nullptr; }
  virtual bool ShowText(const TextRun& /*run*/) { return false; }
  // Reports text that is painted some other way, or not at all.
  virtual void ShowTextData(const TextRun& /*run*/) {}
  // Answers whether the glyph must be painted.
  virtual bool BeginChar(const GlyphInfo& /*glyph*/) { return true; }
  // False asks for the glyph once more, without the bracket.
  virtual bool EndChar(std::string_view /*name*/, int /*code*/) { return true; }
  virtual void BeginText() {}
  virtual void EndText() {}
  // Around strings that are spaced one by one. False asks for them to be left out.
  virtual bool BeginFineText(void* /*items*/) { return true; }
  virtual void EndFineText(void* /*items*/) {}

  // These answer whether the device opened one; only then does the matching end follow.
  virtual bool BeginSoftMask(const GxRect& /*box*/, const SoftMaskParams& /*params*/) {
    return false;
  }
  virtual Ref<DvSoftMask> EndSoftMask() { return nullptr; }
  virtual void SetSoftMask(DvSoftMask* /*mask*/) {}
  // Bit 0 of the flags: isolated; bit 1: knockout. The group blends in `space`, or without one in
  // the space of what lies below.
  virtual bool BeginGroup(const GxRect& /*box*/, Clr* /*space*/, uint32_t /*flags*/) {
    return false;
  }
  virtual void EndGroup() {}

  // Bit 0 of the flags is the document's choice; answers whether the layer is to be shown.
  virtual bool LayerEnter(std::string_view /*name*/, uint32_t flags, Generic* /*content*/) {
    return (flags & 1) != 0;
  }
  virtual void LayerExit(std::string_view /*name*/) {}
  // True when the annotation is dealt with and is not to be drawn.
  virtual bool DrawAnnotation(Generic* /*annotation*/) { return false; }
  virtual void EndAnnotation() {}

 private:
  DvAttributes attributes_;
};

}  // namespace veltrip
