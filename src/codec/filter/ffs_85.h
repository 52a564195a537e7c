// The ASCII85 filter: five characters for four bytes, 'z' for four zeros, ended by "~>".
// The decoder ends quietly at malformed input, after delivering all that came before it.
#pragma once

#include "stream/ffs_filter.h"

namespace veltrip {

class FFs85 final : public FFswEOD {
  GCO_CLASS(FFs85, FFswEOD);

 public:
  static Ref<FFs85> Open(Ref<FFs> file, StreamMode mode);

 private:
  FFs85(Ref<FFs> file, StreamMode mode) : FFswEOD(std::move(file), mode) {}

  int Fill() override;
  void FlushBuffer() override;
  void WriteTrailer() override;

  size_t DecodeWholeGroups(ByteSpan out);
  size_t DecodeCharacter(int character, uint8_t* out);
  size_t DecodePartialGroup(uint8_t* out);
  void WriteDigits(int count);

  uint32_t value_ = 0;  // of the unfinished group
  int held_ = 0;        // its digits so far when decoding, its bytes when encoding
  int column_ = 0;
};

}  // namespace veltrip
