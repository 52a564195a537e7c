// The Flate filter, over zlib, which works straight on the buffers on either side.
// Damaged or truncated data ends quietly after all that could be decoded.
#pragma once

#include <memory>

#include "stream/ffs_filter.h"

struct z_stream_s;

namespace veltrip {

class FFsFlate final : public FFswEOD {
  GCO_CLASS(FFsFlate, FFswEOD);

 public:
  // In zlib's format, and as bare deflate data. Null when zlib cannot be set up.
  static Ref<FFsFlate> Open(Ref<FFs> file, StreamMode mode);
  static Ref<FFsFlate> OpenRaw(Ref<FFs> file, StreamMode mode);

  ~FFsFlate() override;

  // An independent decoder at the same point; null when the source cannot be cloned.
  Ref<FFs> Clone() override;

 private:
  FFsFlate(Ref<FFs> file, StreamMode mode, std::optional<size_t> buffer_size = std::nullopt);
  static Ref<FFsFlate> OpenWithWindow(Ref<FFs> file, StreamMode mode, int window_bits);

  int Fill() override;
  void FlushBuffer() override;
  void WriteTrailer() override;

  void Inflate(size_t& count);
  int Deflate(int flush);

  std::unique_ptr<z_stream_s> zlib_;
};

}  // namespace veltrip
