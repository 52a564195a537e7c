/*
 * Hides from its callers whether a value comes from the arithmetic decoder or from Huffman codes,
 * a choice fixed at construction. Huffman fields need their tables before they are read;
 * arithmetic ones need Start, which hands the decoder the rest of the reader, so any header must
 * be read by then.
 */
#include "jbig2/jb2_symbol_coder.h"

#include <bit>

namespace veltrip {

Jb2SymbolCoder::Jb2SymbolCoder(Bio& reader, bool huffman, int refinement_template,
                               std::span<const Jb2Huffman* const> custom_tables)
    : reader_(reader),
      huffman_(huffman),
      refinement_(refinement_template),
      custom_tables_(custom_tables) {}

void Jb2SymbolCoder::UseTable(Jb2Field field, int n) {
  if (n == kForbidden || (n == kCustom && custom_tables_.empty())) Jb2_RaiseFormatError();
  const Jb2Huffman*& table = tables_[static_cast<size_t>(field)];
  if (n == kCustom) {
    table = custom_tables_.front();
    // Custom tables go out in the order of the calls, so callers must choose fields in the order
    // the data expects.
    custom_tables_ = custom_tables_.subspan(1);
  } else {
    // A deque keeps its elements in place as it grows, so pointers to earlier tables stay valid.
    table = &standard_tables_.emplace_back(Jb2Huffman::Standard(n));
  }
}

void Jb2SymbolCoder::ChooseTable(Jb2Field field, Jb2Flags& flags,
                                 std::initializer_list<int> choices) {
  // The number of choices must be a power of two: four take 2 bits, two take 1.
  UseTable(field, std::data(choices)[flags.Take(std::countr_zero(choices.size()))]);
}

void Jb2SymbolCoder::Start(size_t symbol_count) {
  // 5 symbols round up to 8 and take 3 bits, so a number read can exceed the last symbol's.
  id_bits_ = std::countr_zero(std::bit_ceil(symbol_count));
  if (huffman_) {
    // Even a lone symbol takes one bit here, but none in arithmetic data.
    id_bits_ = std::max(id_bits_, 1);
    return;
  }
  arithmetic_ = Jb2MQ(reader_.Rest());
  int_contexts_.resize(kFields);
  id_contexts_.resize(size_t{1} << id_bits_);
}

std::optional<int64_t> Jb2SymbolCoder::ReadOrEnd(Jb2Field field) {
  const auto index = static_cast<size_t>(field);
  return huffman_ ? tables_[index]->Decode(reader_) : arithmetic_.DecodeInt(int_contexts_[index]);
}

int64_t Jb2SymbolCoder::Read(Jb2Field field) {
  const std::optional<int64_t> value = ReadOrEnd(field);
  if (!value) Jb2_RaiseFormatError();
  return *value;
}

size_t Jb2SymbolCoder::ReadId() {
  if (!huffman_) return arithmetic_.DecodeId(id_contexts_);
  return id_table_ ? id_table_->Decode(reader_).value_or(0) : reader_.ReadBits(id_bits_);
}

// Amid Huffman codes, each refinement is a block of arithmetic data of its own.
void Jb2SymbolCoder::ReadRefinement(Jb2Bitmap& bitmap, const Jb2Bitmap& reference, int64_t dx,
                                    int64_t dy, Jb2Budget& budget) {
  if (huffman_) {
    const int64_t size = Read(Jb2Field::kRefinementSize);
    if (size < 0) Jb2_RaiseFormatError();
    // Only the decoder starts afresh; refinement_ lives on from block to block.
    arithmetic_ = Jb2MQ(reader_.ReadBytes(size));
  }
  refinement_.Decode(arithmetic_, bitmap, reference, dx, dy, false, &budget);
}

}  // namespace veltrip
