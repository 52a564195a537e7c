// A grid of byte colours with up to four dimensions, interpolated linearly: the Table of a
// CIE-based space, the RenderTable of a rendering dictionary, or a sampled conversion for images.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ps/core/object.h"

namespace veltrip {

class ColorGrid {
 public:
  static constexpr size_t kMaxDimensions = 4;

  // The first dimension varies slowest.
  ColorGrid(std::vector<int> sizes, int n_outputs, std::vector<uint8_t> nodes);

  // The sizes, then arrays nested down to strings that each hold the last two dimensions.
  // Too few elements or bytes raise unregistered, and a size below 1 rangecheck.
  static ColorGrid Read(std::span<const PsObject> table, size_t n_dimensions, int n_outputs);

  int NOutputs() const { return n_outputs_; }
  // Inputs and outputs are fractions of 0..1.
  void Interpolate(std::span<const double> in, std::span<double> out) const;

 private:
  template <size_t kDimensions>
  void InterpolateIn(const double* in, double* out) const;

  std::vector<int> sizes_;
  int n_outputs_ = 0;
  std::vector<uint8_t> nodes_;
};

}  // namespace veltrip
