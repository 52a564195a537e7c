// A stream over the bytes of a PostScript string, in place. It must not outlive the string.
#pragma once

#include "ps/core/object.h"
#include "stream/ffs.h"

namespace veltrip {

class FFsPsString final : public FFs {
  GCO_CLASS(FFsPsString, FFs);

 public:
  static Ref<FFs> NewOnce(const PsObject& string);
  // Starts again whenever it reaches the end, unless the string is empty.
  static Ref<FFs> NewRepeating(const PsObject& string);
  // Writing past the end of the string raises "IOError".
  static Ref<FFs> NewTarget(const PsObject& string);

  void Flush() override {}

 private:
  FFsPsString(ByteSpan bytes, StreamMode mode, bool repeats);

  int Fill() override;

  bool repeats_;
};

}  // namespace veltrip
