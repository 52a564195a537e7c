// The ReusableStreamDecode filter: reads the whole of its source into memory, so that the data can
// be positioned and read again.
#pragma once

#include "stream/ffs_buf.h"
#include "stream/services.h"

namespace veltrip {

class FFsRsd final : public FFsBuf {
  GCO_CLASS(FFsRsd, FFsBuf);

 public:
  // Holds at most `room` bytes: more raise VMerror, and more than the stream layer reads at once
  // limitcheck.
  static Ref<FFsRsd> Open(FFs& source, size_t room = kReadAllLimit);

  // Goes back to the start.
  void Reset() override { Seek(0); }

 private:
  FFsRsd() : FFsBuf(kDefaultBufferSize) {}
};

}  // namespace veltrip
