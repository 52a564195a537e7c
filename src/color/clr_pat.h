// The Pattern space, whose colour is a pattern that paints itself. Each interpreter derives its
// own; a device that can repeat a cell or paint a shading asks here for what it needs.
#pragma once

#include <cstdint>
#include <optional>

#include "color/clr.h"
#include "geometry/matrix.h"
#include "geometry/paint_style.h"

namespace veltrip {

class ImageSource;
class Pth;
class ShaderSpec;

enum class PatternPaintType : int32_t { kNotTiling = 0, kColored = 1, kUncolored = 2 };

// A tiling pattern as a device sees it. In pattern space there is a cell at every whole multiple
// of the steps, and each is clipped to BBox.
struct PdfTileInfo {
  Generic* Pattern = nullptr;  // borrowed; the key under which a rendered cell may be kept
  GxRect BBox;
  double XStep = 0;  // positive
  double YStep = 0;
  GxMatrix PatternMatrix;  // pattern space to the default user space of the page or form
  GxMatrix DeviceMatrix;   // pattern space to device space, as the requests of this fill use it
  PatternPaintType PaintType = PatternPaintType::kColored;
};

class ClrPat : public Clr {
  GCO_CLASS(ClrPat, Clr);

 public:
  // Paints the inside of a device-space path with the pattern, within the current clip.
  virtual void FillPath(const Pth& path, FillRule rule) = 0;

  // For a device that renders one cell and repeats it: as FillPath, but the page's clip, alpha,
  // blend mode and soft mask do not apply, and every cell is really drawn.
  virtual void FillPathUnclipped(const Pth& path, FillRule rule) = 0;

  virtual PatternPaintType GetPaintType() const = 0;
  // None unless the pattern is a tiling one.
  virtual std::optional<PdfTileInfo> GetTileInfo() const = 0;
  // Borrowed; null unless the pattern is a shading.
  virtual ShaderSpec* GetShadingSpec() const = 0;
  // The image that a cell consists of, and the matrix from its pixels to device space; null when
  // the cell is anything else.
  virtual Ref<ImageSource> GetCellImage(GxMatrix* to_device) = 0;

  // The space in which an uncoloured pattern's colour is given; null when there is none.
  Clr* GetUnderlying() const { return underlying_.get(); }

  using Clr::GetBase;
  Clr* GetBase() override { return underlying_ ? underlying_.get() : this; }
  // A pattern equals only itself.
  bool IsSameColor(const Clr& other) const override { return this == &other; }
  void SetColorMode(ColorMode mode) override;

  // A pattern has no single colour: these raise AbstractMethod.
  void SetRgb(const RgbColor& rgb) override;
  double GetGray() const override;
  RgbColor GetRgb() const override;
  CmykColor GetCmyk() const override;

 protected:
  // The components are the underlying space's, and SetValues reaches it; none without one.
  explicit ClrPat(Ref<Clr> underlying);
  // The copy has a clone of the underlying space.
  ClrPat(const ClrPat& other);

  void Resolve() override;

 private:
  Ref<Clr> underlying_;
};

}  // namespace veltrip
