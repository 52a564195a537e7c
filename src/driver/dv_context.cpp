/*
 * Calls the progress callback; a nonzero answer raises Abort, otherwise the countdown restarts.
 */
#include "driver/dv_context.h"

namespace veltrip {

void DvProgress::Report() {
  if (callback(interval, data, handle) != 0) ERR_Raise(Error::Abort);
  countdown = interval;
}

}  // namespace veltrip
