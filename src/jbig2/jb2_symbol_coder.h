// Reads the numbers, symbol references and refinements of text regions and symbol dictionaries,
// which are coded either arithmetically or with Huffman tables.
#pragma once

#include <array>
#include <deque>
#include <initializer_list>
#include <optional>
#include <span>

#include "jbig2/jb2_generic.h"
#include "jbig2/jb2_huffman.h"

namespace veltrip {

// Each has its own contexts, or its own table.
enum class Jb2Field : uint8_t {
  kHeightStep,
  kWidthStep,
  kBitmapSize,
  kInstanceCount,
  kExportRun,
  kStripStep,
  kFirstS,
  kStepS,
  kInstanceT,
  kIsRefined,
  kRefinedWidth,
  kRefinedHeight,
  kRefinedX,
  kRefinedY,
  kRefinementSize,
  kCount,
};

class Jb2SymbolCoder {
 public:
  // In the choices for a table: the next custom one, and a choice that is a format error.
  static constexpr int kCustom = 0;
  static constexpr int kForbidden = -1;

  Jb2SymbolCoder(Bio& reader, bool huffman, int refinement_template,
                 std::span<const Jb2Huffman* const> custom_tables);

  // Gives a field the table B.n, or the next custom one.
  void UseTable(Jb2Field field, int n);
  // Takes as many bits of the flags as it needs to pick one of two or four choices.
  void ChooseTable(Jb2Field field, Jb2Flags& flags, std::initializer_list<int> choices);
  // Without such a table, Huffman coding gives the numbers of symbols as plain bits.
  void UseIdTable(Jb2Huffman table) { id_table_ = std::move(table); }
  // Call this where the coded data begins.
  void Start(size_t symbol_count);

  // None for the out-of-band value.
  std::optional<int64_t> ReadOrEnd(Jb2Field field);
  int64_t Read(Jb2Field field);
  // For the fields that Huffman coding leaves as plain bits.
  int64_t ReadPlain(Jb2Field field, int bits) {
    return huffman_ ? reader_.ReadBits(bits) : Read(field);
  }
  size_t ReadId();
  // What is decoded past the end of the data is charged to `budget`.
  void ReadRefinement(Jb2Bitmap& bitmap, const Jb2Bitmap& reference, int64_t dx, int64_t dy,
                      Jb2Budget& budget);

  bool IsHuffman() const { return huffman_; }
  // Whether arithmetic data has run out; the symbols that follow would be noise.
  bool RanOut() const { return !huffman_ && arithmetic_.RanOut(); }
  bool PastEnd() const { return !huffman_ && arithmetic_.PastEnd(); }
  Jb2MQ& arithmetic() { return arithmetic_; }
  Jb2RefinementCoder& refinement() { return refinement_; }

 private:
  static constexpr size_t kFields = static_cast<size_t>(Jb2Field::kCount);

  Bio& reader_;
  const bool huffman_;
  Jb2RefinementCoder refinement_;
  int id_bits_ = 0;

  Jb2MQ arithmetic_;
  std::vector<Jb2IntContexts> int_contexts_;
  std::vector<Jb2Context> id_contexts_;

  std::span<const Jb2Huffman* const> custom_tables_;  // those not yet taken
  std::deque<Jb2Huffman> standard_tables_;
  std::array<const Jb2Huffman*, kFields> tables_{};
  std::optional<Jb2Huffman> id_table_;
};

}  // namespace veltrip
