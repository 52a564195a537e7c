/*
 * Builds tables of prefix codes and decodes integers with them. A table may come from the built-in
 * list, a table segment or a plain list of code lengths; each is turned into lines, which the
 * constructor sorts and counts by prefix length. The codes themselves are never stored: Decode
 * works out the line from those counts, so it depends on the sorted order. ReadSymbolIds decodes
 * with one table the lengths from which it builds another.
 */
#include "jbig2/jb2_huffman.h"

#include <algorithm>

#include "jbig2/jb2_limits.h"

namespace veltrip {
namespace {

struct Lengths {
  // 0 stands for no code; among a standard table's ranges it also ends the list.
  uint8_t prefix = 0;
  // The number of offset bits after the prefix, so the range covers 2^range values.
  uint8_t range = 0;
};

// As in a table segment: ranges that adjoin from `low` upward, then the three outer lines.
struct StandardTable {
  int low = 0;
  Lengths ranges[19] = {};
  // An outer line of length 0 is absent, since the constructor drops it.
  uint8_t lower = 0;
  uint8_t upper = 0;
  uint8_t out_of_band = 0;
};

// clang-format off
constexpr StandardTable gStandardHuffman[Jb2Huffman::kStandardCount] = {
    {0, {{1, 4}, {2, 8}, {3, 16}}, 0, 3, 0},
    {0, {{1, 0}, {2, 0}, {3, 0}, {4, 3}, {5, 6}}, 0, 6, 6},
    {-256, {{8, 8}, {1, 0}, {2, 0}, {3, 0}, {4, 3}, {5, 6}}, 8, 7, 6},
    {1, {{1, 0}, {2, 0}, {3, 0}, {4, 3}, {5, 6}}, 0, 5, 0},
    {-255, {{7, 8}, {1, 0}, {2, 0}, {3, 0}, {4, 3}, {5, 6}}, 7, 6, 0},
    {-2048, {{5, 10}, {4, 9}, {4, 8}, {4, 7}, {5, 6}, {5, 5}, {4, 5}, {2, 7}, {3, 7}, {3, 8},
             {4, 9}, {4, 10}}, 6, 6, 0},
    {-1024, {{4, 9}, {3, 8}, {4, 7}, {5, 6}, {5, 5}, {4, 5}, {4, 5}, {5, 5}, {5, 6}, {4, 7},
             {3, 8}, {3, 9}, {3, 10}}, 5, 5, 0},
    {-15, {{9, 3}, {8, 1}, {8, 1}, {9, 0}, {7, 0}, {4, 0}, {2, 1}, {5, 0}, {6, 0}, {3, 4},
           {6, 1}, {4, 4}, {4, 5}, {5, 6}, {5, 7}, {6, 7}, {7, 8}, {6, 10}}, 9, 9, 2},
    {-31, {{8, 4}, {9, 2}, {8, 2}, {9, 1}, {7, 1}, {4, 1}, {3, 1}, {3, 1}, {5, 1}, {6, 1},
           {3, 5}, {6, 2}, {4, 5}, {4, 6}, {5, 7}, {5, 8}, {6, 8}, {7, 9}, {6, 11}}, 9, 9, 2},
    {-21, {{7, 4}, {8, 0}, {7, 0}, {5, 0}, {2, 2}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {2, 6},
           {5, 5}, {6, 5}, {6, 6}, {6, 7}, {6, 8}, {6, 9}, {6, 10}, {7, 11}}, 8, 8, 2},
    {1, {{1, 0}, {2, 1}, {4, 0}, {4, 1}, {5, 1}, {5, 2}, {6, 2}, {7, 2}, {7, 3}, {7, 4},
         {7, 5}, {7, 6}}, 0, 7, 0},
    {1, {{1, 0}, {2, 0}, {3, 1}, {5, 0}, {5, 1}, {6, 1}, {7, 0}, {7, 1}, {7, 2}, {7, 3},
         {7, 4}, {8, 5}}, 0, 8, 0},
    {1, {{1, 0}, {3, 0}, {4, 0}, {5, 0}, {4, 1}, {3, 3}, {6, 1}, {6, 2}, {6, 3}, {6, 4},
         {6, 5}, {7, 6}}, 0, 7, 0},
    {-2, {{3, 0}, {3, 0}, {1, 0}, {3, 0}, {3, 0}}, 0, 0, 0},
    {-24, {{7, 4}, {6, 2}, {5, 1}, {4, 0}, {3, 0}, {1, 0}, {3, 0}, {4, 0}, {5, 1}, {6, 2},
           {7, 4}}, 7, 7, 0}};
// clang-format on

// The code lengths of a symbol table are run-length coded. Codes from the first here are runs.
constexpr int64_t kRepeatCode = 32;

struct LengthRun {
  size_t shortest;
  int extra_bits;
};

// Indexed by the code less kRepeatCode: 32 repeats the previous length 3 to 6 times, 33 gives 3 to
// 10 zeros, and 34 gives 11 to 138 zeros.
constexpr LengthRun kLengthRuns[] = {{3, 2}, {3, 3}, {11, 7}};

}  // namespace

// The sort must be stable, because lines of equal prefix length take consecutive codes in the
// order they were listed. Lengths 1, 3, 2, 3 stand for the codes 0, 110, 10 and 111.
Jb2Huffman::Jb2Huffman(std::vector<Line> lines) : lines_(std::move(lines)) {
  std::erase_if(lines_, [](const Line& line) { return line.prefix_length == 0; });
  std::ranges::stable_sort(lines_, {}, &Line::prefix_length);
  for (const Line& line : lines_) ++count_of_length_[line.prefix_length];
}

Jb2Huffman::Line Jb2Huffman::MakeLine(int64_t first, uint32_t prefix_length, uint32_t range_length,
                                      Kind kind) {
  // Checked before the lengths are narrowed to a byte. It also bounds the index into
  // count_of_length_ and the shifts by a range length.
  if (prefix_length > kMaxLength || range_length > kMaxLength) Jb2_RaiseFormatError();
  return {first, static_cast<uint8_t>(prefix_length), static_cast<uint8_t>(range_length), kind};
}

void Jb2Huffman::AddOuterLines(std::vector<Line>& lines, int64_t low, int64_t high,
                               const OuterLengths& lengths) {
  // This line counts down from just below the lowest range: with `low` -256, offset 0 gives -257
  // and offset 1 gives -258.
  lines.push_back(MakeLine(low - 1, lengths.lower, kMaxLength, Kind::kDownward));
  lines.push_back(MakeLine(high, lengths.upper, kMaxLength));
  lines.push_back(MakeLine(0, lengths.out_of_band, 0, Kind::kOutOfBand));
}

Jb2Huffman Jb2Huffman::Standard(int n) {
  RT_ASSERT(n >= 1 && n <= kStandardCount);
  const StandardTable& table = gStandardHuffman[n - 1];
  std::vector<Line> lines;
  int64_t next = table.low;
  // For table 1 the ranges start at 0, 16 and 272, and the upper line at 65808. A table may fill
  // the whole array, in which case no entry of length 0 ends it.
  for (const Lengths lengths : table.ranges) {
    if (lengths.prefix == 0) break;
    lines.push_back(MakeLine(next, lengths.prefix, lengths.range));
    next += int64_t{1} << lengths.range;
  }
  AddOuterLines(lines, table.low, next, {table.lower, table.upper, table.out_of_band});
  return Jb2Huffman(std::move(lines));
}

Jb2Huffman Jb2Huffman::FromSegment(Bio& reader) {
  Jb2Flags flags(reader.Read<uint8_t>());
  const bool has_out_of_band = flags.TakeFlag();
  const int prefix_bits = flags.Take(3) + 1;
  const int range_bits = flags.Take(3) + 1;
  const int64_t low = reader.Read<int32_t>();
  const int64_t high = reader.Read<int32_t>();

  std::vector<Line> lines;
  // A range covers at least one value, so the loop ends, and 64 bits keep `next` from wrapping
  // near the top of the 32-bit range. If `high` is not above `low`, only the outer lines remain.
  for (int64_t next = low; next < high; next += int64_t{1} << lines.back().range_length) {
    // The number of ranges depends on the data alone, so the list's size is checked before it
    // grows.
    Jb2_CheckAllocation(lines.size(), sizeof(Line));
    // Read in a statement of its own, as the order in which a call's arguments are evaluated is
    // not fixed. The braced list further down does evaluate from left to right.
    const uint32_t prefix_length = reader.ReadBits(prefix_bits);
    lines.push_back(MakeLine(next, prefix_length, reader.ReadBits(range_bits)));
  }
  AddOuterLines(lines, low, high,
                {reader.ReadBits(prefix_bits), reader.ReadBits(prefix_bits),
                 has_out_of_band ? reader.ReadBits(prefix_bits) : 0});
  return Jb2Huffman(std::move(lines));
}

Jb2Huffman Jb2Huffman::FromLengths(std::span<const uint8_t> lengths) {
  std::vector<Line> lines;
  // The value of a code is its index in the list. Entries of length 0 get no code but still use up
  // an index.
  for (size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i] != 0) lines.push_back(MakeLine(static_cast<int64_t>(i), lengths[i], 0));
  return Jb2Huffman(std::move(lines));
}

Jb2Huffman Jb2Huffman::ReadSymbolIds(Bio& reader, size_t symbol_count) {
  std::array<uint8_t, kRepeatCode + std::size(kLengthRuns)> run_lengths{};
  for (uint8_t& length : run_lengths) length = static_cast<uint8_t>(reader.ReadBits(4));
  const Jb2Huffman runs = FromLengths(run_lengths);

  std::vector<uint8_t> lengths;
  while (lengths.size() < symbol_count) {
    // This table has no out-of-band line, so the fallback is never taken.
    const int64_t code = runs.Decode(reader).value_or(0);
    if (code < kRepeatCode) {
      lengths.push_back(static_cast<uint8_t>(code));
      continue;
    }
    // There is no previous length to repeat at the start.
    if (code == kRepeatCode && lengths.empty()) Jb2_RaiseFormatError();
    const uint8_t length = code == kRepeatCode ? lengths.back() : 0;
    const LengthRun& run = kLengthRuns[code - kRepeatCode];
    const size_t count = run.shortest + reader.ReadBits(run.extra_bits);
    // A run that goes past the last symbol is cut: with 8 of 10 lengths known, a run of 5 adds 2.
    lengths.resize(std::min(lengths.size() + count, symbol_count), length);
  }
  reader.Align();
  return FromLengths(lengths);
}

// Codes of one length are consecutive, so it is enough to count past those that are shorter.
std::optional<int64_t> Jb2Huffman::Decode(Bio& reader) const {
  uint64_t rank = 0;  // of the bits so far, among the codes of their length
  for (size_t length = 1, passed = 0; passed < lines_.size(); ++length) {
    rank = rank << 1 | reader.ReadBit();
    const uint32_t count = count_of_length_[length];
    if (rank < count) {
      const Line& line = lines_[passed + rank];
      if (line.kind == Kind::kOutOfBand) return std::nullopt;
      const int64_t offset = reader.ReadBits(line.range_length);
      return line.kind == Kind::kDownward ? line.first - offset : line.first + offset;
    }
    rank -= count;
    passed += count;
  }
  // Reached when the bits match no code of an incomplete table, and at once, without reading a
  // bit, when the table has no lines.
  Jb2_RaiseFormatError();
}

}  // namespace veltrip
