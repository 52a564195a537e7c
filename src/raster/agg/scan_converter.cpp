#include "raster/agg/scan_converter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>
#include <utility>

#include "runtime/error.h"

namespace veltrip {
namespace {

constexpr int kSubpixelShift = 8;
constexpr int32_t kSubpixels = 1 << kSubpixelShift;
constexpr int32_t kSubpixelMask = kSubpixels - 1;

// Points within this many pixels of the origin fit the subpixel grid; lines are cut there.
constexpr double kNear = 1 << 21;
// Slopes are fixed-point numbers with this many bits of fraction.
constexpr int kSlopeShift = 30;
constexpr int64_t kSlopeHalf = int64_t{1} << (kSlopeShift - 1);

// Of one shape: 40 MB of them, far more than a page needs, and as many as memory can spare.
constexpr size_t kMaxEdges = size_t{1} << 21;
constexpr uint32_t kStripCells = 1 << 13;
constexpr int kMinStripShift = 3;
constexpr uint32_t kMarkBits = 64;
// Work passed to the progress callback: about a content operator's worth of edges built, or of
// rows of edges drawn.
constexpr uint64_t kEdgesPerStep = 16;
constexpr uint64_t kEdgeRowsPerStep = 32;
// The callback hears of a shape after each run of so many edges built, or drawn in one go.
constexpr size_t kEdgesPerPass = 4096;

bool IsNear(GxPoint p) { return std::fabs(p.x) <= kNear && std::fabs(p.y) <= kNear; }

// Adding the offset first makes truncation round the same way on both sides of the origin.
int32_t ToSubpixels(double value) {
  constexpr int32_t kOffset = 1 << 30;
  return static_cast<int32_t>(value * kSubpixels + (kOffset + 0.5)) - kOffset;
}

GxIPt ToSubpixels(GxPoint p) { return {ToSubpixels(p.x), ToSubpixels(p.y)}; }

double Limited(double value, double limit) {
  return std::isnan(value) ? 0 : std::clamp(value, -limit, limit);
}

GxPoint Limited(GxPoint p, double limit) { return {Limited(p.x, limit), Limited(p.y, limit)}; }

int64_t Slope(int32_t rise, int32_t run) { return rise * (int64_t{1} << kSlopeShift) / run; }

// `area` is twice the covered area in square subpixels, signed by the winding.
template <FillRule kRule>
uint8_t CoverOf(const CoverageCurve& curve, uint32_t area) {
  const int32_t signed_share = static_cast<int32_t>(area) >> (kSubpixelShift + 1);
  if constexpr (kRule == FillRule::kNonZero) return curve.AtSignedShare(signed_share);
  uint32_t share = std::abs(signed_share) % (2 * kSubpixels);
  share = std::min(share, 2 * kSubpixels - share);
  return curve[std::min<uint32_t>(share, kFullCover)];
}

// Turns the cells of a row, given from left to right, into runs of one coverage each.
template <FillRule kRule>
class RunMaker {
 public:
  RunMaker(const CoverageCurve& curve, int32_t x, CoverRun* out)
      : curve_(curve), out_(out), open_x_(x), after_(x) {}

  // A cell at column `x`, with what the edges that cross it add to it and to all on its right.
  void Add(int32_t x, uint32_t cover, uint32_t area) {
    if (x > after_) ChangeTo(after_, CoverOf<kRule>(curve_, cover_));
    cover_ += cover << (kSubpixelShift + 1);
    ChangeTo(x, CoverOf<kRule>(curve_, cover_ - area));
    after_ = x + 1;
  }

  // Ends the row at column `x1`, and answers the end of the runs.
  CoverRun* Finish(int32_t x1) {
    if (after_ < x1) ChangeTo(after_, CoverOf<kRule>(curve_, cover_));
    ChangeTo(x1, 0);
    return out_;
  }

 private:
  // The open run grows for as long as the coverage stays the same.
  void ChangeTo(int32_t x, uint8_t cover) {
    const bool changes = cover != open_cover_;
    out_->x0 = open_x_;
    out_->x1 = x;
    out_->cover = open_cover_;
    out_ += changes & (open_cover_ != 0);
    open_x_ = changes ? x : open_x_;
    open_cover_ = cover;
  }

  const CoverageCurve& curve_;
  CoverRun* out_;
  int32_t open_x_;
  uint8_t open_cover_ = 0;
  uint32_t cover_ = 0;
  int32_t after_;  // the column after the last cell
};

uint8_t CurveValue(double gamma, int share) {
  constexpr double kGammaTolerance = 1e-4;
  const double part = static_cast<double>(share) / kFullCover;
  if (share == 0) return 0;
  if (NearlyEqual(gamma, CoverageCurve::kLinear, kGammaTolerance)) return share;
  if (gamma == CoverageCurve::kThreshold) return part < 0.5 ? 0 : kFullCover;
  if (gamma == CoverageCurve::kAnyCover) return kFullCover;
  return static_cast<uint8_t>(ClampUnit(std::pow(part, gamma)) * kFullCover + 0.5);
}

}  // namespace

CoverageCurve::CoverageCurve(double gamma) {
  for (int share = 0; share <= kFullCover; ++share) table_[share] = CurveValue(gamma, share);
  FillSignedShares();
}

CoverageCurve CoverageCurve::Binary() const {
  CoverageCurve binary = *this;
  for (uint8_t& cover : binary.table_) cover = cover == 0 ? 0 : kFullCover;
  binary.FillSignedShares();
  return binary;
}

void CoverageCurve::FillSignedShares() {
  for (int i = 0; i < std::ssize(by_signed_share_); ++i)
    by_signed_share_[i] = table_[std::min(std::abs(i - (kFullCover + 1)), int{kFullCover})];
}

void ScanConverter::Reset(const GxIRect& box) {
  constexpr auto kLimit = static_cast<int32_t>(kNear);
  ClearUnswept();
  box_ = box.Intersect({-kLimit, -kLimit, kLimit, kLimit});
  reach_ = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  edges_.clear();
  far_edges_.clear();
  left_edges_.clear();
  start_ = current_ = {};
  current_fixed_ = {};
  current_is_near_ = true;
  frame_ = {};
}

// A sweep that an error cut short leaves cells behind.
void ScanConverter::ClearUnswept() {
  if (next_y_ >= strip_y1_) return;
  std::ranges::fill(cells_, Cell{});
  std::ranges::fill(marks_, 0);
  next_y_ = strip_y1_;
}

GxRect ScanConverter::FramedBox() const {
  const GxPoint origin = frame_.ToPoint();
  return box_.ToRect().Translated({-origin.x, -origin.y});
}

GxRect ScanConverter::FramedPageBox() const {
  if (!page_box_) return FramedBox();
  const GxPoint origin = frame_.ToPoint();
  return page_box_->ToRect().Translated({-origin.x, -origin.y});
}

GxPoint ScanConverter::InRaster(GxPoint point) const {
  return {point.x + frame_.x, point.y + frame_.y};
}

// The point is rounded where it lies in its frame, and moved by whole subpixels.
GxIPt ScanConverter::Fixed(GxPoint point) const {
  const GxIPt fixed = ToSubpixels(point);
  return {fixed.x + frame_.x * kSubpixels, fixed.y + frame_.y * kSubpixels};
}

void ScanConverter::MoveTo(GxPoint point) {
  Close();
  start_ = current_ = point;
  current_is_near_ = IsNear(InRaster(point));
  if (current_is_near_) current_fixed_ = Fixed(point);
}

void ScanConverter::LineTo(GxPoint point) {
  const bool near = IsNear(InRaster(point));
  const GxIPt fixed = near ? Fixed(point) : GxIPt{};
  if (near && current_is_near_) [[likely]]
    AddEdge(current_fixed_, fixed, edges_);
  else
    AddFarLine(InRaster(current_), InRaster(point));
  current_ = point;
  current_fixed_ = fixed;
  current_is_near_ = near;
}

void ScanConverter::AddPolygon(std::span<const GxPoint> corners) {
  if (corners.empty()) return;
  MoveTo(corners.front());
  for (const GxPoint corner : corners.subspan(1)) LineTo(corner);
}

void ScanConverter::Close() {
  if (current_ != start_) LineTo(start_);
}

// Breaks the line where it enters and leaves the grid, and presses the outer parts onto its border.
void ScanConverter::AddFarLine(GxPoint from, GxPoint to) {
  constexpr double kFinite = 1e15;
  from = Limited(from, kFinite);
  to = Limited(to, kFinite);
  // A line wholly above or below the grid is pressed flat onto its border, where it adds nothing.
  const bool above = std::min(from.y, to.y) > kNear && box_.y1 < kNear;
  const bool below = std::max(from.y, to.y) < -kNear && box_.y0 > -kNear;
  if (above || below) return;
  const GxPoint along = to - from;
  const auto crossing = [](double origin, double length, double border) {
    return length == 0 ? 0 : ClampUnit((border - origin) / length);
  };
  std::array<double, 4> breaks = {
      crossing(from.x, along.x, -kNear), crossing(from.x, along.x, kNear),
      crossing(from.y, along.y, -kNear), crossing(from.y, along.y, kNear)};
  std::ranges::sort(breaks);
  GxIPt last = ToSubpixels(Limited(from, kNear));
  for (const double t : breaks) {
    const GxIPt next = ToSubpixels(Limited(from + along * t, kNear));
    AddEdge(last, next, far_edges_);
    last = next;
  }
  AddEdge(last, ToSubpixels(Limited(to, kNear)), far_edges_);
}

// Pressing far points onto the border makes many far lines into the same edge, most often in
// pairs of opposite winding: a stroke far wider than the page gives thousands. Each such edge
// would be drawn down every row, so equal ones are added up first. The cells are integer sums, so
// this changes no pixel.
void ScanConverter::MergeFarEdges() {
  const auto key = [](const Edge& edge) { return std::tuple(edge.x0, edge.y0, edge.x1, edge.y1); };
  std::ranges::sort(far_edges_, {}, key);
  for (auto edge = far_edges_.begin(); edge != far_edges_.end();) {
    Edge sum = *edge;
    while (++edge != far_edges_.end() && key(*edge) == key(sum)) sum.winding += edge->winding;
    if (sum.winding != 0) edges_.push_back(sum);
  }
  far_edges_.clear();
}

// An edge wholly left of the box adds to each row that it crosses only the height by which it
// crosses it, as one on the border would; a stroke far wider than the page has hundreds of them
// beside it. Their sum over each stretch of rows between two of their ends is one edge on the
// border. The cells are integer sums, so this changes no pixel.
void ScanConverter::MergeLeftEdges() {
  if (left_edges_.empty()) return;
  left_ends_.clear();
  for (const Edge& edge : left_edges_) {
    left_ends_.push_back({edge.y0, edge.winding});
    left_ends_.push_back({edge.y1, -edge.winding});
  }
  std::ranges::sort(left_ends_, {}, &EdgeEnd::y);
  const int32_t x = box_.x0 * kSubpixels - 1;
  int32_t winding = 0;
  for (size_t i = 0; i < left_ends_.size();) {
    const int32_t y = left_ends_[i].y;
    for (; i < left_ends_.size() && left_ends_[i].y == y; ++i) winding += left_ends_[i].winding;
    if (winding != 0 && i < left_ends_.size())
      edges_.push_back({x, y, x, left_ends_[i].y, winding});
  }
  left_edges_.clear();
}

inline void ScanConverter::AddEdge(GxIPt from, GxIPt to, std::vector<Edge>& edges) {
  if (from.y == to.y) return;
  const Edge edge =
      from.y < to.y ? Edge{from.x, from.y, to.x, to.y, 1} : Edge{to.x, to.y, from.x, from.y, -1};
  if (edge.y1 <= box_.y0 * kSubpixels || edge.y0 >= box_.y1 * kSubpixels) return;
  const int32_t left = std::min(from.x, to.x), right = std::max(from.x, to.x);
  reach_ = reach_.Union({left, edge.y0, right, edge.y1});
  if (left >= box_.x1 * kSubpixels) return;
  if (edges_.size() + far_edges_.size() + left_edges_.size() == kMaxEdges)
    ERR_RaiseMsg(Error::LimitCheck, "shape has too many edges");
  std::vector<Edge>& kept = right <= box_.x0 * kSubpixels ? left_edges_ : edges;
  if (&kept == &left_edges_) {
    left_edges_.push_back({left, std::max(edge.y0, box_.y0 * kSubpixels), left,
                           std::min(edge.y1, box_.y1 * kSubpixels), edge.winding});
  } else {
    edges.push_back(edge);
  }
  if (progress_ && kept.size() % kEdgesPerPass == 0) progress_->Pass(kEdgesPerPass / kEdgesPerStep);
}

GxIRect ScanConverter::Rewind(FillRule rule, const CoverageCurve& curve) {
  Close();
  MergeFarEdges();
  MergeLeftEdges();
  rule_ = rule;
  curve_ = &curve;
  area_ = {};
  if (!edges_.empty()) {
    area_ = box_.Intersect({reach_.x0 >> kSubpixelShift, reach_.y0 >> kSubpixelShift,
                            (reach_.x1 + kSubpixelMask) >> kSubpixelShift,
                            (reach_.y1 + kSubpixelMask) >> kSubpixelShift});
  }
  if (area_.IsEmpty()) area_ = {};
  next_y_ = strip_y0_ = strip_y1_ = area_.y0;
  if (area_.IsEmpty()) return area_;

  const uint32_t width = area_.Width();
  // Within the rows of the box, as the edges left of it are cut.
  const int32_t top = box_.y0 * kSubpixels, bottom = box_.y1 * kSubpixels;
  is_box_ = edges_.size() <= 2 && std::ranges::all_of(edges_, [&](const Edge& edge) {
              return edge.x0 == edge.x1 && std::max(edge.y0, top) == std::max(reach_.y0, top) &&
                     std::min(edge.y1, bottom) == std::min(reach_.y1, bottom);
            });
  strip_shift_ = is_box_ ? 0 : std::max<int>(kMinStripShift, std::bit_width(kStripCells / width));
  const size_t rows = std::min(area_.Height(), 1 << strip_shift_);
  words_per_row_ = (width + kMarkBits - 1) / kMarkBits;
  if (cells_.size() < rows * width)  // then enough for any strip in this box
    cells_ = Buffer<Cell>(std::max<size_t>(2 * kStripCells, box_.Width() << kMinStripShift));
  if (marks_.size() < rows * words_per_row_) marks_.resize(rows * words_per_row_);
  if (runs_.size() < width + 1) runs_.resize(width + 1);
  has_strips_ = !is_box_ && rows < static_cast<size_t>(area_.Height());
  if (has_strips_) SortEdgesIntoStrips();
  return area_;
}

// A counting sort: the count of each strip becomes its start, and then its end.
void ScanConverter::SortEdgesIntoStrips() {
  const auto first_strip = [this](const Edge& edge) {
    return std::max((edge.y0 >> kSubpixelShift) - area_.y0, 0) >> strip_shift_;
  };
  strip_ends_.assign(((area_.Height() - 1) >> strip_shift_) + 1, 0);
  for (const Edge& edge : edges_) ++strip_ends_[first_strip(edge)];
  uint32_t total = 0;
  for (uint32_t& entry : strip_ends_) total += std::exchange(entry, total);
  sorted_.resize(edges_.size());
  for (uint32_t i = 0; i < edges_.size(); ++i) sorted_[strip_ends_[first_strip(edges_[i])]++] = i;
  active_.clear();
}

// The cost of drawing is the request's, counted by its sender before it is drawn; the progress
// callback hears of it strip by strip. Once the page has spent its work, a shape ends after its
// first strip, keeping the rows drawn.
void ScanConverter::LoadStrip() {
  if (next_y_ > area_.y0 && progress_ && progress_->IsSpent()) {
    next_y_ = strip_y0_ = strip_y1_ = area_.y1;
    return;
  }
  strip_y0_ = next_y_;
  strip_y1_ = std::min(area_.y1, strip_y0_ + (1 << strip_shift_));
  const uint64_t rows = static_cast<uint64_t>(strip_y1_ - strip_y0_);
  if (!has_strips_) {
    for (size_t i = 0; i < edges_.size(); ++i) {
      DrawEdge(edges_[i]);
      if (progress_ && i % kEdgesPerPass == kEdgesPerPass - 1)
        progress_->Pass(kEdgesPerPass * rows / kEdgeRowsPerStep);
    }
    if (progress_) progress_->Pass(1 + edges_.size() % kEdgesPerPass * rows / kEdgeRowsPerStep);
    return;
  }
  const size_t strip = (strip_y0_ - area_.y0) >> strip_shift_;
  active_.insert(active_.end(), sorted_.begin() + (strip == 0 ? 0 : strip_ends_[strip - 1]),
                 sorted_.begin() + strip_ends_[strip]);
  if (active_.empty()) next_y_ = strip_y1_;
  const size_t drawn = active_.size();
  std::erase_if(active_, [this](uint32_t number) {
    DrawEdge(edges_[number]);
    return edges_[number].y1 <= strip_y1_ * kSubpixels;
  });
  if (progress_) progress_->Pass(1 + drawn * rows / kEdgeRowsPerStep);
}

inline ScanConverter::CellRow ScanConverter::RowOfStrip(int y) {
  const size_t row = y - strip_y0_;
  return {cells_.data() + row * area_.Width(), marks_.data() + row * words_per_row_};
}

// `x_sum` is the sum of the subpixel offsets at which the edge enters and leaves the cell.
inline void ScanConverter::CellRow::Add(uint32_t column, uint32_t height, int32_t x_sum) const {
  cells[column].cover += height;
  cells[column].area += height * x_sum;
  marks[column / kMarkBits] |= uint64_t{1} << (column % kMarkBits);
}

// Every position is measured from the edge's own top, never from where the strip begins.
void ScanConverter::DrawEdge(const Edge& edge) {
  const int32_t dx = edge.x1 - edge.x0, dy = edge.y1 - edge.y0;
  if (dx == 0) return DrawUpright(edge);
  const auto winding = static_cast<uint32_t>(edge.winding);  // products wrap, as the cells do
  const int32_t bottom = std::min(edge.y1, strip_y1_ * kSubpixels);
  const uint32_t width = area_.Width();
  const size_t words = words_per_row_;
  const int64_t slope = Slope(dx, dy);
  const int32_t x0 = edge.x0 - area_.x0 * kSubpixels;

  int64_t rise = 0;  // for each subpixel in x; found when first needed
  int32_t y = std::max(edge.y0, strip_y0_ * kSubpixels);
  // How far x has gone from x0 by y, with a half for rounding; added up in integers, so it is what
  // it would be if measured afresh.
  int64_t run = (y - edge.y0) * slope + kSlopeHalf;
  int32_t x = x0 + static_cast<int32_t>(run >> kSlopeShift);
  for (CellRow row = RowOfStrip(y >> kSubpixelShift); y < bottom;
       row.cells += width, row.marks += words) {
    const int32_t next_y = std::min((y | kSubpixelMask) + 1, bottom);
    run += (next_y - y) * slope;
    const int32_t next_x = x0 + static_cast<int32_t>(run >> kSlopeShift);
    const uint32_t column = x >> kSubpixelShift;
    if (column == static_cast<uint32_t>(next_x >> kSubpixelShift) && column < width) {
      row.Add(column, (next_y - y) * winding, (x & kSubpixelMask) + (next_x & kSubpixelMask));
    } else {
      if (rise == 0) rise = Slope(dy, std::abs(dx));
      DrawAcross(row, std::min(x, next_x), std::max(x, next_x), next_y - y, winding, rise);
    }
    x = next_x;
    y = next_y;
  }
}

// An upright edge adds to one cell in each row, as drawing it across would: left of the area to the
// cell on its border, right of it to none.
void ScanConverter::DrawUpright(const Edge& edge) {
  const auto winding = static_cast<uint32_t>(edge.winding);
  const int32_t bottom = std::min(edge.y1, strip_y1_ * kSubpixels);
  const int32_t x = std::max(edge.x0 - area_.x0 * kSubpixels, 0);
  const int32_t column = x >> kSubpixelShift;
  if (column >= area_.Width()) return;
  const int32_t x_sum = 2 * (x & kSubpixelMask);
  int32_t y = std::max(edge.y0, strip_y0_ * kSubpixels);
  CellRow row = RowOfStrip(y >> kSubpixelShift);
  row.cells += column;
  row.marks += column / kMarkBits;
  const uint64_t mark = uint64_t{1} << (column % kMarkBits);
  for (; y < bottom; row.cells += area_.Width(), row.marks += words_per_row_) {
    const int32_t next_y = std::min((y | kSubpixelMask) + 1, bottom);
    const uint32_t height = (next_y - y) * winding;
    row.cells->cover += height;
    row.cells->area += height * x_sum;
    *row.marks |= mark;
    y = next_y;
  }
}

// The part of an edge within one row. What lies left of the area counts as lying on its border.
inline void ScanConverter::DrawAcross(const CellRow& row, int32_t left, int32_t right,
                                      int32_t height, uint32_t winding, int64_t rise) const {
  if (right <= 0) return row.Add(0, height * winding, 0);
  const auto height_at = [=](int32_t x) {
    return static_cast<int32_t>(
        std::min<int64_t>(height, ((x - left) * rise + kSlopeHalf) >> kSlopeShift));
  };
  int32_t x = left, done = 0;
  if (left < 0) {
    x = 0;
    done = height_at(0);
    row.Add(0, done * winding, 0);
  }
  const int32_t last = right >> kSubpixelShift, width = area_.Width();
  for (int32_t column = x >> kSubpixelShift; column < std::min(last, width); ++column) {
    const int32_t border = (column + 1) * kSubpixels, reached = height_at(border);
    row.Add(column, (reached - done) * winding, (x & kSubpixelMask) + kSubpixels);
    x = border;
    done = reached;
  }
  if (last < width) row.Add(last, (height - done) * winding, right & kSubpixelMask);
}

// Reads the cells in use from left to right, clears them, and answers the number of runs.
template <FillRule kRule>
size_t ScanConverter::Sweep(const CellRow& row) {
  const int32_t origin = area_.x0;
  RunMaker<kRule> runs(*curve_, origin, runs_.data());
  for (size_t word = 0, words = words_per_row_; word < words; ++word) {
    if (row.marks[word] == 0) continue;
    for (uint64_t bits = std::exchange(row.marks[word], 0); bits != 0; bits &= bits - 1) {
      const size_t column = word * kMarkBits + std::countr_zero(bits);
      const Cell cell = std::exchange(row.cells[column], {});
      runs.Add(origin + static_cast<int32_t>(column), cell.cover, cell.area);
    }
  }
  return runs.Finish(area_.x1) - runs_.data();
}

// A row of a box, found from its edges alone: they fill at most two cells, as drawing them would,
// and these are swept as any row's are.
template <FillRule kRule>
size_t ScanConverter::SweepBoxRow(int y) {
  if (progress_) progress_->Step(0);
  struct PlacedCell {
    uint32_t column = 0;
    Cell cell;
  };
  std::array<PlacedCell, 2> cells;
  size_t count = 0;
  const uint32_t width = area_.Width();
  for (const Edge& edge : edges_) {
    const int32_t height =
        std::min(edge.y1, (y + 1) * kSubpixels) - std::max(edge.y0, y * kSubpixels);
    if (height <= 0) continue;
    const uint32_t rise = static_cast<uint32_t>(height) * static_cast<uint32_t>(edge.winding);
    const int32_t x = edge.x0 - area_.x0 * kSubpixels;
    PlacedCell placed = {static_cast<uint32_t>(x >> kSubpixelShift), {rise, 0}};
    if (placed.column < width) {
      placed.cell.area = rise * (2 * (x & kSubpixelMask));
    } else if (x < 0) {
      placed.column = 0;  // left of the area counts as on its border
    } else {
      continue;
    }
    if (count == 1 && cells[0].column == placed.column) {
      cells[0].cell.cover += placed.cell.cover;
      cells[0].cell.area += placed.cell.area;
    } else {
      cells[count++] = placed;
      if (count == 2 && cells[1].column < cells[0].column) std::swap(cells[0], cells[1]);
    }
  }
  RunMaker<kRule> runs(*curve_, area_.x0, runs_.data());
  for (const PlacedCell& placed : std::span(cells).first(count))
    runs.Add(area_.x0 + static_cast<int32_t>(placed.column), placed.cell.cover, placed.cell.area);
  return runs.Finish(area_.x1) - runs_.data();
}

bool ScanConverter::NextRow(RunRow& row) {
  while (next_y_ < area_.y1) {
    if (is_box_) {
      // Between its first and last row, all rows of a box are alike.
      if (next_y_ <= area_.y0 + 1 || next_y_ >= area_.y1 - 1) {
        run_count_ = rule_ == FillRule::kNonZero ? SweepBoxRow<FillRule::kNonZero>(next_y_)
                                                 : SweepBoxRow<FillRule::kEvenOdd>(next_y_);
      }
    } else if (next_y_ == strip_y1_) {
      LoadStrip();
      continue;
    } else {
      const CellRow cells = RowOfStrip(next_y_);
      run_count_ = rule_ == FillRule::kNonZero ? Sweep<FillRule::kNonZero>(cells)
                                               : Sweep<FillRule::kEvenOdd>(cells);
    }
    row.y = next_y_++;
    row.runs = {runs_.data(), run_count_};
    if (run_count_ != 0) return true;
  }
  return false;
}

}  // namespace veltrip
