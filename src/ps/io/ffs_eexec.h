// The encryption of the private part of a Type 1 font, in its binary or its hexadecimal form.
// The encrypted part has no end mark: the program closes the filter, and reads on in the source.
// So the decoder takes no more from its source than the word, or the bytes, asked of it.
#pragma once

#include <cstdint>

#include "stream/ffs_filter.h"

namespace veltrip {

class FFsEExec final : public FFswEOD {
  GCO_CLASS(FFsEExec, FFswEOD);

 public:
  // Null when the source is not for reading, or ends before the four lead bytes.
  static Ref<FFsEExec> Open(Ref<FFs> source);
  // Writes the binary form.
  static Ref<FFsEExec> NewEncoder(Ref<FFs> target);

  size_t Read(ByteSpan out) override;

 private:
  FFsEExec(Ref<FFs> file, StreamMode mode);

  int Fill() override;
  void FlushBuffer() override;
  bool SkipLeadBytes();
  int NextHexDigit();
  int NextCipherByte();
  template <bool kStopAtBlank>
  size_t Decrypt(ByteSpan out);

  bool is_hex_ = false;
  uint16_t key_;
};

}  // namespace veltrip
