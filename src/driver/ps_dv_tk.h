// The library's page driver: it turns requests into operations of the renderer's canvas, which
// draws into the target's image buffer. It has no fonts, so text arrives as masks or outlines.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "driver/ps_dv.h"
#include "veltrip/veltrip.h"

namespace veltrip {

class ImageBuffer;
class tk_AggOut;
class tk_Path;
struct PdfTileInfo;
struct tk_Overprint;

class PsDvTk final : public PsDv {
  GCO_CLASS(PsDvTk, PsDv);

 public:
  // Becomes the context's driver, and tells the thread's colour manager the buffer's model. Raises
  // RangeCheck for pixels that the renderer cannot paint.
  static Ref<PsDvTk> New(DvContext& context, ImageBuffer& buffer, int x_resolution,
                         int y_resolution);
  ~PsDvTk() override;

  // `page` is where the page lies, y upward from the bottom of the buffer. Requests are in the
  // buffer's pixels, or with `in_page_space` in those of the whole page, which the driver moves
  // onto the buffer.
  void SetBandRect(const GxRect& page, bool in_page_space = false);
  // These take effect when the device is opened.
  void SetDeviceClip(const GxRect& clip) { device_clip_ = clip; }
  // VELTRIP_OPTION_ bits; answers the previous ones.
  int SetOptions(int options) { return std::exchange(options_, options); }
  void SetTextCallback(RipTextCallback callback, void* data);

  void SetAlphaMode(bool transparent, bool flattened);
  void SetOverprintMode(bool simulate) {
    simulate_overprint_ = simulate;
    glyph_paint_.reset();
  }

  DvAnswer Open(DvCaps& caps) override;
  DvAnswer Page(const DvPageArgs& args) override;
  DvAnswer Close() override;
  DvAnswer Clip(const DvClipArgs& args) override;
  DvAnswer Line(const DvLineArgs& args) override;
  DvAnswer Poly(const DvPolyArgs& args) override;
  DvAnswer TilePattern(const DvTilePatternArgs& args) override;
  DvAnswer Shade(DvShadeArgs& args) override;
  DvAnswer TextData(const DvTextDataArgs& args) override;
  DvAnswer GlyphMask(const DvGlyphMaskArgs& args) override;
  DvAnswer ImgStr(const DvImageArgs& args) override;
  DvAnswer ImageObject(const DvImageArgs& args) override;
  DvAnswer BeginGroup(const DvGroupArgs& args) override;
  DvAnswer EndGroup() override;
  DvAnswer BeginSoftMask(const DvBeginSoftMaskArgs& args) override;
  DvAnswer EndSoftMask(DvSoftMaskArgs& args) override;
  DvAnswer SetSoftMask(const DvSoftMaskArgs& args) override;
  void EraseWhite() override;
  void EraseClear() override;
  void Unwind() override;

 private:
  // Whether zeros of a CMYK colour may leave their channels alone when it overprints.
  enum class OverprintMode : bool { kIgnored, kHonoured };

  // A clip path of the last request, and the canvas's form of it.
  struct KnownClip {
    ClipPath sent;
    Ref<tk_Path> path;
  };

  PsDvTk(ImageBuffer& buffer, int x_resolution, int y_resolution);

  void DescribeCapabilities(DvCaps& caps) const;
  void AdoptCanvasModel();
  void AdoptModel(ColorModel model, int components);
  void BeginPage();

  // What a glyph mask sets the canvas's paint from. The glyphs of a run mostly share it, and
  // while no other request comes between them the canvas keeps what the first one set.
  struct GlyphPaint {
    DvColor color{};
    float alpha = 1;
    BlendMode blend_mode{};
    float fill_alpha = 1;
    float stroke_alpha = 1;
    bool overprint = false;
    bool overprint_mode = false;
    Ref<Clr> color_space;  // held, so that no other space can take its place unseen

    static GlyphPaint Of(const DvGlyphMaskArgs& args, const DvState& state);
    bool Matches(const DvGlyphMaskArgs& args, const DvState& state) const;
  };

  void Receive(DvRequest request) override;
  void PreparePaint(OverprintMode mode);
  tk_Overprint SubtractiveOverprint(const Clr& painted, bool nonzero_only) const;
  ColorValues ToValues(const DvColor& color) const;
  void SetFill(const DvColor& color, double alpha);
  void LoadPath(const Pth* path);
  void PrepareFill(const DvPolyArgs& args);
  bool CanTile(const PdfTileInfo& tile) const;

  const std::unique_ptr<tk_AggOut> canvas_;
  const GxIPt resolution_;
  const GxIPt raster_size_;
  GxRect page_rect_;               // reaches beyond the buffer when that is a band
  std::optional<GxRect> visible_;  // the buffer in device space, once placed
  double shade_reach_ = 0;         // of a gradient's pieces beyond their outlines, in pixels
  GxIPt device_origin_;
  bool open_ = false;
  std::optional<GxRect> device_clip_;
  int options_ = 0;
  RipTextCallback text_callback_ = nullptr;
  void* text_callback_data_ = nullptr;

  const Ref<Clr> device_space_;
  // Of the raster being drawn: while a soft mask is open, not always the device's.
  ColorModel model_ = ColorModel::kUnknown;
  Ref<Clr> paint_space_;
  std::vector<ColorModel> models_below_groups_;  // of the groups that are open

  bool simulate_overprint_ = true;
  bool overprint_darkens_ = false;
  const bool translated_patterns_;
  std::vector<KnownClip> clips_;
  std::optional<GlyphPaint> glyph_paint_;  // that the canvas paints with now
};

}  // namespace veltrip
