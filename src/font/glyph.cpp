/*
 * Builds glyph outlines contour by contour, maps them, and replays them into a path. The three
 * vectors advance together through Add, and the readers rely on what CloseContour ensures: a
 * contour's last point repeats its first.
 */
#include "font/glyph.h"

#include "geometry/pth.h"

namespace veltrip {

void GlyphOutline::AppendTo(Pth& path, const GxMatrix& matrix) const {
  const auto point = [&](size_t index) {
    return matrix.Transform(points[index].ToPoint() * (1.0 / kGlyphSubpixels));
  };
  size_t next = 0;
  for (const int32_t size : contour_sizes) {
    const size_t end = next + size;
    path.MoveTo(point(next++));
    while (next < end) {
      if (tags[next] == GlyphTag::kCubic) {
        path.CurveTo(point(next), point(next + 1), point(next + 2));
        next += 3;
      } else {
        if (next + 1 < end) path.LineTo(point(next));  // the close draws the last line
        ++next;
      }
    }
    path.ClosePath();
  }
}

GlyphOutline GlyphOutline::Transformed(const GxMatrix& matrix) const {
  GlyphOutline result = *this;
  // The translation is in pixels but the points are in 26.6, so it is scaled by 64 and added
  // before the single rounding.
  const GxPoint shift = matrix.Origin() * kGlyphSubpixels;
  for (GxIPt& point : result.points)
    point = GxIPt::Round(matrix.DTransform(point.ToPoint()) + shift);
  result.UpdateBox();
  return result;
}

void GlyphOutline::UpdateBox() {
  box = {};
  if (points.empty()) return;
  const auto pixel = [](GxIPt point) { return point.ToPoint() * (1.0 / kGlyphSubpixels); };
  const GxPoint first = pixel(points.front());
  // Starting from the first point keeps the origin out of the box unless the glyph reaches it.
  box = {first.x, first.y, first.x, first.y};
  for (const GxIPt point : points) box.Include(pixel(point));
}

void GlyphOutline::MoveTo(GxIPt point) {
  CloseContour();
  contour_sizes.push_back(0);
  Add(point, GlyphTag::kOnCurve);
}

void GlyphOutline::CurveTo(GxIPt control1, GxIPt control2, GxIPt end) {
  for (const GxIPt point : {control1, control2, end}) Add(point, GlyphTag::kCubic);
}

void GlyphOutline::CloseContour() {
  if (contour_sizes.empty()) return;
  const GxIPt start = points[points.size() - contour_sizes.back()];
  // A lone point is doubled too, giving a contour of size 2. Closing again adds nothing.
  if (points.back() != start || contour_sizes.back() == 1) LineTo(start);
}

// Needs a contour opened by MoveTo, whose size it counts up.
void GlyphOutline::Add(GxIPt point, GlyphTag tag) {
  points.push_back(point);
  tags.push_back(tag);
  ++contour_sizes.back();
}

size_t GlyphOutline::MemorySize() const {
  return sizeof(*this) + points.size() * (sizeof(GxIPt) + sizeof(GlyphTag)) +
         contour_sizes.size() * sizeof(int32_t);
}

}  // namespace veltrip
