// The Huffman tables of JBIG2: the fifteen of T.88 Annex B, those that table segments carry, and
// those that number the symbols of a text region.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "jbig2/bio.h"

namespace veltrip {

class Jb2Huffman {
 public:
  static constexpr int kStandardCount = 15;

  // Table B.n.
  static Jb2Huffman Standard(int n);
  static Jb2Huffman FromSegment(Bio& reader);
  // Decodes the index of each length that is not 0.
  static Jb2Huffman FromLengths(std::span<const uint8_t> lengths);
  // The table of symbol numbers at the start of a text region's data.
  static Jb2Huffman ReadSymbolIds(Bio& reader, size_t symbol_count);

  // None for the out-of-band value. Bits that match no line are a format error.
  std::optional<int64_t> Decode(Bio& reader) const;

 private:
  static constexpr int kMaxLength = 32;

  enum class Kind : uint8_t { kUpward, kDownward, kOutOfBand };

  struct Line {
    int64_t first = 0;
    uint8_t prefix_length = 0;  // 0 for a line that is not used
    uint8_t range_length = 0;
    Kind kind = Kind::kUpward;
  };

  // The lines for values below, above and outside a table's ranges; a length of 0 leaves one out.
  struct OuterLengths {
    uint32_t lower = 0;
    uint32_t upper = 0;
    uint32_t out_of_band = 0;
  };

  static Line MakeLine(int64_t first, uint32_t prefix_length, uint32_t range_length,
                       Kind kind = Kind::kUpward);
  static void AddOuterLines(std::vector<Line>& lines, int64_t low, int64_t high,
                            const OuterLengths& lengths);
  explicit Jb2Huffman(std::vector<Line> lines);

  std::vector<Line> lines_;  // in the order of their codes
  std::array<uint32_t, kMaxLength + 1> count_of_length_{};
};

}  // namespace veltrip
