// Turns outlines into pixels with FreeType's scan converter, for fonts that FreeType reads and for
// those whose glyphs the PostScript interpreter builds itself.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "font/ft_library.h"
#include "font/glyph.h"

namespace veltrip {

// A bitmap to render into; it starts clear.
class FtGrayMap {
 public:
  // Fewer than 3 levels give one bit for a pixel; otherwise there must be 4, 16 or 256.
  FtGrayMap(int width, int rows, int gray_levels, int row_alignment);

  void Clear();
  void Invert();
  std::span<uint8_t> Row(int row);
  int GetPitch() const { return bitmap_.pitch; }
  size_t GetSize() const { return bitmap_.pixels.size(); }
  GlyphBitmap& GetBitmap() { return bitmap_; }

 private:
  GlyphBitmap bitmap_;
};

// An outline in the form that FreeType takes. Coordinates are 26.6.
class FtOutline {
 public:
  // Null when the outline has more points or contours than FreeType can count.
  static std::unique_ptr<FtOutline> New(const GlyphOutline& outline);
  ~FtOutline();

  void Translate(int32_t dx, int32_t dy);
  // Maps (x, y) to (xx x + xy y, yx x + yy y).
  void Transform(double xx, double xy, double yx, double yy);
  // Of the curves themselves, not of their control points.
  GxIRect GetBBox() const;
  // With the origin at the map's lower left corner. On failure the map is clear.
  void Render(const FtLibrary& library, FtGrayMap& map) const;

 private:
  struct Data;
  explicit FtOutline(std::unique_ptr<Data> data);

  std::unique_ptr<Data> data_;
};

// The bitmap that just holds the outline, at depth 1 or 8 and with rows padded to `row_alignment`
// bytes. Null when the glyph is too large for one.
std::shared_ptr<GlyphBitmap> RasterizeGlyph(const FtLibrary& library, const GlyphOutline& outline,
                                            int depth, int row_alignment = 1);

}  // namespace veltrip
