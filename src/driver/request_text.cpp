/*
 * Turns clips, paths and texts into plain forms that can be printed or compared. ClipSegments
 * builds each segment through RequestPoints, whose points DescribePoint can then print one at a
 * time.
 */
#include "driver/request_text.h"

#include <algorithm>

#include "runtime/format.h"
#include "runtime/text.h"

namespace veltrip {
namespace {

ClipSegment RectSegment(const GxIRect& rect, FillRule rule = FillRule::kNonZero) {
  return {rect, rule, RequestPoints(Pth::FromRect(rect.ToRect()).get())};
}

ClipSegment PathSegment(const ClipPath& clip_path) {
  ClipSegment segment = {std::nullopt, clip_path.rule, RequestPoints(clip_path.path.get())};
  IntPath& points = segment.points;
  // Moves at the end draw nothing, so they are removed before the bounding box is taken; otherwise
  // they could widen it.
  while (!points.empty() && points.kinds.back() == PthKind::kMove) {
    points.kinds.pop_back();
    points.points.pop_back();
  }
  if (clip_path.path->GetRect()) segment.rect = GxIRect::BBox(points.points);
  return segment;
}

}  // namespace

// With merge_rectangles, a rectangle that follows a rectangle is replaced by what they share: 0 0
// 100 100 and then 50 50 200 200 leave the single segment 50 50 100 100. A segment that is no
// rectangle ends the run, so the order of the paths matters.
std::vector<ClipSegment> ClipSegments(const DvClipArgs& clip) {
  std::vector<ClipSegment> segments;
  if (clip.device_rect) segments.push_back(RectSegment(*clip.device_rect));
  for (const ClipPath& clip_path : clip.paths) {
    ClipSegment segment = PathSegment(clip_path);
    if (clip.merge_rectangles && segment.rect && !segments.empty() && segments.back().rect) {
      const GxIRect common = segments.back().rect->Normalized().Intersect(*segment.rect);
      // Rectangles with nothing in common leave an all-zero rectangle and not an empty list,
      // because an empty list would read as no clipping. The merged segment takes the later path's
      // rule.
      segments.back() = RectSegment(common.IsEmpty() ? GxIRect{} : common, segment.rule);
    } else {
      segments.push_back(std::move(segment));
    }
  }
  return segments;
}

IntPath RequestPoints(const Pth* path) {
  IntPath points = path ? path->ExportIntPoints() : IntPath{};
  std::ranges::replace(points.kinds, PthKind::kClose, PthKind::kLine);
  return points;
}

std::string DescribePoint(const IntPath& path, size_t index) {
  // Indexed by the point's kind, with no entry for a close, so the path should come from
  // RequestPoints, which turns closes into lines.
  static constexpr const char* kKindNames[] = {"Move ", "Draw ", "Curve"};
  const GxIPt point = path.points[index];
  return Format("%4d - %s %8d,%8d", static_cast<int>(index),
                kKindNames[static_cast<size_t>(path.kinds[index])], point.x, point.y);
}

std::string_view PrintedText(std::string_view text) {
  constexpr size_t kMaxPrinted = 255;
  return text.substr(0, kMaxPrinted);
}

std::string PrintedText(const DvTextDataArgs& data) {
  const auto count = static_cast<size_t>(data.count);
  // The count is in 16-bit units for two-byte text and in bytes otherwise; the print limit applies
  // after the conversion to UTF-8.
  const std::string text = data.two_byte
                               ? Utf16ToUtf8({static_cast<const char16_t*>(data.text), count})
                               : std::string(static_cast<const char*>(data.text), count);
  return std::string(PrintedText(text));
}

}  // namespace veltrip
