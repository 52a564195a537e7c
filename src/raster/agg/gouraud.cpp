/*
 * Turns three coloured corners into one plane per pixel value, then evaluates the planes along a
 * span. The constructor solves the planes and the bounds that hold them; Generate sets the ramp's
 * start for each span and converts it to whole values with a threshold per pixel. The thresholds
 * are either pseudo-random, once an anchor is set, or all one half, which is plain rounding.
 * DilatePolygon is separate geometry that widens a piece's outline.
 */
#include "raster/agg/gouraud.h"

#include <algorithm>
#include <cmath>

namespace veltrip {
namespace {

constexpr double kLeastArea = 1e-12;

constexpr uint32_t NextRandom(uint32_t state) { return state * 214013 + 2531011; }

constexpr int kFractionBits = 8;
constexpr int kThresholdCount = 2048;
using Thresholds = std::array<uint8_t, kThresholdCount>;

// Each row starts at a place of its own in this sequence.
constexpr Thresholds kRandomThresholds = [] {
  Thresholds thresholds{};
  uint32_t state = 0;
  for (uint8_t& threshold : thresholds) {
    state = NextRandom(state);
    // Higher bits are used because the lowest bits of such a generator repeat after a few steps.
    threshold = static_cast<uint8_t>(state >> 16);
  }
  return thresholds;
}();

constexpr Thresholds kRoundingThresholds = [] {
  Thresholds thresholds{};
  // Half a step in fixed point: 99.5 is 25472, and with 128 added it is 25600, which shifts down
  // to 100.
  thresholds.fill(1 << (kFractionBits - 1));
  return thresholds;
}();

// One threshold serves all values of a pixel, so that grays stay gray.
template <typename Channel>
void ShadePixels(const ColorRamp& ramp, int values, int start, const uint8_t* thresholds, int count,
                 Channel* out) {
  for (int pixel = 0; pixel < count; ++pixel, out += values) {
    const auto shade = [&, index = static_cast<float>(start + pixel)](int i) {
      const float value = ramp.first[i] + ramp.step[i] * index;
      // A NaN fails the comparison and takes the low bound, so it never reaches the integer cast.
      const float held = value > ramp.low[i] ? std::min(value, ramp.high[i]) : ramp.low[i];
      // A threshold is below 256 and can lift only a fraction: 99.25 is 25408, which becomes 100
      // for thresholds from 192 up and 99 for the rest. A whole value stays, so the maximum cannot
      // overflow.
      return (static_cast<int32_t>(held * (1 << kFractionBits)) + thresholds[pixel]) >>
             kFractionBits;
    };
    // Alpha comes first because it caps the colours, which must not exceed it in a premultiplied
    // pixel.
    const int32_t alpha = shade(values - 1);
    for (int i = 0; i < values - 1; ++i) out[i] = static_cast<Channel>(std::min(shade(i), alpha));
    out[values - 1] = static_cast<Channel>(alpha);
  }
}

}  // namespace

std::vector<GxPoint> DilatePolygon(std::span<const GxPoint> corners, double distance) {
  double turn = 0;
  for (size_t i = 2; i < corners.size(); ++i)
    turn += tk_Orientation(corners[0], corners[i - 1], corners[i]);
  // The negated comparison also catches a NaN, for which no outward side could be told.
  if (distance == 0 || !(std::fabs(turn) > kLeastArea)) return {corners.begin(), corners.end()};

  std::vector<GxPoint> dilated;
  dilated.reserve(2 * corners.size());
  for (size_t i = 0; i < corners.size(); ++i) {
    const GxPoint from = corners[i], to = corners[(i + 1) % corners.size()], along = to - from;
    // A repeated corner gives an edge of no length, by which the next line would divide.
    if (from == to) continue;
    const GxPoint outward =
        GxPoint{-along.y, along.x} * ((turn > 0 ? distance : -distance) / along.Length());
    // Each edge adds both of its moved ends, so a square gives eight points, and the gaps at its
    // corners are closed by straight cuts.
    dilated.push_back(from + outward);
    dilated.push_back(to + outward);
  }
  return dilated;
}

GouraudSource::GouraudSource(const PixelFormat& format, const tk_ShadeVertex& v0,
                             const tk_ShadeVertex& v1, const tk_ShadeVertex& v2,
                             std::vector<uint8_t>& scratch)
    : format_(format), scratch_(scratch), origin_(v0.point), at_origin_(Premultiply(v0)) {
  const Values second = Premultiply(v1), third = Premultiply(v2);
  const GxPoint u = v1.point - origin_, v = v2.point - origin_;
  const double area = u.x * v.y - u.y * v.x;
  for (int i = 0; i < format.Values(); ++i) {
    const auto [low, high] = std::minmax({at_origin_[i], second[i], third[i]});
    // A value that does not change is not dithered either.
    const bool flat = NearlyEqual(low, high);
    // A whole number has no fraction for a threshold to lift, and equal bounds hold every pixel to
    // it.
    ramp_.low[i] = static_cast<float>(flat ? std::round(low) : low);
    ramp_.high[i] = flat ? ramp_.low[i] : static_cast<float>(high);
    // Without area the slopes stay zero, and ValueAt gives the first corner's value everywhere.
    if (!(std::fabs(area) > kLeastArea) || !std::isfinite(area)) continue;
    const double along_u = second[i] - at_origin_[i], along_v = third[i] - at_origin_[i];
    // Solves the two edge equations for the slopes. With u = (10, 0), v = (0, 10) and a rise of
    // 100 along u alone, the area is 100, per_x_ is 10 and per_y_ is 0.
    per_x_[i] = (along_u * v.y - along_v * u.y) / area;
    per_y_[i] = (along_v * u.x - along_u * v.x) / area;
    ramp_.step[i] = static_cast<float>(per_x_[i]);
  }
}

// The constructor calls this while initializing at_origin_, so format_ must stay declared before
// that member.
GouraudSource::Values GouraudSource::Premultiply(const tk_ShadeVertex& vertex) const {
  Values values{};
  const double alpha = values[format_.channels] = ClampUnit(vertex.alpha) * format_.Maximum();
  for (int i = 0; i < format_.channels; ++i) values[i] = ClampUnit(vertex.color[i]) * alpha;
  return values;
}

double GouraudSource::ValueAt(int index, GxPoint point) const {
  const GxPoint offset = point - origin_;
  return at_origin_[index] + per_x_[index] * offset.x + per_y_[index] * offset.y;
}

bool GouraudSource::Fits(const tk_ShadeVertex& vertex) const {
  const Values values = Premultiply(vertex);
  const double step = format_.Maximum() / double{UINT8_MAX};
  for (int i = 0; i < format_.Values(); ++i)
    if (!NearlyEqual(ValueAt(i, vertex.point), values[i], step)) return false;
  return true;
}

SourceSpan GouraudSource::Generate(int x, int y, int count) {
  const size_t bytes = format_.PixelBytes();
  // The buffer is shared and only grows. The returned span points into it, and holds until the
  // buffer is next written or resized.
  scratch_.resize(std::max(scratch_.size(), count * bytes));
  for (int i = 0; i < format_.Values(); ++i)
    ramp_.first[i] = static_cast<float>(ValueAt(i, {x + 0.5, y + 0.5}));
  const bool opaque = ramp_.low[format_.channels] == static_cast<float>(format_.Maximum());
  const Thresholds& table = dither_anchor_ ? kRandomThresholds : kRoundingThresholds;
  const GxIPt anchor = dither_anchor_.value_or(GxIPt{});
  // The row picks a starting place and the column is added to it, so a pixel gets the same
  // threshold however its row is cut into spans. Negative distances wrap in unsigned arithmetic,
  // which stays in step because the table's length is a power of two.
  const uint32_t offset = (NextRandom(NextRandom(y - anchor.y)) >> 16) + (x - anchor.x);

  for (int done = 0; done < count;) {
    const int at = static_cast<int>((offset + done) % kThresholdCount);
    // Stops where the table ends: 100 pixels from place 2000 are shaded as 48 and then 52 from
    // place 0.
    const int part = std::min(count - done, kThresholdCount - at);
    const int fast = opaque && UsesRgbaKernels(format_)
                         ? ShadeRgba(ramp_, done, &table[at], part, &scratch_[done * bytes])
                         : 0;
    WithChannelType(format_, [&]<typename Channel>(Channel) {
      ShadePixels(ramp_, format_.Values(), done + fast, table.data() + at + fast, part - fast,
                  reinterpret_cast<Channel*>(scratch_.data() + (done + fast) * bytes));
    });
    done += part;
  }
  return {.pixels = scratch_.data(), .opaque = opaque};
}

}  // namespace veltrip
