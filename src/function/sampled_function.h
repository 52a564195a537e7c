// The sampled function (FunctionType 0): a grid of packed samples, interpolated linearly
// whatever its Order, between the grid lines of at most 12 inputs; any further inputs take the
// nearer line.
#pragma once

#include <cstdint>
#include <vector>

#include "function/uni_func.h"
#include "runtime/memory.h"

namespace veltrip {

class UniFunc0 final : public UniFunc {
  GCO_CLASS(UniFunc0, UniFunc);

 public:
  explicit UniFunc0(UniDict& dict);

  size_t GetDataSize() const { return samples_.size(); }
  // The samples along an input, and the part of them that its domain maps to.
  int GetSize(int input) const { return axes_[input].size; }
  Interval GetEncode(int input) const { return axes_[input].encode; }

 private:
  struct Axis {
    int size = 0;
    size_t stride = 0;  // in samples
    Interval encode;
  };

  // An input that falls between two grid lines.
  struct Between {
    size_t stride = 0;
    double fraction = 0;
  };

  // Answers the number of samples.
  size_t ReadAxes(UniDict& dict);
  void ReadSamples(UniDict& dict, size_t n_samples);

  void DescribeRest(std::string& out) const override;
  void Compute(const double* in, double* out) override;
  void AddCorners(std::span<const Between> inputs, size_t first, double weight, double* sum) const;
  uint32_t SampleAt(size_t index) const;

  std::vector<Axis> axes_;
  std::vector<Interval> decode_;
  int bits_ = 0;
  Buffer<uint8_t> samples_;
};

}  // namespace veltrip
