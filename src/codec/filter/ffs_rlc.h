// The run-length filter: literal and repeated runs of up to 128 bytes, ended by the byte 128.
// A source that ends early just ends the data.
#pragma once

#include <string>

#include "stream/ffs_filter.h"

namespace veltrip {

class FFsRlc final : public FFswEOD {
  GCO_CLASS(FFsRlc, FFswEOD);

 public:
  // No encoded run crosses a multiple of `record_size`; 0 stands for no records.
  static Ref<FFsRlc> Open(Ref<FFs> file, size_t record_size, StreamMode mode);

  void Flush() override;

 private:
  FFsRlc(Ref<FFs> file, size_t record_size, StreamMode mode);

  int Fill() override;
  void FlushBuffer() override;
  void WriteTrailer() override;

  size_t DecodeRun(uint8_t* out);
  void EndRun();
  void WriteLiterals();
  void WriteHeldBytes();

  size_t record_size_ = 0;
  size_t record_fill_ = 0;
  // Held back by the encoder: literal bytes, and after them a run of equal ones.
  std::string literals_;
  uint8_t run_byte_ = 0;
  size_t run_length_ = 0;
};

}  // namespace veltrip
