// A closed interval of real numbers, as domains, ranges and decode arrays are made of,
// with the clamping and linear mapping that functions and colour spaces do on them.
#pragma once

namespace veltrip {

struct Interval {
  double low = 0;
  double high = 1;

  constexpr double Width() const { return high - low; }
  constexpr Interval Sorted() const { return high < low ? Interval{high, low} : *this; }
  // NaN becomes the low end.
  constexpr double Clamp(double x) const {
    x = x >= low ? x : low;
    return x > high ? high : x;
  }
  // The value at a fraction of the way from low to high.
  constexpr double At(double fraction) const { return low + fraction * Width(); }
  // The inverse of At; 0 when the interval is a single point.
  constexpr double Fraction(double x) const { return low == high ? 0 : (x - low) / Width(); }

  friend constexpr bool operator==(Interval, Interval) = default;
};

// Maps x linearly from one interval to another. A single point maps to the low end of `to`.
constexpr double Interpolate(double x, Interval from, Interval to) {
  return from.low == from.high ? to.low : to.low + (x - from.low) * to.Width() / from.Width();
}

}  // namespace veltrip
