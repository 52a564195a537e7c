// The interfaces of the plug-ins to which a canvas hands its rendering. Their geometry is in device
// space, and they read colours and other attributes from the state that they are given.
#pragma once

#include <optional>
#include <span>

#include "raster/canvas/tk_canvas.h"

namespace veltrip {

class ClrPat;
struct PdfTileInfo;

// The raster back end.
class tk_VAL {
 public:
  virtual ~tk_VAL() = default;

  virtual void Open() = 0;
  virtual void Close() = 0;
  // Sizes the page, and sets the canvas's matrix to that of the device.
  virtual void SetTargetSize(tk_Canvas& canvas, int width, int height) = 0;
  virtual void EraseWhite() = 0;
  virtual void EraseClear() = 0;
  virtual void FlattenPage() = 0;
  virtual void ShowPage() {}

  virtual void ResetClip() = 0;
  // The path never changes afterwards, and clips by its own rule.
  virtual void AddClip(const Ref<tk_Path>& path) = 0;

  // Open subpaths count as closed.
  virtual void Fill(const tk_GState& state, const tk_Path& path) = 0;
  // False declines, and the canvas fills the stroke's outline instead.
  virtual bool Stroke(const tk_GState& state, const tk_Path& path) = 0;
};

class tk_IMG {
 public:
  virtual ~tk_IMG() = default;

  virtual tk_ImageCaps GetCaps() const = 0;
  // Whether the image was drawn.
  virtual bool DrawImage(tk_Canvas& canvas, Image& image, const tk_ImagePlace& place,
                         const tk_TwoColors* colors) = 0;
  // A short cut for coverage that lies pixel on pixel, its first at `corner`. False declines.
  // With `same_paint` the state's paint is what the last coverage that this took was painted
  // with, and nothing has been drawn since.
  virtual bool DrawCoverage(const tk_GState&, const tk_Coverage&, GxIPt /*corner*/,
                            bool /*same_paint*/) {
    return false;
  }
};

struct tk_TextRun {
  std::span<const uint8_t> codes;
  std::span<const GxPoint> origins;  // of each glyph, and the point after the last
  bool char_spaced = false;
  bool word_spaced = false;
};

class tk_TXT {
 public:
  virtual ~tk_TXT() = default;

  virtual void BeginText(tk_Canvas&) {}
  // False declines, and the canvas draws the glyphs' shapes instead.
  virtual bool ShowText(tk_Canvas& canvas, const tk_TextRun& run) = 0;
  virtual void EndText(tk_Canvas&) {}
  // The font in which to draw declined text; null for the state's.
  virtual Ref<Fnt> GetSubstituteFont(tk_Canvas&) { return nullptr; }
};

// Transparency. Each beginning that answered true gets its own end, innermost first.
class tk_XPC {
 public:
  virtual ~tk_XPC() = default;

  virtual bool BeginGroup(const tk_GroupSpec& spec) = 0;
  virtual void EndGroup(const tk_GState& state) = 0;
  virtual bool BeginSoftMask(const tk_SoftMaskSpec& spec) = 0;
  virtual Ref<tk_SoftMask> EndSoftMask() = 0;
};

// A rendered cell of a tiling pattern.
class tk_PatternDesc : public Generic {
  GCO_CLASS(tk_PatternDesc, Generic);
};

// A tiling pattern as one fill uses it.
struct tk_Tiling {
  const ClrPat& space;
  GxMatrix to_device;  // from pattern space
  GxPoint step;
};

// The pattern paints itself as it would on the page, and one period of that is led into the cell.
struct tk_CellPlace {
  GxRect cell;
  GxMatrix to_cell;  // from device space
};

class tk_PAT {
 public:
  virtual ~tk_PAT() = default;

  // Whether rendering the cell again would give the same pixels.
  virtual bool IsValidFor(const tk_PatternDesc& cell, const tk_Tiling& tiling) const = 0;
  // Directs drawing into a new cell; none when that cannot be done.
  virtual std::optional<tk_CellPlace> BeginCell(const tk_Tiling& tiling) = 0;
  virtual Ref<tk_PatternDesc> EndCell() = 0;
  virtual void Fill(const tk_GState& state, const tk_Path& path, const tk_PatternDesc& cell,
                    const tk_Tiling& tiling) = 0;
};

// Smooth shading.
class tk_GRD {
 public:
  virtual ~tk_GRD() = default;

  virtual bool BeginShade(ShadingType type) = 0;
  // Three or four corners, in order around the piece.
  virtual void ShadePiece(const tk_GState& state, std::span<const tk_ShadeVertex> corners) = 0;
  virtual void EndShade() {}
};

}  // namespace veltrip
