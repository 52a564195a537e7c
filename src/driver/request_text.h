// What the request report and the text driver both print: paths in whole pixels, and a clip as a
// list of segments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/dv_request.h"

namespace veltrip {

struct ClipSegment {
  std::optional<GxIRect> rect;  // when the points are a rectangle along the axes
  FillRule rule = FillRule::kNonZero;
  IntPath points;

  friend bool operator==(const ClipSegment&, const ClipSegment&) = default;
};

std::vector<ClipSegment> ClipSegments(const DvClipArgs& clip);

// A close counts as a line; no path has no points.
IntPath RequestPoints(const Pth* path);
// The index, the kind and the coordinates of one point.
std::string DescribePoint(const IntPath& path, size_t index);
// As much of a text as is printed.
std::string_view PrintedText(std::string_view text);
std::string PrintedText(const DvTextDataArgs& data);

}  // namespace veltrip
