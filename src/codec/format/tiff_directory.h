// The image file directory of a TIFF file: reading the first one, and making the header of the
// one-strip files that FFsTiff writes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "stream/ffs.h"

namespace veltrip {

enum class TiffCompression : uint32_t {
  kNone = 1,
  kModifiedHuffman = 2,
  kGroup3 = 3,
  kGroup4 = 4,
  kDeflate = 8,
};

enum class TiffPhotometric : uint32_t {
  kWhiteIsZero = 0,
  kBlackIsZero = 1,
  kRgb = 2,
  kSeparated = 5,
  kCieLab = 8,
};

struct TiffDirectory {
  static constexpr size_t kWrittenSize = 230;
  static constexpr uint32_t kMaxWrittenSamples = 10;

  // From where the source stands. Nothing for a file that is no TIFF or contradicts itself; raises
  // EOFError when it ends inside a value.
  static std::optional<TiffDirectory> Read(FFs& source);
  // The start of a file whose one strip follows directly.
  std::array<uint8_t, kWrittenSize> MakeHeader(uint32_t strip_size) const;

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bits_per_sample = 1;
  uint32_t samples_per_pixel = 1;
  TiffCompression compression = TiffCompression::kNone;
  TiffPhotometric photometric = TiffPhotometric::kBlackIsZero;
  bool extra_sample = false;  // the last sample is a premultiplied alpha; not read
  uint32_t rows_per_strip = 0;
  uint32_t t4_options = 0;
  uint32_t t6_options = 0;
  std::vector<uint32_t> strip_offsets;
  std::vector<uint32_t> strip_sizes;
};

}  // namespace veltrip
