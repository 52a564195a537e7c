// The drawing device at the bottom of PDF drawing and of PostScript images. It answers queries from
// the driver's capabilities, and turns each operation into driver requests.
#pragma once

#include <optional>
#include <vector>

#include "driver/device_font.h"
#include "driver/dv_context.h"
#include "driver/image_geometry.h"
#include "driver/reduced_images.h"
#include "driver/reduced_masks.h"
#include "graphics/dv.h"

namespace veltrip {

class DvPsi final : public Dv {
  GCO_CLASS(DvPsi, Dv);

 public:
  // The context must outlive the device, and have been opened before anything is drawn.
  static Ref<DvPsi> New(DvContext& context);

  int Query(DvQuery what) override;
  std::optional<GxMatrix> GetDefaultMatrix() override { return context_.state->ctm; }
  // None while a pattern's cell is drawn, which lies in a space of its own.
  std::optional<GxRect> GetClipRect() override;
  DvProgress* GetProgress() override { return &context_.progress; }

  void SetFillColor(const Clr& color) override;
  void SetStrokeColor(const Clr& color) override;
  void SetParam(const GxMatrix& ctm, double /*line_width*/) override { stroke_ctm_ = ctm; }

  bool BeginPage(const GxRect* box) override;
  bool StrokePath(const Pth& path) override;
  bool FillPath(const Pth& path) override;
  void SetClip(std::span<const ClipPath> paths) override;
  void InitClip() override;

  // Rows that are not needed stay unread.
  void DrawImage(Image& image, const ImageQuad& quad) override;
  void FillMask(const GlyphBitmap& mask, GxPoint corner, GxPoint size) override;
  bool BeginShading(const GxRect& box, const Pth* path, FillRule rule,
                    ShaderSpec& shading) override;
  void EndShading() override { context_.in_shading = false; }

  void SetFont(Fnt* font) override;
  void SetTextMatrix(const GxMatrix& matrix) override;
  double CharWidth(int code) override;
  GlyphOutlinePtr CharOutline(int code) override;
  bool ShowText(const TextRun& run) override;
  void ShowTextData(const TextRun& run) override;
  bool BeginChar(const GlyphInfo& glyph) override;
  bool EndChar(std::string_view name, int code) override;
  void BeginText() override;
  void EndText() override;
  bool BeginFineText(void* items) override;
  void EndFineText(void* items) override;

  bool BeginSoftMask(const GxRect& box, const SoftMaskParams& params) override;
  Ref<DvSoftMask> EndSoftMask() override;
  void SetSoftMask(DvSoftMask* mask) override;
  bool BeginGroup(const GxRect& box, Clr* space, uint32_t flags) override;
  void EndGroup() override;

  bool LayerEnter(std::string_view name, uint32_t flags, Generic* content) override;
  void LayerExit(std::string_view name) override;
  bool DrawAnnotation(Generic* annotation) override;
  void EndAnnotation() override;

 private:
  friend class ImageSender;

  // A colour as requests carry it, and what that was worked out for.
  struct ConvertedColor {
    ColorModel model = ColorModel::kUnknown;
    ColorMode mode = ColorMode::kFill;
    DvColor value{};
  };

  explicit DvPsi(DvContext& context);

  const DvCaps& caps() const { return context_.caps; }

  // Sends a request with the device's blend mode, alphas and overprint in force, counts it, and
  // reports progress. `space` is that of what is painted; by default the fill colour's.
  DvAnswer Paint(DvRequest request, DvArgs* args = nullptr, Clr* space = nullptr);

  DvColor ToDvColor(const Clr& color) const;
  const DvColor& Convert(Clr* color, std::optional<ColorMode> mode,
                         std::optional<ConvertedColor>& converted);
  // Without a mode, in the one that the colour has.
  const DvColor& FillColor(std::optional<ColorMode> mode = std::nullopt);
  const DvColor& StrokeColor(std::optional<ColorMode> mode = std::nullopt);
  void DescribeFill(DvPolyArgs& args, const Pth* path, FillRule rule);
  bool FillWithPattern(const Pth& path);
  void FillBitmapStencil(const GlyphBitmap& mask, GxPoint corner, GxPoint size);

  void DescribeTextPaint(DvTextPaint& paint);
  bool SendText(DvTextArgs& args, const TextRun& run, size_t first, size_t count);
  bool SendVerticalForm(DvTextArgs& args, const TextRun& run, size_t index);
  char32_t CharacterOf(const GlyphInfo& glyph) const;

  DvContext& context_;
  ImageLimits image_limits_;
  bool grab_icc_jpeg_ = false;
  DeviceFont device_font_;

  std::optional<ConvertedColor> fill_color_;
  std::optional<ConvertedColor> stroke_color_;
  std::optional<GxMatrix> stroke_ctm_;
  std::optional<GxRect> clip_box_;  // of the clip last set, which limits what a request costs
  bool in_pattern_fill_ = false;
  // For each group open, whether it knocks out, which makes what is painted in it cost more.
  std::vector<bool> knockout_groups_;
  int glyph_depth_ = 0;
  ReducedMasks reduced_masks_;    // of this page
  ReducedImages reduced_images_;  // the same
  DvGlyphArgs open_glyph_;
};

}  // namespace veltrip
