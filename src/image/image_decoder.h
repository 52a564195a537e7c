// The filter that brings samples to another depth and applies a decode array on the way.
// 16-bit samples are big-endian on both sides.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "image/row_filter.h"

namespace veltrip {

// output = raw sample * scale + offset
struct SampleMapping {
  double scale = 1;
  double offset = 0;
};

struct SampleConversion {
  int components = 1;
  int in_bits = 8;
  int out_bits = 8;
  bool index_mode = false;  // samples are indexes, which are not stretched to the output's range
};

// Folds a decode array and the value ranges that the output spans (pairs; either may be empty)
// into one mapping for each component. None when they ask for no more than a change of depth.
std::vector<SampleMapping> IMAGE_DecodeTables(const SampleConversion& conversion,
                                              std::span<const double> decode,
                                              std::span<const double> ranges);

// Converts one row between any two depths; `mappings` is empty or has one for each component.
void IMAGE_ConvertSamples(const SampleConversion& conversion,
                          std::span<const SampleMapping> mappings, const uint8_t* in, uint8_t* out,
                          int width);

class ImageDecoder final : public ImageSourceRow {
  GCO_CLASS(ImageDecoder, ImageSourceRow);

 public:
  // The result has no decode array.
  ImageDecoder(const Ref<ImageSource>& source, int bits_per_component, bool index_mode,
               std::span<const double> decode, std::span<const double> ranges = {});

 private:
  void BuildByteTables();
  void ConvertRow(const uint8_t* in, uint8_t* out) override;

  SampleConversion conversion_;
  std::vector<SampleMapping> mappings_;
  // From depths up to 8 to bytes: for each component, the output of each raw value.
  std::vector<SampleTable> tables_;
  // The same where all components agree: the outputs of each whole input byte.
  std::vector<std::array<uint8_t, 8>> byte_expansions_;
};

}  // namespace veltrip
