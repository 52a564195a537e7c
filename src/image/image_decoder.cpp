/*
 * Brings rows of samples to another depth and applies a decode array as a linear mapping for each
 * component. IMAGE_DecodeTables makes the mappings once, and an empty list stands for a mere
 * change of depth. Where samples of up to 8 bits change on their way to 8 bits, the constructor
 * also builds lookup tables for ConvertRow. Other conversions go through IMAGE_ConvertSamples,
 * which copies the row where nothing changes.
 */
#include "image/image_decoder.h"

#include <algorithm>
#include <cstring>

#include "geometry/point.h"
#include "image/packed_samples.h"

namespace veltrip {
namespace {

uint32_t ChangeDepth(uint32_t raw, const SampleConversion& conversion) {
  if (conversion.index_mode) return std::min(raw, MaxSample(conversion.out_bits));
  // Repeating the bits stretches a sample to the full range of a greater depth.
  uint64_t value = raw;
  // From 2 to 8 bits, binary 10 grows to 1010 and then to 10101010, which is 170. From 12 to 16
  // the bits double to 24 and the shift drops the lowest 8. Toward a lower depth the loop does not
  // run, and the shift keeps the high bits.
  int bits = conversion.in_bits;
  for (; bits < conversion.out_bits; bits *= 2) value |= value << bits;
  return static_cast<uint32_t>(value >> (bits - conversion.out_bits));
}

uint32_t MapSample(uint32_t raw, SampleMapping mapping, int out_bits) {
  // A single bit goes to the nearer end. Otherwise the nudge only keeps a whole result whole.
  const double nudge = out_bits == 1 ? 0.5 : kGxEpsilon;
  // A decode array can lead below zero or past the greatest sample, so the result is clamped while
  // still signed. For one bit, 0.6 + 0.5 truncates to 1 and 0.4 + 0.5 to 0.
  return std::clamp<int32_t>(TruncateToPixel(raw * mapping.scale + mapping.offset + nudge), 0,
                             static_cast<int32_t>(MaxSample(out_bits)));
}

uint32_t ConvertSample(uint32_t raw, int component, const SampleConversion& conversion,
                       std::span<const SampleMapping> mappings) {
  return mappings.empty() ? ChangeDepth(raw, conversion)
                          : MapSample(raw, mappings[component], conversion.out_bits);
}

ImageInfo DecodedInfo(const Image& source, int bits_per_component) {
  ImageInfo info = WithPixelFormat(source.GetInfo(), source.NComponents(), bits_per_component);
  // The decoder has applied the array; leaving it in the description would have a later reader
  // apply it twice.
  info.NDecode = 0;
  return info;
}

template <size_t kPerByte>
void ExpandBytes(const std::array<uint8_t, 8>* expansions, const uint8_t* in, uint8_t* out,
                 size_t samples) {
  for (; samples >= kPerByte; samples -= kPerByte, out += kPerByte) {
    std::memcpy(out, expansions[*in++].data(), kPerByte);
  }
  // Ten 1-bit samples take one whole byte and two outputs of the next. With none left over,
  // reading *in would go past the row.
  if (samples > 0) std::memcpy(out, expansions[*in].data(), samples);
}

}  // namespace

std::vector<SampleMapping> IMAGE_DecodeTables(const SampleConversion& conversion,
                                              std::span<const double> decode,
                                              std::span<const double> ranges) {
  const double in_max = MaxSample(conversion.in_bits);
  // Indexes keep their value, so the default pairs must map index 5 to 5 whatever the output
  // depth.
  const double out_max = conversion.index_mode ? in_max : MaxSample(conversion.out_bits);
  const auto pair_at = [&](std::span<const double> pairs, size_t k) -> std::array<double, 2> {
    if (2 * k + 1 < pairs.size()) return {pairs[2 * k], pairs[2 * k + 1]};
    return {0, conversion.index_mode ? in_max : 1};
  };

  std::vector<SampleMapping> mappings(conversion.components);
  bool plain = true;
  for (size_t k = 0; k < mappings.size(); ++k) {
    const auto [from, to] = pair_at(decode, k);
    const auto [low, high] = pair_at(ranges, k);
    const double stretch = high == low ? 0 : out_max / (high - low);
    // The decoded value is from + raw * (to - from) / in_max, which the range then stretches to
    // the output. For 8 bits with decode 1 0, scale is -1 and offset 255, so raw 0 gives 255.
    mappings[k] = {(to - from) / in_max * stretch, (from - low) * stretch};
    // Compares at the greatest raw sample: from 4 to 8 bits scale is 17, and 17 * 15 = 255. One
    // component that differs keeps the whole list, since it is indexed by component.
    plain = plain && NearlyEqual(mappings[k].scale * in_max, out_max) &&
            NearlyEqual(mappings[k].offset, 0);
  }
  if (plain) mappings.clear();
  return mappings;
}

void IMAGE_ConvertSamples(const SampleConversion& conversion,
                          std::span<const SampleMapping> mappings, const uint8_t* in, uint8_t* out,
                          int width) {
  const size_t samples = static_cast<size_t>(width) * conversion.components;
  const size_t out_size = (samples * conversion.out_bits + 7) / 8;
  if (mappings.empty() && conversion.in_bits == conversion.out_bits) {
    std::copy_n(in, out_size, out);
  } else if (mappings.empty() && conversion.in_bits == 16 && conversion.out_bits == 8 &&
             !conversion.index_mode) {
    // The first byte of a big-endian sample is the high one, so 0xABCD gives 0xAB, as ChangeDepth
    // would.
    for (size_t i = 0; i < samples; ++i) out[i] = in[2 * i];
  } else {
    std::fill_n(out, out_size, 0);
    for (size_t i = 0; i < samples;) {
      for (int k = 0; k < conversion.components; ++k, ++i) {
        const uint32_t raw = GetSample(in, i, conversion.in_bits);
        PutSample(out, i, conversion.out_bits, ConvertSample(raw, k, conversion, mappings));
      }
    }
  }
}

ImageDecoder::ImageDecoder(const Ref<ImageSource>& source, int bits_per_component, bool index_mode,
                           std::span<const double> decode, std::span<const double> ranges)
    : ImageSourceRow(source, DecodedInfo(*source, bits_per_component)),
      conversion_{NComponents(), source->BitsPerComponent(), bits_per_component, index_mode},
      mappings_(IMAGE_DecodeTables(conversion_, decode, ranges)) {
  const bool changes = !mappings_.empty() || conversion_.in_bits != conversion_.out_bits;
  if (changes && conversion_.in_bits <= 8 && conversion_.out_bits == 8) BuildByteTables();
}

void ImageDecoder::BuildByteTables() {
  const int bits = conversion_.in_bits;
  tables_.resize(NComponents());
  for (int k = 0; k < NComponents(); ++k) {
    for (uint32_t raw = 0; raw <= MaxSample(bits); ++raw) {
      tables_[k][raw] = static_cast<uint8_t>(ConvertSample(raw, k, conversion_, mappings_));
    }
  }
  // Whole bytes can be looked up only where the components agree, as a byte of packed samples may
  // begin with any of them.
  if (std::ranges::count(tables_, tables_[0]) != NComponents()) return;
  byte_expansions_.resize(tables_[0].size());
  for (size_t value = 0; value < byte_expansions_.size(); ++value) {
    for (int i = 0; i < 8 / bits; ++i) {
      // The first sample lies in the high bits: with 2 bits, byte 0xE4 is shifted by 6, 4, 2 and 0
      // and gives raw 3, 2, 1 and 0.
      byte_expansions_[value][i] = tables_[0][value >> (8 - bits * (i + 1)) & MaxSample(bits)];
    }
  }
}

void ImageDecoder::ConvertRow(const uint8_t* in, uint8_t* out) {
  if (tables_.empty()) return IMAGE_ConvertSamples(conversion_, mappings_, in, out, Width());
  const int bits = conversion_.in_bits;
  // Tables are built only for 8-bit output, so the row has as many samples as bytes.
  const size_t samples = RowSize();
  if (!byte_expansions_.empty()) {
    const auto expand = bits == 1   ? ExpandBytes<8>
                        : bits == 2 ? ExpandBytes<4>
                        : bits == 4 ? ExpandBytes<2>
                                    : ExpandBytes<1>;
    return expand(byte_expansions_.data(), in, out, samples);
  }
  for (size_t i = 0; i < samples;) {
    for (const SampleTable& table : tables_) {
      out[i] = table[bits == 8 ? in[i] : GetSample(in, i, bits)];
      ++i;
    }
  }
}

}  // namespace veltrip
