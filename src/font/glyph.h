// The shapes that a font hands out: glyph outlines and glyph bitmaps, in device pixels.
// They are immutable and shared with the font's cache; dropping the pointer frees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/matrix.h"

namespace veltrip {

class Pth;

// Units to a pixel in 26.6 fixed point.
inline constexpr int kGlyphSubpixels = 64;

// A glyph wider or higher than this has no bitmap, and is drawn from its outline.
inline constexpr int kMaxGlyphBitmapSize = 1024;

enum class GlyphTag : uint8_t {
  kOnCurve = 0,  // starts a contour or ends a straight segment
  kCubic = 1,    // one of the two control points or the end point of a curve
};

// Closed contours in 26.6 fixed point, with the glyph origin at (0, 0) and y upward. A contour
// begins with its start point and ends with a copy of it.
struct GlyphOutline {
  std::vector<int32_t> contour_sizes;
  std::vector<GxIPt> points;
  std::vector<GlyphTag> tags;  // one for each point
  bool even_odd = false;
  GxRect box;  // holds all points; in pixels from the origin

  // Adds the contours as closed subpaths; `matrix` maps pixels from the origin to the path's space.
  void AppendTo(Pth& path, const GxMatrix& matrix) const;
  void AppendTo(Pth& path, GxPoint origin) const {
    AppendTo(path, GxMatrix::Translation(origin.x, origin.y));
  }
  // Mapped, in pixels, and rounded again.
  GlyphOutline Transformed(const GxMatrix& matrix) const;
  size_t MemorySize() const;

  // For building: a contour starts with MoveTo, which closes the one before it. After the last
  // contour come CloseContour and UpdateBox.
  void MoveTo(GxIPt point);
  void LineTo(GxIPt point) { Add(point, GlyphTag::kOnCurve); }
  void CurveTo(GxIPt control1, GxIPt control2, GxIPt end);
  void CloseContour();
  void UpdateBox();

 private:
  void Add(GxIPt point, GlyphTag tag);
};

struct GlyphBitmap {
  int32_t width = 0;
  int32_t rows = 0;
  int32_t depth = 8;      // 8: a byte of coverage for each pixel; 1: a bit, most significant first
  int32_t pitch = 0;      // bytes in a row
  int32_t left = 0;       // pixels from the origin to the left edge
  int32_t top = 0;        // pixels from the origin up to the top edge
  int32_t advance_x = 0;  // 26.6
  int32_t advance_y = 0;
  std::vector<uint8_t> pixels;  // rows from top to bottom

  // A blank glyph has an empty bitmap.
  bool IsEmpty() const { return width == 0 || rows == 0; }
  size_t MemorySize() const { return sizeof(*this) + pixels.size(); }
};

using GlyphOutlinePtr = std::shared_ptr<const GlyphOutline>;
using GlyphBitmapPtr = std::shared_ptr<const GlyphBitmap>;

}  // namespace veltrip
