/*
 * Turns closed polylines into separate faces by way of a planar graph. Added points become shared
 * vertices and segments; Split cuts the segments wherever they meet, so that afterwards they join
 * only at vertices. BuildContours then walks both sides of each segment, which yields
 * counterclockwise faces and clockwise outlines of whole connected pieces. Nest copies those
 * outlines into the faces that contain them, as holes. The dropping methods filter the contours by
 * one inner point each, while the winding is still counted from the segments, which keep the
 * number of original runs in each direction.
 */
#include "ps/graphics/ply.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <utility>

namespace veltrip {
namespace {

constexpr double kTolerance = 0.001;
// Ten times the tolerance, so that an inner point is clearly off the side it was taken from.
constexpr double kInnerPointDistance = 0.01;

double Cross(GxPoint a, GxPoint b) { return a.x * b.y - a.y * b.x; }

struct Line {
  GxPoint from;
  GxPoint to;

  // The division needs a segment with some length, which holds because AddContour never joins a
  // vertex to itself. Clamping t makes the nearest point stay on the segment.
  bool Touches(GxPoint point) const {
    const GxPoint along = to - from;
    const double t = std::clamp(Dot(point - from, along) / Dot(along, along), 0.0, 1.0);
    return Lerp(from, to, t).IsNear(point, kTolerance);
  }

  std::optional<GxPoint> Crossing(const Line& other) const {
    const double determinant = Cross(to - from, other.to - other.from);
    // Parallel and nearly parallel lines give no crossing; overlaps between them are found through
    // Touches instead.
    if (std::fabs(determinant) < kTolerance) return std::nullopt;
    const double t = Cross(other.from - from, other.to - other.from) / determinant;
    const double u = Cross(other.from - from, to - from) / determinant;
    if (t < 0 || t > 1 || u < 0 || u > 1) return std::nullopt;
    return Lerp(from, to, t);
  }

  // 1 when the line passes upward to the right of the point, -1 when downward, else 0.
  int PassesRightOf(GxPoint point) const {
    // An end level with the point counts as below it, so a vertex shared by two rising segments is
    // counted once, and a horizontal segment never counts.
    if ((from.y > point.y) == (to.y > point.y)) return 0;
    const int direction = to.y > from.y ? 1 : -1;
    return Cross(to - from, point - from) * direction > 0 ? direction : 0;
  }
};

// Counts by the even-odd rule over all the lists together, so a point inside a hole crosses both
// boundary and hole and comes out as outside.
bool Encloses(std::span<const PlyPointList> chain, GxPoint point) {
  bool inside = false;
  for (const PlyPointList& list : chain) {
    for (size_t i = 1; i < list.size(); ++i) {
      if (Line{list[i - 1], list[i]}.PassesRightOf(point) != 0) inside = !inside;
    }
  }
  return inside;
}

// Whether `inner` is part of another piece, and lies within the boundary of `outer`.
bool Surrounds(const Ply::Contour& outer, const Ply::Contour& inner) {
  // The midpoint of one side can stand for the whole of `inner`, because after splitting the
  // boundaries of separate pieces do not cross.
  const GxPoint point = Lerp(inner.parts[0][0], inner.parts[0][1], 0.5);
  return outer.piece != inner.piece && outer.box.Contains(point) &&
         Encloses({outer.parts.data(), 1}, point);
}

Ply::Contour MakeContour(PlyPointList points, size_t piece) {
  double twice_area = 0;
  // The shoelace sum over a closed list. The unit square walked counterclockwise gives 2, and
  // walked clockwise gives -2, which marks a hole.
  for (size_t i = 1; i < points.size(); ++i) twice_area += Cross(points[i - 1], points[i]);
  const GxPoint along = points[1] - points[0];
  // Faces lie to the left of their sides, so a small step left from the middle of the first side
  // enters the face.
  const GxPoint left = GxPoint{-along.y, along.x} * (kInnerPointDistance / along.Length());

  Ply::Contour contour;
  contour.is_hole = twice_area <= 0;
  contour.box = GxRect::BBox(points);
  contour.inner_point = Lerp(points[0], points[1], 0.5) + left;
  contour.piece = piece;
  contour.parts.push_back(std::move(points));
  return contour;
}

}  // namespace

// Segments shorter than the tolerance vanish here, as both ends find the same vertex.
bool Ply::AddContour(std::span<const GxPoint> points) {
  if (stage_ != Stage::kCollecting) return false;
  for (size_t i = 1; i < points.size(); ++i) {
    const size_t from = FindVertex(points[i - 1]);
    const size_t to = FindVertex(points[i]);
    if (from != to) segments_.push_back({.from = from, .to = to});
  }
  return true;
}

// Searches all vertices in order and adds the point only when none is near, so indices already
// handed out stay valid.
size_t Ply::FindVertex(GxPoint point) {
  const auto found =
      std::ranges::find_if(vertices_, [&](GxPoint v) { return v.IsNear(point, kTolerance); });
  if (found != vertices_.end()) return found - vertices_.begin();
  vertices_.push_back(point);
  return vertices_.size() - 1;
}

bool Ply::Split() {
  if (stage_ != Stage::kCollecting) return false;
  // Cutting comes before pruning, since a chain that looks open may close a loop once it is cut at
  // a crossing.
  CutAndMerge(FindCuts());
  PruneOpenChains();
  stage_ = Stage::kSplit;
  return true;
}

// For each segment, the points at which others meet it.
std::vector<std::vector<GxPoint>> Ply::FindCuts() const {
  std::vector<std::vector<GxPoint>> cuts(segments_.size());
  for (size_t i = 0; i < segments_.size(); ++i) {
    const Line first = {vertices_[segments_[i].from], vertices_[segments_[i].to]};
    for (size_t j = i + 1; j < segments_.size(); ++j) {
      const Line second = {vertices_[segments_[j].from], vertices_[segments_[j].to]};
      if (const auto crossing = first.Crossing(second)) {
        cuts[i].push_back(*crossing);
        cuts[j].push_back(*crossing);
        // A proper crossing cuts both segments at the same point, so the end tests below are
        // needed only for parallel or barely touching pairs.
        continue;
      }
      for (const GxPoint end : {second.from, second.to}) {
        if (first.Touches(end)) cuts[i].push_back(end);
      }
      for (const GxPoint end : {first.from, first.to}) {
        if (second.Touches(end)) cuts[j].push_back(end);
      }
    }
  }
  return cuts;
}

void Ply::CutAndMerge(std::vector<std::vector<GxPoint>> cuts) {
  // The old segments are taken out whole and `segments_` is refilled. Their counts need not be
  // carried over, as each still stands for one forward run.
  const std::vector<Segment> whole = std::exchange(segments_, {});
  std::map<std::pair<size_t, size_t>, size_t> by_ends;
  const auto add = [&](size_t from, size_t to) {
    if (from == to) return;
    // The smaller index comes first in the key, so runs in opposite directions between the same
    // vertices find the same entry. Two runs from 3 to 7 and one from 7 to 3 leave one segment
    // with forward 2 and backward 1.
    const auto [entry, is_new] =
        by_ends.try_emplace({std::min(from, to), std::max(from, to)}, segments_.size());
    if (is_new) {
      segments_.push_back({.from = from, .to = to});
    } else {
      Segment& twin = segments_[entry->second];
      ++(twin.from == from ? twin.forward : twin.backward);
    }
  };
  for (size_t i = 0; i < whole.size(); ++i) {
    const GxPoint start = vertices_[whole[i].from];
    // The cuts must be in order from the start, or the pieces between them would run back over
    // each other.
    std::ranges::sort(cuts[i], {}, [&](GxPoint cut) { return start.Distance(cut); });
    size_t from = whole[i].from;
    for (const GxPoint cut : cuts[i]) {
      const size_t to = FindVertex(cut);
      // Passes the old `from` and moves it on to the cut. A cut at an end, or a repeated one,
      // gives equal indices, which `add` ignores.
      add(std::exchange(from, to), to);
    }
    add(from, whole[i].to);
  }
}

void Ply::PruneOpenChains() {
  // Each pass removes only the loose ends, which can expose new ones. A tail of three segments
  // hanging from a loop goes in three passes, and a fourth finds nothing and stops.
  for (size_t removed = 1; removed != 0;) {
    std::vector<int> uses(vertices_.size());
    for (const Segment& segment : segments_) {
      ++uses[segment.from];
      ++uses[segment.to];
    }
    removed = std::erase_if(segments_,
                            [&](const Segment& s) { return uses[s.from] < 2 || uses[s.to] < 2; });
  }
}

size_t Ply::SideStart(size_t side) const {
  const Segment& segment = segments_[side / 2];
  return side % 2 == 0 ? segment.from : segment.to;
}

// For each side, the one that follows it round its face: the sharpest turn to the left.
std::vector<size_t> Ply::LinkSides() const {
  std::vector<std::vector<size_t>> leaving(vertices_.size());
  std::vector<size_t> next(2 * segments_.size());
  for (size_t side = 0; side < next.size(); ++side) leaving[SideStart(side)].push_back(side);
  for (std::vector<size_t>& fan : leaving) {
    // Sorted by angle, the sides that leave a vertex stand in counterclockwise order.
    std::ranges::sort(fan, {}, [&](size_t side) {
      const GxPoint along = vertices_[SideEnd(side)] - vertices_[SideStart(side)];
      return std::atan2(along.y, along.x);
    });
    // The side that arrives against fan[i + 1] goes on along fan[i], its neighbour clockwise. With
    // sides leaving at 0, 90 and 180 degrees, one arriving eastward reverses the 180 side and so
    // takes the 90 one, a left turn. Each side gets exactly one successor and one predecessor, so
    // the walks in BuildContours close.
    for (size_t i = 0; i < fan.size(); ++i) next[fan[(i + 1) % fan.size()] ^ 1] = fan[i];
  }
  return next;
}

// For each vertex, one vertex that stands for all those connected with it.
std::vector<size_t> Ply::FindPieces() const {
  std::vector<size_t> parent(vertices_.size());
  std::iota(parent.begin(), parent.end(), 0);
  const auto root = [&](size_t vertex) {
    while (parent[vertex] != vertex) vertex = parent[vertex] = parent[parent[vertex]];
    return vertex;
  };
  // Joins the two trees by their roots; joining the vertices themselves would cut off the rest of
  // a tree.
  for (const Segment& segment : segments_) parent[root(segment.from)] = root(segment.to);
  for (size_t vertex = 0; vertex < parent.size(); ++vertex) parent[vertex] = root(vertex);
  return parent;
}

bool Ply::BuildContours() {
  if (stage_ != Stage::kSplit) return false;
  const std::vector<size_t> next = LinkSides();
  const std::vector<size_t> pieces = FindPieces();
  std::vector<bool> walked(next.size());
  for (size_t first = 0; first < next.size(); ++first) {
    if (walked[first]) continue;
    PlyPointList points = {vertices_[SideStart(first)]};
    // Starts with an unwalked side and follows the links until it is back there, so the last point
    // repeats the first.
    for (size_t side = first; !walked[side]; side = next[side]) {
      walked[side] = true;
      points.push_back(vertices_[SideEnd(side)]);
    }
    contours_.push_back(MakeContour(std::move(points), pieces[SideStart(first)]));
  }
  stage_ = Stage::kBuilt;
  return true;
}

bool Ply::Nest() {
  // The stage is tested first, so a call that comes too early does not use up the single turn.
  if (stage_ != Stage::kBuilt || std::exchange(nested_, true)) return false;
  for (Contour& face : contours_) {
    if (face.is_hole) continue;
    std::vector<const Contour*> holes;
    for (const Contour& contour : contours_) {
      if (contour.is_hole && Surrounds(face, contour)) holes.push_back(&contour);
    }
    for (const Contour* hole : holes) {
      // Leaves out a hole that lies within another hole. With square C inside B inside A, the face
      // of A finds the outlines of both B and C, but takes only B, as C belongs to the face of B.
      const auto hides = [&](const Contour* other) { return Surrounds(*other, *hole); };
      if (std::ranges::none_of(holes, hides)) face.parts.push_back(hole->parts[0]);
    }
  }
  return true;
}

// Run this after Nest, which looks for the outlines among the contours and copies them.
size_t Ply::DropHoles() {
  return std::erase_if(contours_, [](const Contour& contour) { return contour.is_hole; });
}

int Ply::WindingAt(GxPoint point) const {
  int winding = 0;
  for (const Segment& segment : segments_) {
    const Line line = {vertices_[segment.from], vertices_[segment.to]};
    // Opposite runs cancel: a segment added once each way contributes nothing, and one added twice
    // the same way counts 2.
    winding += line.PassesRightOf(point) * (segment.forward - segment.backward);
  }
  return winding;
}

bool Ply::Covers(GxPoint point, FillRule rule) const {
  const int winding = WindingAt(point);
  // Compares the remainder with 0 because it is -1 for a negative odd winding. A winding of 2 is
  // covered under the non-zero rule but not under even-odd.
  return rule == FillRule::kNonZero ? winding != 0 : winding % 2 != 0;
}

size_t Ply::DropOutside(FillRule rule) {
  return std::erase_if(contours_,
                       [&](const Contour& contour) { return !Covers(contour.inner_point, rule); });
}

// Tests against the contours of `other` as they stand, holes included through their parts, so
// `other` must already be built and filtered. One inner point decides for a whole contour, which
// is kept or dropped entire.
bool Ply::DropBySide(const Ply& other, bool drop_inside) {
  if (stage_ != Stage::kBuilt) return false;
  std::erase_if(contours_, [&](const Contour& contour) {
    const auto holds = [&](const Contour& c) { return Encloses(c.parts, contour.inner_point); };
    return std::ranges::any_of(other.contours_, holds) == drop_inside;
  });
  return true;
}

}  // namespace veltrip
