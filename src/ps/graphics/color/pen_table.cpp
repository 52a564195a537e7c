/*
 * Fills a driver's pen table with evenly spaced levels and turns colours into pen numbers. Build
 * fixes the size of cube and ramp and writes the pens; Find repeats its numbering by arithmetic,
 * so the two must change together. For a driver's own table Find searches all pens instead.
 */
#include "ps/graphics/color/pen_table.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/pse.h"

namespace veltrip {
namespace {

constexpr int kMinGrayPens = 4;
constexpr int kMaxGrayPens = 256;
constexpr int kMinColorPens = 10;
constexpr int kMaxColorPens = 1024;
constexpr size_t kCubeAxes = 3;
constexpr size_t kBlack = 3;

uint16_t LevelOf(int step, int n_steps) {
  // The maximum keeps a single step from dividing by zero; its level is 0.
  return static_cast<uint16_t>(step * UINT8_MAX / std::max(n_steps - 1, 1));
}

// Rounds down, so the last step is reached only at level 255.
int StepOf(int level, int n_steps) { return (n_steps - 1) * level / UINT8_MAX; }

// The component that alone decides the pen; none for a colour of the cube.
std::optional<size_t> RampComponent(ColorModel model, const DvColor& color) {
  if (model == ColorModel::kGray) return 0;
  if (model == ColorModel::kCmyk && color[0] == 0 && color[1] == 0 && color[2] == 0) return kBlack;
  return std::nullopt;
}

}  // namespace

void PenTable::Build(DvCaps& caps) {
  const bool gray = caps.native_color == ColorModel::kGray;
  const bool cmyk = caps.native_color == ColorModel::kCmyk;
  if (caps.npens < (gray ? kMinGrayPens : kMinColorPens)) ERR_Raise(PSE::unregistered);
  const int n_pens = std::min(caps.npens, gray ? kMaxGrayPens : kMaxColorPens);

  // For CMYK the cube must leave more pens over than it has levels, for the ramp. With 256 pens
  // both kinds get 6 levels; RGB then uses 216 pens, and CMYK has 40 left for black.
  const auto pens_needed = [cmyk](int levels) {
    return levels * (levels * levels + (cmyk ? 1 : 0));
  };
  cube_levels_ = 0;
  while (!gray && pens_needed(cube_levels_ + 1) < n_pens) ++cube_levels_;
  ramp_size_ = gray || cmyk ? n_pens - CubeSize() : 0;

  // The driver's count is lowered to the pens really made. All start at zero, so only the
  // components that differ are written.
  caps.npens = CubeSize() + ramp_size_;
  caps.pens.assign(caps.npens, {});
  for (int pen = 0; pen < CubeSize(); ++pen) {
    // The pen number is read as digits in base `cube_levels_`, lowest axis first. With 6 levels
    // pen 45 has the digits 3, 1, 1 and so the levels 153, 51, 51, for which Find computes 45
    // again.
    int steps = pen;
    for (size_t axis = 0; axis < kCubeAxes; ++axis, steps /= cube_levels_) {
      caps.pens[pen][axis] = LevelOf(steps % cube_levels_, cube_levels_);
    }
  }
  for (int step = 0; step < ramp_size_; ++step) {
    caps.pens[CubeSize() + step][gray ? 0 : kBlack] = LevelOf(step, ramp_size_);
  }
}

int PenTable::Find(const DvCaps& caps, const DvColor& color) const {
  const std::optional<size_t> ramp = RampComponent(caps.native_color, color);
  if (caps.int_table) {
    if (ramp) return CubeSize() + StepOf(color[*ramp], ramp_size_);
    const int n = cube_levels_;
    return StepOf(color[0], n) + n * (StepOf(color[1], n) + n * StepOf(color[2], n));
  }
  const auto distance = [&](const DvColor& pen) {
    const auto off = [&](size_t i) { return std::abs(color[i] - pen[i]); };
    return ramp ? off(*ramp) : off(0) + off(1) + off(2);
  };
  // Of pens equally near, the first wins.
  return static_cast<int>(std::ranges::min_element(caps.pens, {}, distance) - caps.pens.begin());
}

}  // namespace veltrip
