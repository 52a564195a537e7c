// The LZW filter of PDF, PostScript and TIFF, and with other code parameters the decoder of GIF.
// Data that does not start with a clear code, or that uses a code before its time, is a DataError.
#pragma once

#include <memory>

#include "codec/filter/lzw.h"
#include "stream/ffs_filter.h"

namespace veltrip {

class FFsLzw final : public FFswEOD {
  GCO_CLASS(FFsLzw, FFswEOD);

 public:
  static Ref<FFsLzw> Open(Ref<FFs> file, StreamMode mode, bool early_change);
  // Null for codes that do not fit together. Only a decoder can take the lowest bit first.
  static Ref<FFsLzw> OpenCodes(Ref<FFs> file, StreamMode mode, const LzwCodes& codes);

 private:
  FFsLzw(const Ref<FFs>& file, StreamMode mode, const LzwCodes& codes);

  int Fill() override;
  void FlushBuffer() override { encoder_->Encode(TakePending(), *File); }
  void WriteTrailer() override { encoder_->Finish(*File); }

  std::unique_ptr<LzwDecoder> decoder_;
  std::unique_ptr<LzwEncoder> encoder_;
};

}  // namespace veltrip
