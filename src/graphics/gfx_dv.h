// The Gfx that draws onto a device. Before each painting operation it sends the attributes that
// changed, and it does itself whatever the device says it cannot: dashes, wide strokes, glyphs.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "geometry/rgn.h"
#include "graphics/gfx.h"
#include "graphics/text_layout.h"

namespace veltrip {

class GfxDv final : public GfxImpl {
  GCO_CLASS(GfxDv, GfxImpl);

 public:
  // Starts with the device's default matrix, clipped to its rectangle. Without a device nothing is
  // drawn and the matrix is all zeros.
  static Ref<GfxDv> New(Ref<Dv> device);

  void Save() override;

  bool Stroke() override;
  bool Fill(FillRule rule = FillRule::kNonZero) override;
  void DrawImage(Image& image) override;
  bool BeginShading(const GxRect& box, const Pth* path, FillRule rule,
                    ShaderSpec& shading) override;
  void EndShading() override { device_->EndShading(); }

  void Clip(FillRule rule) override { AddClip({SharePath(), rule}); }
  void ResetClip() override;
  std::optional<GxRect> GetClipBBox() const override;
  DvProgress* GetProgress() const override { return device_->GetProgress(); }

  int Query(DvQuery what) const override { return device_->Query(what); }
  bool CanShowText() override;
  bool ShowText(std::string_view codes, std::u16string_view actual_text = {}) override;
  GxMatrix GetTextRenderMatrix() override;
  void BeginText() override;
  // Clips to the glyphs that were shown in a clipping mode.
  void EndText() override;
  bool BeginChar(const GlyphInfo& glyph) override;
  bool EndChar(std::string_view name, int code) override { return device_->EndChar(name, code); }
  bool BeginFineText(void* items) override { return device_->BeginFineText(items); }
  void EndFineText(void* items) override { device_->EndFineText(items); }

  bool BeginSoftMask(const GxRect& box, const SoftMaskParams& params) override;
  DvSoftMask* EndSoftMask() override;
  void SetSoftMask(Ref<DvSoftMask> mask) override;
  void ClearSoftMask() override;
  DvSoftMask* GetSoftMask() const override { return masking_.soft_mask.get(); }
  bool BeginGroup(const GxRect& box, Clr* space, uint32_t flags) override;
  void EndGroup() override;

  bool OCVisible(std::string_view name, uint32_t flags, Generic* content) override {
    return device_->LayerEnter(name, flags, content);
  }
  void EndOC(std::string_view name) override { device_->LayerExit(name); }
  bool DrawAnnotation(Generic* annotation) override { return device_->DrawAnnotation(annotation); }
  void EndAnnotation() override { device_->EndAnnotation(); }

 private:
  // The groups of attributes that the kinds of painting need.
  static constexpr GxDirtyBits kPaintBits = dirty::kFillColor | dirty::kStrokeColor |
                                            dirty::kOverprint | dirty::kStrokeAlpha |
                                            dirty::kFillAlpha | dirty::kBlendMode;
  static constexpr GxDirtyBits kFillBits = kPaintBits | dirty::kFillRule;
  static constexpr GxDirtyBits kStrokeBits =
      kPaintBits | dirty::kLineCap | dirty::kLineJoin | dirty::kMiterLimit | dirty::kUserLengths;
  static constexpr GxDirtyBits kFontBits = dirty::kFont | dirty::kFontSize | dirty::kCharSpacing;

  struct ClipList {
    std::vector<ClipPath> paths;  // oldest first
    std::optional<GxRect> box;
    std::optional<Rgn> merged;  // the pixels of the first path, when that merges older ones
  };

  // The part of a graphics state that limits where paint goes.
  struct Masking {
    std::shared_ptr<const ClipList> clip;
    Ref<DvSoftMask> soft_mask;
  };

  struct TextPaint;
  struct GlyphRaster;

  explicit GfxDv(Ref<Dv> device);

  void RestoreState(bool with_path) override;
  bool DeviceCan(DvQuery what) const { return device_->Query(what) != 0; }

  // Sends those of the attributes that changed.
  void Push(GxDirtyBits bits);
  void PushLine(GxDirtyBits changed);
  void PushPaint(GxDirtyBits changed);
  void PushFont(GxDirtyBits changed);
  void SetColorMode(Clr& color, const Clr* on_device, ColorMode mode, GxDirtyBits bit);
  void SetFillMode(ColorMode mode);
  void SetStrokeMode(ColorMode mode);

  bool FillShape(const Pth& path, FillRule rule, ColorMode mode);
  // As FillShape, but lets a pattern that the device does not take paint itself.
  void PaintShape(Ref<Pth> path, FillRule rule, ColorMode mode);
  bool StrokeShape(const Pth& path, ColorMode mode);
  bool DeviceCanStroke(const Pth& path) const;
  bool IsStrokeDistorted(double device_width, double pixel_size) const;
  void FillStrokeOutline(const Pth& path, ColorMode mode);
  Ref<Pth> DashForDevice(const Pth& path) const;
  double PixelSize() const;

  void AddClip(ClipPath entry);
  std::shared_ptr<const ClipList> BaseClip() const;

  // Sends the linear part of the text render matrix where the device lacks it.
  void SendTextMatrix(const GxMatrix& linear);
  TextPaint ChooseTextPaint() const;
  // `glyph_matrix` is the linear part of the text render matrix.
  bool ShowRun(std::span<const Glyph> glyphs, const TextPaint& paint, const GxMatrix& glyph_matrix);
  bool OfferRunToDevice(std::span<const Glyph> glyphs, const TextPaint& paint);
  TextSpacing DeviceSpacing() const;
  // `render` is the text render matrix as it stands.
  void PlaceGlyphs(bool device_measures, const GxMatrix& render);
  bool DrawGlyphs(std::span<const Glyph> glyphs, const TextPaint& paint,
                  const GxMatrix& glyph_matrix);
  GlyphRaster PrepareGlyphs(const TextPaint& paint, const GxMatrix& glyph_matrix);
  void DrawBracketedGlyph(const Glyph& glyph, const TextPaint& paint, const GlyphRaster& raster);
  void DrawGlyph(const Glyph& glyph, const TextPaint& paint, const GlyphRaster& raster);
  bool DrawShape(int shape, GxPoint origin, const TextPaint& paint, const GlyphRaster& raster);
  bool DrawBitmap(int shape, GxPoint origin, const TextPaint& paint, const GlyphRaster& raster);
  void DrawOutline(const GlyphOutline& outline, const GxMatrix& placement, const TextPaint& paint);
  void PaintPatternText(const TextPaint& paint);

  Ref<Dv> device_;
  Masking masking_;
  std::vector<Masking> saved_masking_;
  int group_depth_ = 0;
  int soft_mask_depth_ = 0;

  bool glyph_brackets_ = false;
  bool all_text_modes_ = false;
  std::optional<GxMatrix> sent_text_matrix_;
  TextLayout layout_;
  Ref<Pth> glyph_path_;         // reused from glyph to glyph
  Ref<Pth> pattern_text_;       // the glyphs of a run that a pattern is to fill or stroke
  Ref<Pth> text_clip_;          // the glyphs shown in a clipping mode since BeginText
  size_t text_clip_depth_ = 0;  // text objects inside pattern cells and glyphs lie deeper
};

}  // namespace veltrip
