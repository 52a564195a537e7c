/*
 * Converts colours between gray, RGB and CMYK by fixed formulas, on single colours as doubles and
 * on rows of 8-bit or 16-bit samples. Most row converters are thin instances of templates that
 * hand a per-pixel formula to ConvertPixels; CMYK to RGB in 8 bits has its own loop over 32-bit
 * words. The default CMYK to RGB route interpolates in a cube of printed colours, and the fast one
 * subtracts. CLR_FindRowConverter picks a row converter by component counts and depth.
 */
#include "color/device_conversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "color/samples.h"
#include "runtime/settings.h"

namespace veltrip {
namespace {

// How much red, green and blue count toward gray, in parts of `whole`.
struct GrayWeights {
  int red;
  int green;
  int blue;
  // Equals the sum of the three weights, so that white comes out as exactly the largest sample.
  int whole;
};

constexpr GrayWeights kPercentWeights = {30, 59, 11, 100};
// Dividing by 256 can be done as a shift. Pure red in 8 bits gives 77 * 255 / 256 = 76, truncated.
constexpr GrayWeights kBinaryWeights = {77, 151, 28, 256};

template <typename Sample>
constexpr GrayWeights kGrayWeights = sizeof(Sample) == 1 ? kBinaryWeights : kPercentWeights;

// The printed colours at the corners of the cube of inks, as 8-bit RGB.
constexpr int kCubeCorners[8][3] = {
    {255, 255, 255},  // paper
    {0, 174, 239},    // cyan
    {236, 0, 140},    // magenta
    {46, 49, 146},    // cyan and magenta
    {255, 242, 0},    // yellow
    {0, 166, 81},     // cyan and yellow
    {237, 28, 36},    // magenta and yellow
    {54, 54, 57},     // all three
};

// One channel, in 0..255, of inks in 0..1.
template <int kChannel, typename Real>
constexpr Real CubeChannel(Real c, Real m, Real y, Real k) {
  // Interpolates linearly: amount 0 gives `from` and 1 gives `to`.
  const auto mix = [](Real from, Real to, Real amount) { return from + (to - from) * amount; };
  // The corner's index has cyan in bit 0, magenta in bit 1 and yellow in bit 2, so `corner` and
  // `corner + 1` differ in cyan alone. The order of the table's rows must keep to this.
  const auto edge = [&](int corner) {
    return mix(kCubeCorners[corner][kChannel], kCubeCorners[corner + 1][kChannel], c);
  };
  // Blends the four cyan edges by magenta, then by yellow, and black scales the result down to 0.
  // For full cyan and magenta alone, red is 46; with half black added it is 23.
  return mix(mix(edge(0), edge(2), m), mix(edge(4), edge(6), m), y) * (1 - k);
}

// Whole pixels in 32-bit words and no branches, so that the loop vectorises.
void CubeWords(const uint8_t* __restrict in, uint32_t* __restrict out, int count) {
  for (int i = 0; i < count; ++i) {
    uint32_t pixel;
    // Copying the bytes avoids an unaligned or wrongly typed read of the row.
    std::memcpy(&pixel, in + i * sizeof pixel, sizeof pixel);
    const auto ink = [pixel](int index) {
      return static_cast<float>(static_cast<int>(pixel >> (8 * index) & 0xFF)) * (1.0F / 255);
    };
    const auto level = [](float value) {
      // The cast truncates, so the slack is added first to keep a value that rounding left just
      // under a whole level from dropping to the one below.
      return static_cast<int>(value + static_cast<float>(kSampleSlack));
    };
    // Red goes in the lowest byte, and so comes first in memory; the top byte stays zero.
    out[i] = level(CubeChannel<0>(ink(0), ink(1), ink(2), ink(3))) |
             level(CubeChannel<1>(ink(0), ink(1), ink(2), ink(3))) << 8 |
             level(CubeChannel<2>(ink(0), ink(1), ink(2), ink(3))) << 16;
  }
}
// CubeWords takes the first ink from the lowest byte of a word and CLR_Cmyk8ToRgb8 copies words
// out as bytes, and both depend on this byte order.
static_assert(std::endian::native == std::endian::little);

// Applies a formula from one array of samples to another to each pixel.
template <typename Sample, size_t kIn, typename Formula>
void ConvertPixels(const uint8_t* __restrict in, uint8_t* __restrict out, int count,
                   Formula formula) {
  // The index is widened so that multiplying it by the samples per pixel does not overflow an int.
  for (size_t pixel = 0; pixel < static_cast<size_t>(count); ++pixel) {
    // Samples are held as int, which leaves room for weighted sums and for differences below zero.
    std::array<int, kIn> samples;
    for (size_t i = 0; i < kIn; ++i) samples[i] = LoadSample<Sample>(in, pixel * kIn + i);
    const auto result = formula(samples);
    // The length of the formula's array sets the number of output samples per pixel.
    for (size_t i = 0; i < result.size(); ++i) {
      StoreSample<Sample>(out, pixel * result.size() + i, result[i]);
    }
  }
}

template <typename Sample>
void GrayToRgb(const uint8_t* in, uint8_t* out, int count) {
  ConvertPixels<Sample, 1>(in, out, count, [](auto p) { return std::array{p[0], p[0], p[0]}; });
}

template <typename Sample>
void GrayToCmyk(const uint8_t* in, uint8_t* out, int count) {
  ConvertPixels<Sample, 1>(in, out, count, [](auto p) {
    return std::array{0, 0, 0, kMaxSample<Sample> - p[0]};
  });
}

template <typename Sample>
void RgbToGray(const uint8_t* in, uint8_t* out, int count) {
  ConvertPixels<Sample, 3>(in, out, count, [](auto p) {
    constexpr GrayWeights w = kGrayWeights<Sample>;
    return std::array{(w.red * p[0] + w.green * p[1] + w.blue * p[2]) / w.whole};
  });
}

template <typename Sample>
void RgbToCmyk(const uint8_t* in, uint8_t* out, int count) {
  ConvertPixels<Sample, 3>(in, out, count, [](auto p) {
    constexpr int kMax = kMaxSample<Sample>;
    // No black is generated: RGB black becomes full cyan, magenta and yellow.
    return std::array{kMax - p[0], kMax - p[1], kMax - p[2], 0};
  });
}

template <typename Sample>
void CmykToGray(const uint8_t* in, uint8_t* out, int count) {
  ConvertPixels<Sample, 4>(in, out, count, [](auto p) {
    constexpr GrayWeights w = kGrayWeights<Sample>;
    const int ink = w.red * p[0] + w.green * p[1] + w.blue * p[2] + w.whole * p[3];
    // Ink can exceed the whole, as black is added at full weight to the other three, so the
    // difference is held at 0 before dividing. Black 100 alone in 8 bits gives (65280 - 25600) /
    // 256 = 155.
    return std::array{std::max(w.whole * kMaxSample<Sample> - ink, 0) / w.whole};
  });
}

template <typename Sample>
void CmykToRgbFast(const uint8_t* in, uint8_t* out, int count) {
  ConvertPixels<Sample, 4>(in, out, count, [](auto p) {
    // Black is taken from each channel along with its own ink. Ink 200 with black 100 would give
    // -45 and is held at 0.
    const auto left = [&](int ink) { return std::max(kMaxSample<Sample> - ink - p[3], 0); };
    return std::array{left(p[0]), left(p[1]), left(p[2])};
  });
}

struct ConverterPair {
  int n_in;
  int n_out;
  RowConverter for_8_bits;
  RowConverter for_16_bits;
};

// CMYK to RGB is listed with the cube converters; the fast pair is chosen before this table is
// searched.
constexpr ConverterPair kConverters[] = {
    {1, 3, CLR_Gray8ToRgb8, CLR_Gray16ToRgb16},   {1, 4, CLR_Gray8ToCmyk8, CLR_Gray16ToCmyk16},
    {3, 1, CLR_Rgb8ToGray8, CLR_Rgb16ToGray16},   {3, 4, CLR_Rgb8ToCmyk8, CLR_Rgb16ToCmyk16},
    {4, 1, CLR_Cmyk8ToGray8, CLR_Cmyk16ToGray16}, {4, 3, CLR_Cmyk8ToRgb8, CLR_Cmyk16ToRgb16},
};

}  // namespace

bool CLR_UseFastCmyk() { return ini_GetBool("FastCMYK", false); }

// The result is not clamped, so values outside 0..1 carry through.
double CLR_RgbToGray(const RgbColor& rgb) {
  constexpr GrayWeights w = kPercentWeights;
  return (w.red * rgb[0] + w.green * rgb[1] + w.blue * rgb[2]) / w.whole;
}

CmykColor CLR_RgbToCmyk(const RgbColor& rgb) { return {1 - rgb[0], 1 - rgb[1], 1 - rgb[2], 0}; }

double CLR_CmykToGray(const CmykColor& cmyk) {
  // Takes the gray of the three inverted inks and then subtracts black, so {0, 0, 0, 0.3} gives
  // 0.7. The clamp catches heavy inks whose sum would fall below 0.
  return ClampUnit(CLR_RgbToGray({1 - cmyk[0], 1 - cmyk[1], 1 - cmyk[2]}) - cmyk[3]);
}

RgbColor CLR_CmykToRgb(const CmykColor& cmyk) {
  // Clamping first keeps the interpolation inside the cube.
  const double c = ClampUnit(cmyk[0]);
  const double m = ClampUnit(cmyk[1]);
  const double y = ClampUnit(cmyk[2]);
  const double k = ClampUnit(cmyk[3]);
  constexpr double kMax = kMaxSample<uint8_t>;
  return {CubeChannel<0>(c, m, y, k) / kMax, CubeChannel<1>(c, m, y, k) / kMax,
          CubeChannel<2>(c, m, y, k) / kMax};
}

// Newton's method from the plain inverse, each step shortened until it comes nearer.
CmykColor CLR_RgbToCmykByCube(const RgbColor& rgb) {
  constexpr int kSteps = 24;
  constexpr int kHalvings = 6;
  // Compared with a squared distance, so the search ends about 0.0003 from the wanted colour,
  // under a tenth of an 8-bit level. It also serves as the limit below which the determinant
  // counts as zero.
  constexpr double kClose = 1e-7;
  constexpr double kDelta = 1e-4;
  using Inks = std::array<double, 3>;
  // The signed difference in each channel between what these inks print and the wanted colour.
  // `error` is kept equal to miss(inks) throughout.
  const auto miss = [&](const Inks& inks) {
    const RgbColor made = CLR_CmykToRgb({inks[0], inks[1], inks[2], 0});
    return Inks{made[0] - rgb[0], made[1] - rgb[1], made[2] - rgb[2]};
  };
  const auto size = [](const Inks& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; };
  // The start must lie in 0..1, as each later try does, because CLR_CmykToRgb clamps and would
  // show no change outside.
  Inks inks = {ClampUnit(1 - rgb[0]), ClampUnit(1 - rgb[1]), ClampUnit(1 - rgb[2])};
  Inks error = miss(inks);
  for (int step = 0; step < kSteps && size(error) > kClose; ++step) {
    std::array<Inks, 3> slope;  // slope[ink][channel]
    for (int ink = 0; ink < 3; ++ink) {
      Inks moved = inks;
      // Steps toward the middle of the range. At an ink of 1 a step upward would be clamped away
      // and the slope would read as zero.
      const double delta = moved[ink] > 0.5 ? -kDelta : kDelta;
      moved[ink] += delta;
      const Inks there = miss(moved);
      for (int channel = 0; channel < 3; ++channel)
        slope[ink][channel] = (there[channel] - error[channel]) / delta;
    }
    // Cramer's rule for slope * change = -error.
    const auto det = [&](const Inks& a, const Inks& b, const Inks& c) {
      return a[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (a[1] * c[2] - a[2] * c[1]) +
             c[0] * (a[1] * b[2] - a[2] * b[1]);
    };
    const double whole = det(slope[0], slope[1], slope[2]);
    // The slopes no longer determine a change, so the best inks so far are returned.
    if (std::fabs(whole) < kClose) break;
    const Inks target = {-error[0], -error[1], -error[2]};
    const Inks change = {det(target, slope[1], slope[2]) / whole,
                         det(slope[0], target, slope[2]) / whole,
                         det(slope[0], slope[1], target) / whole};
    bool nearer = false;
    // Tries shares 1, 1/2, 1/4 and so on down to 1/32, six in all, and takes the first that lowers
    // the error.
    for (double share = 1; !nearer && share > 1.0 / (1 << kHalvings); share /= 2) {
      const Inks tried = {ClampUnit(inks[0] + share * change[0]),
                          ClampUnit(inks[1] + share * change[1]),
                          ClampUnit(inks[2] + share * change[2])};
      const Inks tried_error = miss(tried);
      if (size(tried_error) < size(error)) {
        inks = tried;
        error = tried_error;
        nearer = true;
      }
    }
    // No share helped, as happens when the wanted colour lies outside the cube and the inks are
    // already as near as this method gets.
    if (!nearer) break;
  }
  return {inks[0], inks[1], inks[2], 0};
}

RgbColor CLR_CmykToRgbFast(const CmykColor& cmyk) {
  // Ink and black are added before the clamp, so together they take away at most the whole
  // channel.
  const auto left = [&](double ink) { return ClampUnit(1 - (ink + cmyk[3])); };
  return {left(cmyk[0]), left(cmyk[1]), left(cmyk[2])};
}

// Works in chunks so that the words fit a fixed array on the stack. Each chunk holds at least one
// pixel, since the loop runs only while `count` is positive.
void CLR_Cmyk8ToRgb8(const uint8_t* in, uint8_t* out, int count) {
  constexpr int kChunk = 256;
  std::array<uint32_t, kChunk> words;
  for (; count > 0; count -= kChunk, in += 4 * kChunk) {
    const int n = std::min(count, kChunk);
    CubeWords(in, words.data(), n);
    // Each word's spare byte is overwritten by the next pixel.
    for (int i = 0; i < n - 1; ++i, out += 3) std::memcpy(out, &words[i], 4);
    // The last pixel is copied as three bytes, since a fourth could fall beyond the end of the
    // row.
    std::memcpy(out, &words[n - 1], 3);
    out += 3;
  }
}

// Goes through the double formula for each pixel, so it shares the cube and clamping of
// CLR_CmykToRgb.
void CLR_Cmyk16ToRgb16(const uint8_t* in, uint8_t* out, int count) {
  ConvertPixels<uint16_t, 4>(in, out, count, [](auto p) {
    constexpr auto kUnit = SampleToUnit<uint16_t>;
    constexpr auto kLevel = TruncateToSample<uint16_t>;
    const RgbColor rgb = CLR_CmykToRgb({kUnit(p[0]), kUnit(p[1]), kUnit(p[2]), kUnit(p[3])});
    return std::array{kLevel(rgb[0]), kLevel(rgb[1]), kLevel(rgb[2])};
  });
}

void CLR_Gray8ToRgb8(const uint8_t* in, uint8_t* out, int count) {
  GrayToRgb<uint8_t>(in, out, count);
}

void CLR_Gray16ToRgb16(const uint8_t* in, uint8_t* out, int count) {
  GrayToRgb<uint16_t>(in, out, count);
}

void CLR_Gray8ToCmyk8(const uint8_t* in, uint8_t* out, int count) {
  GrayToCmyk<uint8_t>(in, out, count);
}

void CLR_Gray16ToCmyk16(const uint8_t* in, uint8_t* out, int count) {
  GrayToCmyk<uint16_t>(in, out, count);
}

void CLR_Rgb8ToGray8(const uint8_t* in, uint8_t* out, int count) {
  RgbToGray<uint8_t>(in, out, count);
}

void CLR_Rgb16ToGray16(const uint8_t* in, uint8_t* out, int count) {
  RgbToGray<uint16_t>(in, out, count);
}

void CLR_Rgb8ToCmyk8(const uint8_t* in, uint8_t* out, int count) {
  RgbToCmyk<uint8_t>(in, out, count);
}

void CLR_Rgb16ToCmyk16(const uint8_t* in, uint8_t* out, int count) {
  RgbToCmyk<uint16_t>(in, out, count);
}

void CLR_Cmyk8ToGray8(const uint8_t* in, uint8_t* out, int count) {
  CmykToGray<uint8_t>(in, out, count);
}

void CLR_Cmyk16ToGray16(const uint8_t* in, uint8_t* out, int count) {
  CmykToGray<uint16_t>(in, out, count);
}

void CLR_Cmyk8ToRgb8Fast(const uint8_t* in, uint8_t* out, int count) {
  CmykToRgbFast<uint8_t>(in, out, count);
}

void CLR_Cmyk16ToRgb16Fast(const uint8_t* in, uint8_t* out, int count) {
  CmykToRgbFast<uint16_t>(in, out, count);
}

RowConverter CLR_FindRowConverter(int n_in, int n_out, int bits, bool fast_cmyk) {
  if (bits != 8 && bits != 16) return nullptr;
  // Must come before the table, which would otherwise return the cube converter. The flag changes
  // no other pair.
  if (fast_cmyk && n_in == 4 && n_out == 3)
    return bits == 8 ? CLR_Cmyk8ToRgb8Fast : CLR_Cmyk16ToRgb16Fast;
  for (const ConverterPair& pair : kConverters) {
    if (pair.n_in == n_in && pair.n_out == n_out)
      return bits == 8 ? pair.for_8_bits : pair.for_16_bits;
  }
  // Reached for equal counts too, as the table has no entry that copies.
  return nullptr;
}

}  // namespace veltrip
