#include "raster/agg/gouraud.h"

#include <algorithm>
#include <cmath>

namespace veltrip {
namespace {

constexpr int kAnyCount = 0;
constexpr double kLeastArea = 1e-12;
constexpr float kThresholdSteps = 256;

constexpr uint32_t NextRandom(uint32_t state) { return state * 214013 + 2531011; }

// Each row starts at a place of its own in this sequence.
constexpr auto kThresholds = [] {
  std::array<uint8_t, 4096> thresholds{};
  uint32_t state = 0;
  for (uint8_t& threshold : thresholds) {
    state = NextRandom(state);
    threshold = static_cast<uint8_t>(state >> 16);
  }
  return thresholds;
}();

}  // namespace

std::vector<GxPoint> DilatePolygon(std::span<const GxPoint> corners, double distance) {
  double turn = 0;
  for (size_t i = 2; i < corners.size(); ++i)
    turn += tk_Orientation(corners[0], corners[i - 1], corners[i]);
  if (distance == 0 || !(std::fabs(turn) > kLeastArea)) return {corners.begin(), corners.end()};

  std::vector<GxPoint> dilated;
  dilated.reserve(2 * corners.size());
  for (size_t i = 0; i < corners.size(); ++i) {
    const GxPoint from = corners[i], to = corners[(i + 1) % corners.size()], along = to - from;
    if (from == to) continue;
    const GxPoint outward =
        GxPoint{-along.y, along.x} * ((turn > 0 ? distance : -distance) / along.Length());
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
    low_[i] = std::min({at_origin_[i], second[i], third[i]});
    high_[i] = std::max({at_origin_[i], second[i], third[i]});
    // A value that does not change is not dithered either.
    if (NearlyEqual(low_[i], high_[i])) low_[i] = high_[i] = std::round(low_[i]);
    if (!(std::fabs(area) > kLeastArea) || !std::isfinite(area)) continue;
    const double along_u = second[i] - at_origin_[i], along_v = third[i] - at_origin_[i];
    per_x_[i] = (along_u * v.y - along_v * u.y) / area;
    per_y_[i] = (along_v * u.x - along_u * v.x) / area;
  }
}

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

template <typename Channel, int kValues>
void GouraudSource::Shade(int x, int y, int count) {
  constexpr int kRoom = kValues == kAnyCount ? kMaxPixelValues : kValues;
  const int values = kValues == kAnyCount ? format_.Values() : kValues;
  float first[kRoom] = {}, step[kRoom] = {}, low[kRoom] = {}, high[kRoom] = {};
  for (int i = 0; i < values; ++i) {
    first[i] = static_cast<float>(ValueAt(i, {x + 0.5, y + 0.5}));
    step[i] = static_cast<float>(per_x_[i]);
    low[i] = static_cast<float>(low_[i]);
    high[i] = static_cast<float>(high_[i]);
  }
  // One threshold serves all values of a pixel, so grays stay gray and no colour exceeds alpha.
  const bool dithered = dither_anchor_.has_value();
  const GxIPt anchor = dither_anchor_.value_or(GxIPt{});
  const uint32_t start = (NextRandom(NextRandom(y - anchor.y)) >> 16) + (x - anchor.x);
  auto* __restrict out = reinterpret_cast<Channel*>(scratch_.data());
  for (int pixel = 0; pixel < count; ++pixel, out += values) {
    const float threshold =
        dithered ? kThresholds[(start + pixel) % kThresholds.size()] / kThresholdSteps : 0.5f;
    int32_t shaded[kRoom];
    for (int i = 0; i < values; ++i) {
      const float value = first[i] + step[i] * static_cast<float>(pixel);
      const float above = value > low[i] ? value : low[i];
      shaded[i] = static_cast<int32_t>((above < high[i] ? above : high[i]) + threshold);
    }
    for (int i = 0; i < values; ++i)
      out[i] = static_cast<Channel>(std::min(shaded[i], shaded[values - 1]));
  }
}

SourceSpan GouraudSource::Generate(int x, int y, int count) {
  scratch_.resize(std::max(scratch_.size(), count * format_.PixelBytes()));
  if (format_.IsWide())
    Shade<uint16_t, kAnyCount>(x, y, count);
  else if (format_.Values() == 4)
    Shade<uint8_t, 4>(x, y, count);
  else
    Shade<uint8_t, kAnyCount>(x, y, count);
  return {.pixels = scratch_.data(), .opaque = low_[format_.channels] == format_.Maximum()};
}

}  // namespace veltrip
