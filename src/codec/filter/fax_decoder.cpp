#include "codec/filter/fax_decoder.h"

#include <algorithm>
#include <bit>

#include "codec/filter/fax_codes.h"

namespace veltrip {
namespace {

// The values of the codes that are neither runs nor vertical offsets.
constexpr int16_t kInvalid = -100;
constexpr int16_t kPass = -101;
constexpr int16_t kHorizontal = -102;
constexpr int16_t kUncompressed = -103;

constexpr int kEndOfLineZeros = fax::kEndOfLine.length - 1;

// Finds a code by the next kBits bits of the data.
template <int kBits>
struct CodeTable {
  struct Entry {
    int16_t value = kInvalid;
    int16_t length = kBits;
  };

  constexpr void Add(fax::Code code, int value) {
    const int spare = kBits - code.length;
    for (int tail = 0; tail < 1 << spare; ++tail) {
      entries[code.bits << spare | tail] = {static_cast<int16_t>(value),
                                            static_cast<int16_t>(code.length)};
    }
  }

  std::array<Entry, 1 << kBits> entries = {};
};

template <int kBits>
constexpr CodeTable<kBits> MakeRunTable(const fax::RunCodes& codes) {
  CodeTable<kBits> table;
  for (int run = 0; run <= fax::kLongestMakeUp;
       run += run < fax::kMakeUpStep ? 1 : fax::kMakeUpStep) {
    table.Add(fax::RunCode(codes, run), run);
  }
  table.Add(fax::kUncompressedFromRuns, kUncompressed);
  return table;
}

constexpr auto MakeModeTable() {
  CodeTable<fax::kUncompressedFromModes.length> table;
  for (int offset = -fax::kMaxVerticalOffset; const fax::Code code : fax::kVerticalCodes) {
    table.Add(code, offset++);
  }
  table.Add(fax::kPassCode, kPass);
  table.Add(fax::kHorizontalCode, kHorizontal);
  table.Add(fax::kUncompressedFromModes, kUncompressed);
  return table;
}

constexpr auto kWhiteRuns = MakeRunTable<12>(fax::kWhiteCodes);
constexpr auto kBlackRuns = MakeRunTable<13>(fax::kBlackCodes);
constexpr auto kModes = MakeModeTable();

}  // namespace

// Reads ahead freely within the source's buffer, and puts back the whole bytes that it has not used
// when it ends. It has the source refilled only when the bits in hand cannot decide a code.
class FaxDecoder::Bits {
 public:
  Bits(FaxDecoder& decoder, FFs& source)
      : decoder_(decoder),
        source_(source),
        word_(decoder.held_bits_),
        count_(decoder.held_count_) {}
  Bits(const Bits&) = delete;
  ~Bits() {
    const int bytes = static_cast<int>(std::min<size_t>(count_ / 8, taken_));
    source_.ReadPtr -= bytes;
    count_ -= 8 * bytes;
    decoder_.held_bits_ = count_ > 0 ? word_ & ~uint64_t{0} << (64 - count_) : 0;
    decoder_.held_count_ = count_;
  }

  // An invalid code stays unread.
  template <int kBits>
  int ReadCode(const CodeTable<kBits>& table) {
    if (count_ < kBits) TakeBuffered();
    do {
      const auto entry = table.entries[word_ >> (64 - kBits)];
      if (entry.length > count_) continue;
      if (entry.value != kInvalid) Drop(entry.length);
      return entry.value;
    } while (Refill());
    return kInvalid;
  }

  std::optional<bool> ReadBit() {
    if (count_ == 0 && !Refill()) return std::nullopt;
    const bool bit = word_ >> 63;
    Drop(1);
    return bit;
  }

  bool AtEndOfLine() {
    while (word_ == 0 && count_ < kEndOfLineZeros && Refill()) continue;
    return count_ >= kEndOfLineZeros && std::countl_zero(word_) >= kEndOfLineZeros;
  }

  // Reads up to and including the next one bit, and answers the zeros before it.
  std::optional<int> ReadZeros() {
    int zeros = 0;
    std::optional<bool> bit;
    while ((bit = ReadBit()) == false) zeros = std::min(zeros + 1, kEndOfLineZeros);
    return bit ? std::optional(zeros) : std::nullopt;
  }

  void AlignToByte() { Drop(count_ % 8); }

 private:
  void Drop(int bits) {
    word_ <<= bits;
    count_ -= bits;
  }

  void TakeBuffered() {
    const size_t bytes = std::min<size_t>((64 - count_) / 8, source_.Unread());
    for (size_t i = 0; i < bytes; ++i, count_ += 8)
      word_ |= uint64_t{source_.ReadPtr[i]} << (56 - count_);
    source_.Consume(bytes);
    taken_ += bytes;
  }

  bool Refill() {
    if (source_.Unread() == 0) taken_ = 0;
    if (!source_.HasData()) return false;
    TakeBuffered();
    return true;
  }

  FaxDecoder& decoder_;
  FFs& source_;
  uint64_t word_;  // the bits in hand at the top, zeros below
  int count_;
  size_t taken_ = 0;  // from the source's present buffer
};

FaxDecoder::FaxDecoder(const CcittParams& params) : params_(params) {
  RT_ASSERT(params.Columns > 0 && params.Columns <= CcittParams::kMaxColumns);
  if (params.EndOfLine) params_.EncodedByteAlign = false;
  if (params.EndOfBlock) params_.Rows = 0;
  reference_.Close(params.Columns);
}

bool FaxDecoder::DecodeRow(FFs& source, ByteSpan row) {
  Bits bits(*this, source);
  if (!AdvanceRow(bits)) return false;
  reference_.Paint(row, params_.BlackIs1);
  return true;
}

bool FaxDecoder::SkipEndOfBlock(FFs& source) {
  Bits bits(*this, source);
  return !BeginRow(bits);
}

void FaxDecoder::SkipRest(FFs& source) {
  Bits bits(*this, source);
  while (AdvanceRow(bits)) continue;
}

// Decodes the next row, which becomes the reference row.
bool FaxDecoder::AdvanceRow(Bits& bits) {
  if (!BeginRow(bits)) return false;
  row_begun_ = false;
  ended_ = true;  // stays so if the row raises
  row_.Clear();
  a0_ = -1;
  const Step step = two_dimensional_ ? DecodeModes(bits) : DecodeRuns(bits);
  // In Group 3 an early end of line leaves the rest of the row white.
  if (step == Step::kInvalid || (step == Step::kEndOfLine && params_.K < 0)) return false;
  if (step == Step::kEndOfLine) Advance(params_.Columns, false);
  row_.Close(params_.Columns);
  std::swap(row_, reference_);
  if (params_.EncodedByteAlign && step == Step::kOk) bits.AlignToByte();
  ended_ = params_.Rows > 0 && ++rows_done_ == params_.Rows;
  return true;
}

// Reads the end-of-line codes and the tag bit before a row. False when the data ends instead.
bool FaxDecoder::BeginRow(Bits& bits) {
  if (ended_ || row_begun_) return !ended_;
  ended_ = true;
  two_dimensional_ = params_.K < 0;
  bool tagged = false;
  for (int lines = 0; bits.AtEndOfLine() || (params_.EndOfLine && lines == 0);) {
    const std::optional<int> zeros = bits.ReadZeros();
    if (!zeros) return false;
    if (*zeros < kEndOfLineZeros) continue;  // noise before the end of line that is due
    // Here alignment is the work of the fill bits before each end of line.
    if (a0_ == 0 && params_.K >= 0) params_.EncodedByteAlign = false;
    const bool last = ++lines == fax::EndOfBlockLength(params_.K);
    // Some encoders leave the tag bits out of the end of block.
    if (params_.K > 0 && (last ? tagged : !bits.AtEndOfLine())) {
      two_dimensional_ = bits.ReadBit() == false;
      tagged = true;
    }
    if (last) return false;
  }
  if (params_.K > 0 && !tagged) two_dimensional_ = bits.ReadBit() == false;
  ended_ = false;
  return row_begun_ = true;
}

// Adds pixels of one colour, cut off at the end of the row.
void FaxDecoder::Advance(int pixels, bool black) {
  a0_ = std::max(a0_, 0);
  if (black != row_.EndsBlack()) row_.Toggle(a0_);
  a0_ = std::min(a0_ + pixels, params_.Columns);
}

FaxDecoder::Step FaxDecoder::DecodeRuns(Bits& bits) {
  Step step = Step::kOk;
  while (step == Step::kOk && a0_ < params_.Columns) step = DecodeRun(bits, true);
  return step;
}

FaxDecoder::Step FaxDecoder::DecodeRun(Bits& bits, bool may_leave_coding) {
  const bool black = row_.EndsBlack();
  int run = 0;
  int code = 0;
  do {
    code = black ? bits.ReadCode(kBlackRuns) : bits.ReadCode(kWhiteRuns);
    if (code == kUncompressed && may_leave_coding) return DecodeUncompressed(bits);
    if (code < 0) return bits.AtEndOfLine() ? Step::kEndOfLine : Step::kInvalid;
    run = std::min(run + code, params_.Columns);
  } while (code >= fax::kMakeUpStep);
  Advance(run, black);
  row_.Toggle(a0_);
  return Step::kOk;
}

FaxDecoder::Step FaxDecoder::DecodeModes(Bits& bits) {
  Step step = Step::kOk;
  while (step == Step::kOk && a0_ < params_.Columns) {
    switch (const int mode = bits.ReadCode(kModes)) {
      case kInvalid:
        return bits.AtEndOfLine() ? Step::kEndOfLine : Step::kInvalid;
      case kUncompressed:
        step = DecodeUncompressed(bits);
        break;
      case kHorizontal:
        step = DecodeRun(bits, false);
        if (step == Step::kOk) step = DecodeRun(bits, false);
        break;
      case kPass:
        a0_ = reference_.FindAfter(a0_, row_.EndsBlack()).b2;
        break;
      default: {
        const int a1 = reference_.FindAfter(a0_, row_.EndsBlack()).b1 + mode;
        if (a1 < std::max(a0_, 0)) ERR_Raise(Error::DataError);
        a0_ = std::min(a1, params_.Columns);
        row_.Toggle(a0_);
      }
    }
  }
  return step;
}

// Each code is some zeros and a one. Up to four zeros are as many white pixels before a black one,
// five are five white pixels, and from six on the surplus is white pixels before the mode ends.
FaxDecoder::Step FaxDecoder::DecodeUncompressed(Bits& bits) {
  constexpr int kWhiteOnly = 5;
  constexpr int kExit = 6;
  while (!bits.AtEndOfLine()) {
    const std::optional<int> zeros = bits.ReadZeros();
    if (!zeros) return Step::kInvalid;
    Advance(*zeros < kExit ? *zeros : *zeros - kExit, false);
    if (*zeros < kWhiteOnly) Advance(1, true);
    if (*zeros >= kExit) {
      Advance(0, bits.ReadBit() == true);
      return Step::kOk;
    }
  }
  return Step::kEndOfLine;
}

}  // namespace veltrip
