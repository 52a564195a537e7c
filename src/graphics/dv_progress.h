// The host's watch over a page: its progress callback, and the work that the interpreters have
// done for the page, which they count as they go so that no page can hold a thread for long.
#pragma once

#include <cstdint>

#include "veltrip/veltrip.h"

namespace veltrip {

struct DvProgress {
  RipProgressCallback callback = nullptr;
  void* data = nullptr;
  RipDocument* handle = nullptr;
  int interval = 0;  // steps between two calls; 0 for no calls
  int countdown = 0;
  // What the page has cost so far, in steps weighed by their cost. The interpreter that starts
  // a page clears it.
  uint64_t work = 0;

  // Counts one step, an operator run or a request sent, that costs `cost`. Raises Abort when the
  // callback asks for that.
  void Step(uint64_t cost = 1) {
    work += cost;
    if (callback && interval != 0 && --countdown <= 0) Report();
  }
  // Counts `count` steps of work that the page has been charged for already, such as the rows of
  // one large shape as they are drawn, so that the callback hears of it as the work goes on.
  // Raises Abort when the callback asks for that.
  void Pass(uint64_t count) {
    if (!callback || interval == 0 || count == 0) return;
    if (count >= static_cast<uint64_t>(countdown)) return Report();
    countdown -= static_cast<int>(count);
  }

 private:
  void Report();
};

}  // namespace veltrip
