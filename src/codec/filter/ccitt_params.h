// The parameters of CCITT Group 3 and Group 4 coding, named as PDF and PostScript name them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veltrip {

struct CcittParams {
  static constexpr int32_t kDefaultColumns = 1728;
  static constexpr int32_t kMaxColumns = 1 << 24;

  size_t RowBytes() const { return (static_cast<size_t>(Columns) + 7) / 8; }

  // The flags are 32-bit words because drivers receive this record.
  int32_t Uncompressed = 0;  // unused: the decoder always accepts uncompressed mode
  int32_t K = 0;             // negative: Group 4; 0: one-dimensional; positive: mixed
  int32_t EndOfLine = 0;
  int32_t EncodedByteAlign = 0;
  int32_t Columns = kDefaultColumns;
  int32_t Rows = 0;  // ends the decoded data only when EndOfBlock is 0
  int32_t EndOfBlock = 1;
  int32_t BlackIs1 = 0;
};

}  // namespace veltrip
