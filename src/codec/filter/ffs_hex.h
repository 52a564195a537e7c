// The ASCIIHex filter: two hexadecimal digits for each byte, ended by '>'.
// The decoder skips white space, and ends quietly before any other byte that is no digit.
#pragma once

#include "stream/ffs_filter.h"

namespace veltrip {

class FFsHex final : public FFswEOD {
  GCO_CLASS(FFsHex, FFswEOD);

 public:
  static Ref<FFsHex> Open(Ref<FFs> file, StreamMode mode);

 private:
  FFsHex(Ref<FFs> file, StreamMode mode) : FFswEOD(std::move(file), mode) {}
  static void FillTables(MethodTables& tables);

  int Fill() override;
  void FlushBuffer() override;
  void WriteTrailer() override { File->PutC('>'); }

  int PeekDigit();

  int column_ = 0;
};

}  // namespace veltrip
