// Turns polygons into rows of coverage runs by exact area, on a grid of 1/256 pixel.
// A pixel's coverage does not depend on the box it is asked for, so bands equal the whole page.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "geometry/paint_style.h"
#include "geometry/rect.h"
#include "graphics/dv_progress.h"
#include "raster/agg/pixel.h"
#include "runtime/memory.h"

namespace veltrip {

// Maps the share of a pixel that a shape covers to the coverage it is painted with.
class CoverageCurve {
 public:
  // The gammas that are no exponents.
  static constexpr double kLinear = 0;
  static constexpr double kThreshold = -1;  // at least half covered is painted, fully
  static constexpr double kAnyCover = -2;   // touched is painted, fully

  explicit CoverageCurve(double gamma = kLinear);

  // The curve that paints fully whatever this one paints at all.
  CoverageCurve Binary() const;

  uint8_t operator[](uint32_t share) const { return table_[share]; }
  // At a share that may be negative, or more than full, and then counts as its size, at most full.
  uint8_t AtSignedShare(int32_t share) const {
    constexpr uint32_t kLast = 2 * kFullCover + 1;
    return by_signed_share_[std::min(static_cast<uint32_t>(share + kFullCover + 1), kLast)];
  }

 private:
  void FillSignedShares();

  std::array<uint8_t, kFullCover + 1> table_{};
  std::array<uint8_t, 2 * (kFullCover + 1)> by_signed_share_{};  // from -256 on
};

struct RunRow {
  int y = 0;
  std::span<const CoverRun> runs;  // left to right, none with coverage 0
};

// Add the polygons after Reset; then Rewind, and take the rows top to bottom.
class ScanConverter {
 public:
  // Forgets all polygons. Only pixels within the box will be reported. Points are in the raster's
  // frame again.
  void Reset(const GxIRect& box);

  // Where the page lies in the raster, which may be a band of the page.
  void SetPageBox(const GxIRect& page) {
    page_box_ = page;
    page_origin_ = {page.x0, page.y0};
  }
  GxIPt page_origin() const { return page_origin_; }
  // Until the next Reset, points are measured from the page's origin. Floating point rounds alike
  // only at alike offsets, so a path is best walked where the page has it, and moved onto the
  // raster once its points are whole subpixels: then each band of a page draws it as the whole page
  // does.
  void UsePageFrame() { frame_ = page_origin_; }
  // The box, in the frame of the points.
  GxRect FramedBox() const;
  // The page's box in the frame of the points, which every band of the page shares; the box where
  // no page was given.
  GxRect FramedPageBox() const;

  // Starts a polygon and closes the one before. Raises LimitCheck for too many edges.
  void MoveTo(GxPoint point);
  void LineTo(GxPoint point);
  void AddPolygon(std::span<const GxPoint> corners);

  const GxIRect& box() const { return box_; }

  // Answers a box that holds all the runs to come; the curve must outlive them.
  GxIRect Rewind(FillRule rule, const CoverageCurve& curve);
  // The next row that has runs, valid until the next call.
  bool NextRow(RunRow& row);
  // After Rewind: whether the polygon is a rectangle along the axes.
  bool IsBox() const { return is_box_; }

  // Where a step is counted for each strip of rows drawn, so that the host hears of a shape that
  // takes long to draw, and may stop it; borrowed. Null for none.
  void SetProgress(DvProgress* progress) { progress_ = progress; }
  DvProgress* progress() const { return progress_; }

 private:
  GxPoint InRaster(GxPoint point) const;
  GxIPt Fixed(GxPoint point) const;

  // From top to bottom, in subpixels.
  struct Edge {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t winding = 0;  // any count once equal edges are merged
  };

  // What the edges that cross one pixel add to it and to all pixels on its right. The sums wrap,
  // which only the most absurd overlap can make them do.
  struct Cell {
    uint32_t cover = 0;
    uint32_t area = 0;
  };

  // The cells of one row, and a bit for each that is in use.
  struct CellRow {
    Cell* cells = nullptr;
    uint64_t* marks = nullptr;

    void Add(uint32_t column, uint32_t height, int32_t x_sum) const;
  };

  void Close();
  void AddFarLine(GxPoint from, GxPoint to);
  void AddEdge(GxIPt from, GxIPt to, std::vector<Edge>& edges);
  void MergeFarEdges();
  void MergeLeftEdges();

  void ClearUnswept();
  void SortEdgesIntoStrips();
  void LoadStrip();
  void DrawEdge(const Edge& edge);
  void DrawUpright(const Edge& edge);
  void DrawAcross(const CellRow& row, int32_t left, int32_t right, int32_t height, uint32_t winding,
                  int64_t rise) const;
  CellRow RowOfStrip(int y);
  template <FillRule kRule>
  size_t Sweep(const CellRow& row);
  template <FillRule kRule>
  size_t SweepBoxRow(int y);

  GxIRect box_;
  GxIRect reach_;  // of the edges, in subpixels
  std::vector<Edge> edges_;
  std::vector<Edge> far_edges_;   // pieces of lines that leave the grid, until Rewind merges them
  std::vector<Edge> left_edges_;  // wholly left of the box, cut to its rows, until Rewind
  struct EdgeEnd {
    int32_t y = 0;
    int32_t winding = 0;  // added at the top, taken away at the bottom
  };
  std::vector<EdgeEnd> left_ends_;
  GxPoint start_;
  GxPoint current_;
  GxIPt current_fixed_;
  std::optional<GxIRect> page_box_;
  GxIPt page_origin_;
  GxIPt frame_;  // the origin of the points, in the raster
  bool current_is_near_ = true;

  // The sweep takes a strip of rows at a time, so that its cells stay in the processor's cache.
  FillRule rule_ = FillRule::kNonZero;
  const CoverageCurve* curve_ = nullptr;
  GxIRect area_;
  bool is_box_ = false;  // the polygon is a rectangle along the axes
  bool has_strips_ = false;
  int strip_shift_ = 0;  // a strip has 2 to this power rows
  int strip_y0_ = 0;
  int strip_y1_ = 0;
  int next_y_ = 0;
  size_t words_per_row_ = 0;
  std::vector<uint32_t> strip_ends_;  // in `sorted_`, for each strip
  std::vector<uint32_t> sorted_;      // edge numbers by first strip
  std::vector<uint32_t> active_;
  Buffer<Cell> cells_;  // all zero between sweeps, like `marks_`
  std::vector<uint64_t> marks_;
  std::vector<CoverRun> runs_;
  size_t run_count_ = 0;
  DvProgress* progress_ = nullptr;
};

}  // namespace veltrip
