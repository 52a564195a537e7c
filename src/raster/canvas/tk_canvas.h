// The renderer's drawing interface: the graphics state, and painting, images, text, transparency
// and shadings on top of it. Paths are built on GetPath(); all geometry is in user space.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "raster/canvas/tk_gs.h"

namespace veltrip {

class Function;
class Image;
enum class ShadingType : int32_t;

// Where an image goes.
struct tk_ImagePlace {
  // Maps the unit square onto the whole image; (0, 0) is where the first row starts.
  GxMatrix matrix;
  // The part of that square that the samples hold, when the image has been cropped.
  GxRect window = {0, 0, 1, 1};

  // Maps the unit square onto the samples.
  GxMatrix OfSamples() const {
    return GxMatrix{window.Width(), 0, 0, window.Height(), window.x0, window.y0} * matrix;
  }
};

// The colours of a 1-bit image's clear and set bits, in the raster's channels.
using tk_TwoColors = std::array<ColorValues, 2>;

// A byte of coverage for each pixel.
struct tk_Coverage {
  const uint8_t* data = nullptr;
  size_t stride = 0;
  int width = 0;
  int height = 0;
};

struct tk_GroupSpec {
  GxRect box;
  bool isolated = false;
  bool knockout = false;
  // The colour space in which the group blends; null for that of the raster below.
  const Clr* space = nullptr;
};

struct tk_SoftMaskSpec {
  GxRect box;
  bool luminosity = false;           // otherwise the mask is the alpha of what is drawn
  std::span<const double> backdrop;  // gray, RGB or CMYK by its size; empty for black
  Function* transfer = nullptr;
};

// A corner of a piece of a shading, with its colour in the raster's channels.
struct tk_ShadeVertex {
  GxPoint point;
  ColorValues color{};
  double alpha = 1;
};

// The samples that the raster being drawn takes.
struct tk_ImageCaps {
  ColorModel color_model = ColorModel::kRgb;
  int n_components = 3;
  int image_bpc = 8;
};

class tk_Canvas : public tk_GS {
 public:
  virtual void Open() = 0;
  virtual void Close() = 0;
  // Makes the matrix, and the default matrix, that of a page of so many pixels with y upward.
  virtual void SetPageSize(int width, int height) = 0;
  // The same, but the default matrix stays.
  virtual void ResizePage(int width, int height) = 0;
  virtual void EraseWhite() = 0;
  virtual void EraseClear() = 0;
  virtual void ShowPage() = 0;
  virtual tk_ImageCaps GetImageCaps() const = 0;

  void NewPath() { GetPath().Reset(); }
  void ReversePath() { GetPath().Reverse(); }
  void FlattenPath() { GetPath().Flatten(State().flatness); }
  // Replaces the path by the outline of its stroke.
  void StrokePath();

  // Painting empties the path.
  virtual void Fill(FillRule rule) = 0;
  virtual void Stroke() = 0;
  virtual void FillStroke(FillRule rule) = 0;

  // False when nothing was drawn. A 1-bit image takes its colours from its space and its decode
  // array unless they are given; with the colours given, an image of one 8-bit component holds
  // levels from the first to the second. 16-bit samples are big-endian.
  virtual bool DrawImage(Image& image, const tk_ImagePlace& place,
                         const tk_TwoColors* colors = nullptr) = 0;
  // Into the unit square.
  bool DrawImageDefault(Image& image) { return DrawImage(image, {}); }
  // Paints the fill colour through coverage; `matrix` maps the unit square as for an image. With
  // `same_paint` the caller has changed nothing since its last DrawCoverage, so that the paint
  // made ready for that one may serve again.
  virtual void DrawCoverage(const tk_Coverage& coverage, const GxMatrix& matrix,
                            bool same_paint) = 0;

  virtual void BeginText() = 0;
  virtual void ShowText(std::span<const uint8_t> codes) = 0;
  virtual void EndText() = 0;

  // What is drawn up to the matching end starts without clip and soft mask. After false nothing
  // has been opened; an end that does not match the latest beginning is ignored.
  virtual bool BeginGroup(const tk_GroupSpec& spec) = 0;
  // Paints the group with the fill alpha and the blend mode now set, and the clip and soft mask
  // that were in force at its beginning.
  virtual void EndGroup() = 0;
  virtual bool BeginSoftMask(const tk_SoftMaskSpec& spec) = 0;
  // Makes the mask the state's, and answers it.
  virtual Ref<tk_SoftMask> EndSoftMask() = 0;
  // Closes all that is open, painting the groups and dropping the masks.
  virtual void Unwind() = 0;

  // Whether the canvas paints the pieces of this type of shading. They follow, then EndShade.
  virtual bool Shade(ShadingType type) = 0;
  virtual void ShadeTriangle(std::array<tk_ShadeVertex, 3> corners) = 0;
  // The corners go around the quadrilateral.
  virtual void ShadeQuad(std::array<tk_ShadeVertex, 4> corners) = 0;
  virtual void EndShade() = 0;
};

}  // namespace veltrip
