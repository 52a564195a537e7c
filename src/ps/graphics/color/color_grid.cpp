/*
 * Unpacks nested PostScript arrays of strings into one flat run of bytes and interpolates in it.
 * The outputs of a node lie side by side, and the last dimension varies fastest. Interpolate picks
 * the instance for the number of dimensions; that instance finds the lower node and a Cell for
 * each input, and Blend then mixes the surrounding nodes for one output at a time.
 */
#include "ps/graphics/color/color_grid.h"

#include <algorithm>
#include <array>
#include <utility>

#include "runtime/numeric.h"
#include "runtime/pse.h"

namespace veltrip {
namespace {

// Arrays may name one string over and over.
constexpr size_t kMaxBytes = size_t{1} << 26;
constexpr size_t kDimensionsInString = 2;

// Each level of arrays uses up one size until two are left, which a string holds. Sizes of 2, 3
// and 4 with 3 outputs take two strings of 3 * 4 * 3 = 36 bytes; bytes beyond that are ignored.
void AppendNodes(const PsObject& part, std::span<const int> sizes, int n_outputs,
                 std::vector<uint8_t>& nodes) {
  if (sizes.size() == kDimensionsInString) {
    const std::span<const uint8_t> bytes = part.AsString();
    const size_t size = CheckedMul(sizes[0], sizes[1], n_outputs);
    if (bytes.size() < size) ERR_Raise(PSE::unregistered);
    // The total is checked before the copy, so the limit also bounds the memory that is used.
    if (nodes.size() + size > kMaxBytes) ERR_Raise(PSE::limitcheck);
    nodes.insert(nodes.end(), bytes.data(), bytes.data() + size);
    return;
  }
  if (std::ssize(part.AsArray()) < sizes[0]) ERR_Raise(PSE::unregistered);
  for (const PsObject& inner : part.AsArray().first(sizes[0]))
    AppendNodes(inner, sizes.subspan(1), n_outputs, nodes);
}

// Where an input lies between two neighbouring nodes.
struct Cell {
  size_t step = 0;  // from the lower to the upper, in bytes
  float fraction = 0;
};

// Each level blends two results of the level below, down to single bytes, so three dimensions read
// 8 nodes.
template <size_t kDimensions>
float Blend(const uint8_t* node, const Cell* cells) {
  if constexpr (kDimensions == 0) {
    return *node;
  } else {
    const float lower = Blend<kDimensions - 1>(node, cells + 1);
    return lower +
           (Blend<kDimensions - 1>(node + cells->step, cells + 1) - lower) * cells->fraction;
  }
}

}  // namespace

ColorGrid::ColorGrid(std::vector<int> sizes, int n_outputs, std::vector<uint8_t> nodes)
    : sizes_(std::move(sizes)), n_outputs_(n_outputs), nodes_(std::move(nodes)) {}

ColorGrid ColorGrid::Read(std::span<const PsObject> table, size_t n_dimensions, int n_outputs) {
  // One more element than there are sizes is needed: the one that holds the nodes.
  if (table.size() <= n_dimensions) ERR_Raise(PSE::unregistered);
  std::vector<int> sizes;
  for (const PsObject& size : table.first(n_dimensions)) {
    sizes.push_back(SaturateCast<int>(size.AsNumber()));
    if (sizes.back() < 1) ERR_Raise(PSE::rangecheck);
  }
  std::vector<uint8_t> nodes;
  AppendNodes(table[n_dimensions], sizes, n_outputs, nodes);
  return {std::move(sizes), n_outputs, std::move(nodes)};
}

template <size_t kDimensions>
void ColorGrid::InterpolateIn(const double* in, double* out) const {
  std::array<Cell, kDimensions> cells;
  const uint8_t* node = nodes_.data();
  size_t stride = n_outputs_;
  // Going from the last dimension to the first, sizes of 2, 3 and 4 with 3 outputs give strides of
  // 3, 12 and 36.
  for (size_t i = kDimensions; i-- > 0; stride *= sizes_[i]) {
    // With 4 nodes the input 0.5 lies at 1.5: lower node 1, fraction 0.5.
    const double position = ClampUnit(in[i]) * (sizes_[i] - 1);
    const auto lower = static_cast<int>(position);
    node += lower * stride;
    // On the last node the step is 0, so Blend reads that node twice instead of reading past the
    // grid.
    cells[i] = {lower + 1 < sizes_[i] ? stride : 0, static_cast<float>(position - lower)};
  }
  for (int i = 0; i < n_outputs_; ++i)
    out[i] = Blend<kDimensions>(node + i, cells.data()) * (1.0 / UINT8_MAX);
}

// The dimension count picks the entry, so it must be from 1 to 4. `in` needs a value for each
// dimension, and `out` room for each output.
void ColorGrid::Interpolate(std::span<const double> in, std::span<double> out) const {
  static constexpr std::array kByDimensions = {
      &ColorGrid::InterpolateIn<1>, &ColorGrid::InterpolateIn<2>, &ColorGrid::InterpolateIn<3>,
      &ColorGrid::InterpolateIn<kMaxDimensions>};
  (this->*kByDimensions[sizes_.size() - 1])(in.data(), out.data());
}

}  // namespace veltrip
