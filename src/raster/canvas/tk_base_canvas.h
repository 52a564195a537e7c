// The canvas that hands its rendering to plug-ins, and does in simpler operations what they
// decline: strokes as outlines, patterns cell by cell, text as glyph shapes.
#pragma once

#include <memory>
#include <vector>

#include "raster/canvas/tk_canvas.h"
#include "raster/canvas/tk_plugins.h"
#include "raster/canvas/tk_txt_emu.h"

namespace veltrip {

// Only the back end is required. The others may refer to it: it is destroyed last.
struct tk_Plugins {
  std::unique_ptr<tk_VAL> val;
  std::unique_ptr<tk_IMG> img;
  std::unique_ptr<tk_TXT> txt;
  std::unique_ptr<tk_XPC> xpc;
  std::unique_ptr<tk_PAT> pat;
  std::unique_ptr<tk_GRD> grd;
};

class tk_BaseCanvas : public tk_Canvas {
 public:
  explicit tk_BaseCanvas(tk_Plugins plugins);

  void Open() final { plugins_.val->Open(); }
  void Close() final;
  void SetPageSize(int width, int height) final;
  void ResizePage(int width, int height) final;
  void EraseWhite() final { plugins_.val->EraseWhite(); }
  void EraseClear() final { plugins_.val->EraseClear(); }
  void ShowPage() final;
  tk_ImageCaps GetImageCaps() const final { return plugins_.img->GetCaps(); }

  void Fill(FillRule rule) final;
  void Stroke() final;
  void FillStroke(FillRule rule) final;

  bool DrawImage(Image& image, const tk_ImagePlace& place,
                 const tk_TwoColors* colors = nullptr) final;
  void DrawCoverage(const tk_Coverage& coverage, const GxMatrix& matrix, bool same_paint) final;

  void BeginText() final;
  void ShowText(std::span<const uint8_t> codes) final;
  void EndText() final;

  bool BeginGroup(const tk_GroupSpec& spec) final;
  void EndGroup() final;
  bool BeginSoftMask(const tk_SoftMaskSpec& spec) final;
  Ref<tk_SoftMask> EndSoftMask() final;
  void Unwind() final;

  bool Shade(ShadingType type) final;
  void ShadeTriangle(std::array<tk_ShadeVertex, 3> corners) final { ShadePiece(corners); }
  void ShadeQuad(std::array<tk_ShadeVertex, 4> corners) final { ShadePiece(corners); }
  void EndShade() final;

  // Whether a pattern's cell is being rendered.
  bool IsInCell() const;

 protected:
  tk_VAL& back_end() const { return *plugins_.val; }

 private:
  enum class FrameKind { kGroup, kSoftMask, kCell };

  // A raster that has been opened over the page, and the soft mask that it put aside.
  struct Frame {
    FrameKind kind = FrameKind::kGroup;
    Ref<tk_SoftMask> outer_mask;
  };

  void ApplyClip();
  void PaintFill(FillRule rule);
  void StrokeByOutline();
  void FillWithPattern(ClrPat& pattern);
  Ref<tk_PatternDesc> FindCell(ClrPat& pattern, Generic& key, const tk_Tiling& tiling);
  Ref<tk_PatternDesc> RenderCell(ClrPat& pattern, const tk_Tiling& tiling);
  bool OfferText(const tk_TextRun& run);
  void ShadePiece(std::span<tk_ShadeVertex> corners);

  bool OpenFrame(FrameKind kind, FunctionRef<bool()> begin);
  bool CloseFrame(FrameKind kind);
  void UnwindOpenings();

  tk_Plugins plugins_;
  tk_TXTEmu text_emulation_;
  bool text_emulated_ = false;
  bool coverage_paint_ready_ = false;  // the last coverage was painted by the image plug-in
  std::vector<Frame> frames_;
};

}  // namespace veltrip
