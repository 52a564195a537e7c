// The ReusableStreamDecode filter: reads the whole of its source into memory, so that the data can
// be positioned and read again.
#pragma once

#include "stream/ffs_buf.h"

namespace veltrip {

class FFsRsd final : public FFsBuf {
  GCO_CLASS(FFsRsd, FFsBuf);

 public:
  static Ref<FFsRsd> Open(FFs& source);

  // Goes back to the start.
  void Reset() override { Seek(0); }

 private:
  FFsRsd() : FFsBuf(kDefaultBufferSize) {}
};

}  // namespace veltrip
