// The host's watch over a page: its progress callback, and the work that the interpreters have
// done for the page, which they count as they go so that no page can hold a thread for long.
#pragma once

#include <algorithm>
#include <cstdint>

#include "veltrip/veltrip.h"

namespace veltrip {

struct DvProgress {
  static constexpr uint64_t kWorkPerStep = 256;
  // The entries that one step stands for where a large table is built again in one go.
  static constexpr uint64_t kEntriesPerStep = 4096;

  RipProgressCallback callback = nullptr;
  void* data = nullptr;
  RipDocument* handle = nullptr;
  int interval = 0;  // steps between two calls; 0 for no calls
  int countdown = 0;
  // What the page has cost so far, in steps weighed by their cost. The interpreter that starts
  // a page clears it.
  uint64_t work = 0;
  // The work that the page may take, which the interpreter that starts it sets; 0 for no limit.
  uint64_t work_limit = 0;

  // Counts one step, an operator run or a request sent, that costs `cost`. Raises Abort when the
  // callback asks for that.
  void Step(uint64_t cost = 1) {
    work += cost;
    if (callback && interval != 0 && --countdown <= 0) Report();
  }
  // Counts work that one of a long run of small tasks did in one go, such as a piece of a shading
  // with its functions: as a step for each kWorkPerStep of its cost, and at least one, so that the
  // callback hears as soon after long tasks as after short ones. Answers whether the page may take
  // more work.
  bool StepWork(uint64_t cost) {
    work += cost;
    Pass(std::max<uint64_t>(cost / kWorkPerStep, 1));
    return !IsSpent();
  }
  // Counts `steps` steps of work that the page has been charged for already, such as the rows of
  // one large shape as they are drawn, so that the callback hears of it as the work goes on.
  // Raises Abort when the callback asks for that.
  void Pass(uint64_t steps) {
    if (!callback || interval == 0 || steps == 0) return;
    countdown -= static_cast<int>(std::min<uint64_t>(steps, interval));
    if (countdown <= 0) Report();
  }
  // Whether the page has taken more work than it may. Long work inside one operator or request,
  // such as painting a shading, asks after each step and stops, keeping what it has drawn.
  bool IsSpent() const { return work_limit != 0 && work > work_limit; }

 private:
  void Report();
};

}  // namespace veltrip
