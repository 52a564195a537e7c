// The decoder of CCITT fax coding (ITU-T T.4 and T.6), behind the fax filter and JBIG2's MMR.
// Between calls its source stands right after the last byte of which a bit has been used.
#pragma once

#include <cstdint>
#include <optional>

#include "codec/filter/ccitt_params.h"
#include "codec/filter/fax_changes.h"
#include "stream/ffs.h"

namespace veltrip {

class FaxDecoder {
 public:
  // Columns must lie in 1..CcittParams::kMaxColumns. Every call must get the same source.
  explicit FaxDecoder(const CcittParams& params);

  // Fills a row of CcittParams::RowBytes. False at the end of the data, which an invalid code and
  // the end of the source are too. Raises DataError for a run that goes backwards.
  bool DecodeRow(FFs& source, ByteSpan row);
  // Takes the end-of-block code if that comes next. Answers whether the data has ended.
  bool SkipEndOfBlock(FFs& source);
  // Decodes the remaining rows without delivering them.
  void SkipRest(FFs& source);

 private:
  class Bits;
  // How the decoding of part of a row turned out.
  enum class Step { kOk, kEndOfLine, kInvalid };

  bool AdvanceRow(Bits& bits);
  bool BeginRow(Bits& bits);
  Step DecodeRuns(Bits& bits);
  Step DecodeModes(Bits& bits);
  Step DecodeRun(Bits& bits, bool may_leave_coding);
  Step DecodeUncompressed(Bits& bits);
  void Advance(int pixels, bool black);

  CcittParams params_;
  FaxChanges row_;
  FaxChanges reference_;
  int a0_ = 0;
  int rows_done_ = 0;
  bool row_begun_ = false;  // what comes before the next row's codes has been read
  bool two_dimensional_ = false;
  bool ended_ = false;
  uint64_t held_bits_ = 0;  // taken from the source but not used yet, at the top of the word
  int held_count_ = 0;
};

}  // namespace veltrip
