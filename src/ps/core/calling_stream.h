// The base of streams that call a PostScript procedure to get or to pass on their data.
// While the procedure runs, every filter stacked on such a stream is in the middle of its work, so
// the program must be kept from reading, writing or closing any of them.
#pragma once

#include "stream/ffs.h"

namespace veltrip {

class PsCallingStream : public FFs {
  GCO_CLASS(PsCallingStream, FFs);

 public:
  // Whether `stream`, which may be null, is waiting for a procedure to return.
  static bool IsWaiting(FFs* stream) {
    const auto* base = stream ? Cast<PsCallingStream>(stream->Base()) : nullptr;
    return base && base->calling_;
  }

 protected:
  using FFs::FFs;

  bool calling_ = false;
};

}  // namespace veltrip
