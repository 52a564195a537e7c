// The encoder of CCITT fax coding (ITU-T T.4 and T.6), a row at a time.
#pragma once

#include <cstdint>

#include "codec/filter/ccitt_params.h"
#include "codec/filter/fax_changes.h"
#include "codec/filter/fax_codes.h"
#include "stream/ffs.h"

namespace veltrip {

class FaxEncoder {
 public:
  explicit FaxEncoder(const CcittParams& params);

  // The row has CcittParams::RowBytes.
  void EncodeRow(ByteView row, FFs& out);
  // Writes the end of block, if there is to be one, and the last bits.
  void Finish(FFs& out);

 private:
  void Put(fax::Code code, FFs& out);
  void AlignToByte(FFs& out);
  void PutRun(int length, bool black, FFs& out);
  void EncodeRuns(FFs& out);
  void EncodeModes(FFs& out);

  CcittParams params_;
  FaxChanges row_;
  FaxChanges reference_;
  int64_t rows_done_ = 0;
  uint32_t bits_ = 0;
  int bit_count_ = 0;
};

}  // namespace veltrip
