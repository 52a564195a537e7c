/*
 * Copies a GlyphOutline into the form FreeType takes and scan-converts it into a bitmap.
 * RasterizeGlyph runs the whole path: it takes whole pixel bounds from the outline's box, builds
 * an FtOutline and an FtGrayMap of that size, shifts the shape to the map's corner, renders, and
 * moves the pixels out. The outline's box must therefore be current before the call. FtOutline
 * changes its own copy of the points, so the source outline stays as it was.
 */
#include "font/ft_outline.h"

#include <freetype/freetype.h>
#include <freetype/ftbbox.h>
#include <freetype/ftoutln.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "runtime/error.h"

namespace veltrip {
namespace {

constexpr int kFullGrayLevels = 256;
constexpr double kFixedOne = 65536;

FT_Pixel_Mode PixelMode(int depth) {
  switch (depth) {
    case 1:
      return FT_PIXEL_MODE_MONO;
    case 2:
      return FT_PIXEL_MODE_GRAY2;
    case 4:
      return FT_PIXEL_MODE_GRAY4;
    default:
      return FT_PIXEL_MODE_GRAY;
  }
}

}  // namespace

FtGrayMap::FtGrayMap(int width, int rows, int gray_levels, int row_alignment) {
  RT_ASSERT(gray_levels < 3 || gray_levels == 4 || gray_levels == 16 ||
            gray_levels == kFullGrayLevels);
  const int alignment = std::max(row_alignment, 1);
  bitmap_.width = width;
  bitmap_.rows = rows;
  // The level count is a power of two here, so its trailing zeros are the bits per pixel: 16 gives
  // 4, 256 gives 8.
  bitmap_.depth = gray_levels < 3 ? 1 : std::countr_zero(static_cast<unsigned>(gray_levels));
  // Bits are rounded up to bytes, then bytes to the alignment: 10 pixels at depth 1 with alignment
  // 4 take 2 bytes, padded to 4.
  bitmap_.pitch = ((width * bitmap_.depth + 7) / 8 + alignment - 1) / alignment * alignment;
  bitmap_.pixels.resize(static_cast<size_t>(rows) * bitmap_.pitch);
}

void FtGrayMap::Clear() { std::ranges::fill(bitmap_.pixels, 0); }

void FtGrayMap::Invert() {
  for (uint8_t& byte : bitmap_.pixels) byte = ~byte;
}

// The span covers the whole pitch, padding included, and points into the map's own pixels.
std::span<uint8_t> FtGrayMap::Row(int row) {
  RT_ASSERT(row >= 0 && row < bitmap_.rows);
  return std::span(bitmap_.pixels).subspan(static_cast<size_t>(row) * bitmap_.pitch, bitmap_.pitch);
}

// `outline` holds raw pointers into the three vectors, so these must not grow once it is set up.
// Their element types are taken from FT_Outline, so that the pointers fit however FreeType
// declares them.
struct FtOutline::Data {
  std::vector<FT_Vector> points;
  std::vector<std::remove_pointer_t<decltype(FT_Outline::tags)>> tags;
  std::vector<std::remove_pointer_t<decltype(FT_Outline::contours)>> contour_ends;
  FT_Outline outline{};
};

FtOutline::FtOutline(std::unique_ptr<Data> data) : data_(std::move(data)) {}
// Defined here because deleting Data needs its complete type.
FtOutline::~FtOutline() = default;

std::unique_ptr<FtOutline> FtOutline::New(const GlyphOutline& outline) {
  if (outline.points.size() > FT_OUTLINE_POINTS_MAX) return nullptr;
  auto data = std::make_unique<Data>();
  data->points.reserve(outline.points.size());
  data->tags.reserve(outline.points.size());
  int curve_points = 0;
  for (size_t i = 0; i < outline.points.size(); ++i) {
    // The counter moves only on cubic points, and every third one is the end of its curve, which
    // FreeType wants tagged as on the curve: three cubic points become control, control, on.
    const bool control = outline.tags[i] == GlyphTag::kCubic && ++curve_points % 3 != 0;
    data->points.push_back({outline.points[i].x, outline.points[i].y});
    data->tags.push_back(control ? FT_CURVE_TAG_CUBIC : FT_CURVE_TAG_ON);
  }
  int end = -1;
  // FreeType wants the index of each contour's last point: sizes 4 and 5 give 3 and 8.
  for (const int32_t size : outline.contour_sizes) data->contour_ends.push_back(end += size);
  data->outline.n_contours = data->contour_ends.size();
  data->outline.n_points = data->points.size();
  data->outline.points = data->points.data();
  data->outline.tags = data->tags.data();
  data->outline.contours = data->contour_ends.data();
  data->outline.flags =
      FT_OUTLINE_HIGH_PRECISION | (outline.even_odd ? FT_OUTLINE_EVEN_ODD_FILL : 0);
  return std::unique_ptr<FtOutline>(new FtOutline(std::move(data)));
}

void FtOutline::Translate(int32_t dx, int32_t dy) { FT_Outline_Translate(&data_->outline, dx, dy); }

void FtOutline::Transform(double xx, double xy, double yx, double yy) {
  // FreeType's matrices are 16.16 fixed point, so 0.5 becomes 32768.
  const auto fixed = [](double value) -> FT_Fixed { return TruncateToPixel(value * kFixedOne); };
  const FT_Matrix matrix = {fixed(xx), fixed(xy), fixed(yx), fixed(yy)};
  FT_Outline_Transform(&data_->outline, &matrix);
}

GxIRect FtOutline::GetBBox() const {
  FT_BBox box{};
  FT_Outline_Get_BBox(&data_->outline, &box);
  // Nothing is scaled here; the result stays in 26.6 units.
  return {TruncateToPixel(box.xMin), TruncateToPixel(box.yMin), TruncateToPixel(box.xMax),
          TruncateToPixel(box.yMax)};
}

void FtOutline::Render(const FtLibrary& library, FtGrayMap& map) const {
  GlyphBitmap& bitmap = map.GetBitmap();
  FT_Bitmap target{};
  target.rows = bitmap.rows;
  target.width = bitmap.width;
  target.pitch = bitmap.pitch;
  target.buffer = bitmap.pixels.data();
  target.num_grays = 1 << bitmap.depth;
  target.pixel_mode = PixelMode(bitmap.depth);
  const bool supported = bitmap.depth == 1 || bitmap.depth == 8;
  // Depths 2 and 4 are not rendered and leave a clear map. Clearing after an error also removes
  // whatever was drawn before it.
  if (!supported || FT_Outline_Get_Bitmap(library.get(), &data_->outline, &target) != 0)
    map.Clear();
}

std::shared_ptr<GlyphBitmap> RasterizeGlyph(const FtLibrary& library, const GlyphOutline& outline,
                                            int depth, int row_alignment) {
  RT_ASSERT(depth == 1 || depth == 8);
  // Rounding outward keeps partly covered edge pixels: x from -0.5 to 10.2 gives left -1 and width
  // 12.
  const int32_t left = FloorToPixel(outline.box.x0);
  const int32_t bottom = FloorToPixel(outline.box.y0);
  const int32_t width = CeilToPixel(outline.box.x1) - left;
  const int32_t rows = CeilToPixel(outline.box.y1) - bottom;
  if (width > kMaxGlyphBitmapSize || rows > kMaxGlyphBitmapSize) return nullptr;
  const std::unique_ptr<FtOutline> shape = FtOutline::New(outline);
  if (!shape) return nullptr;

  FtGrayMap map(width, rows, 1 << depth, row_alignment);
  // A blank glyph skips the rendering but still gets a bitmap, so null is left to mean that none
  // can be made.
  if (map.GetSize() != 0) {
    shape->Translate(-left * kGlyphSubpixels, -bottom * kGlyphSubpixels);
    shape->Render(library, map);
  }
  auto bitmap = std::make_shared<GlyphBitmap>(std::move(map.GetBitmap()));
  bitmap->left = left;
  // With bottom -3 and 11 rows the top is 8. The advances stay zero.
  bitmap->top = bottom + rows;
  return bitmap;
}

}  // namespace veltrip
