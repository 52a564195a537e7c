/*
 * Calls the host's callback, raises Abort on nonzero, else restarts the countdown.
 */
#include "graphics/dv_progress.h"

#include "runtime/error.h"

namespace veltrip {

void DvProgress::Report() {
  if (callback(interval, data, handle) != 0) ERR_Raise(Error::Abort);
  countdown = interval;
}

}  // namespace veltrip
