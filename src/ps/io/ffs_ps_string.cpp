/*
 * Lends the string's own bytes to the stream as its buffer, so a reader is given the whole string
 * at once.
 */
#include "ps/io/ffs_ps_string.h"

namespace veltrip {

FFsPsString::FFsPsString(ByteSpan bytes, StreamMode mode, bool repeats)
    : FFs(mode, 0), repeats_(repeats) {
  UseBuffer(bytes, false);
  if (IsRead()) Deliver(bytes.size());
}

Ref<FFs> FFsPsString::NewOnce(const PsObject& string) {
  return Make<FFsPsString>(string.AsString(), FFS_READ, false);
}

Ref<FFs> FFsPsString::NewRepeating(const PsObject& string) {
  return Make<FFsPsString>(string.AsString(), FFS_READ, true);
}

Ref<FFs> FFsPsString::NewTarget(const PsObject& string) {
  return Make<FFsPsString>(string.AsString(), FFS_WRITE, false);
}

// Delivering the full size again goes back over the same bytes; for an empty string that size is
// 0.
int FFsPsString::Fill() { return Deliver(repeats_ ? BufferSize : 0); }

}  // namespace veltrip
