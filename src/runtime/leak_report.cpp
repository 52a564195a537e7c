// The report of live objects and blocks, and the log file that it goes to.
#include <atomic>
#include <cstdio>
#include <utility>

#include "runtime/memory.h"
#include "runtime/text.h"
#include "veltrip/object.h"
#include "veltrip/text.h"

namespace {

// Null while no log is open; the report then goes to stdout.
constinit FILE* allocation_log = nullptr;

struct Report {
  FILE* out;
  int objects = 0;
  int bytes = 0;
};

int32_t ReportClass(void* context, ClassRecord* record) {
  Report& report = *static_cast<Report*>(context);
  // The two counts are read atomically but one after the other, so they may belong to different
  // moments while other threads run.
  const int live = std::atomic_ref(record->fgLiveCount);
  const int peak = std::atomic_ref(record->fgPeakCount);
  const auto bytes = [&](int count) { return static_cast<int>(count * record->fgInstanceSize); };
  // A class with nothing live gets no line, whatever its peak was.
  if (live == 0) return 0;
  report.objects += live;
  report.bytes += bytes(live);
  std::fprintf(report.out, "%c%24s: %4d obs (%7d), max %4d (%7d)\n", '!', record->fgName, live,
               bytes(live), peak, bytes(peak));
  return 0;
}

}  // namespace

void GCO_openAllocLog(const char* path, const char* mode) {
  // While a log is open, a further call is ignored, even with another path.
  if (allocation_log) return;
  allocation_log = rt_fopen(path, mode);
  if (allocation_log)
    std::fprintf(allocation_log, "\n-------- %s --------\n", veltrip::NarrowPath(path).c_str());
}

void GCO_closeAllocLog() {
  // Clearing the pointer makes a second close harmless and lets a later open succeed.
  if (allocation_log) std::fclose(std::exchange(allocation_log, nullptr));
}

int32_t GCO_leakReport() {
  Report report{allocation_log ? allocation_log : stdout};
  GCO_ForEachClass(&report, ReportClass);
  if (report.objects != 0)
    std::fprintf(report.out, "total GCO %d objs (~= %d bytes)\n", report.objects, report.bytes);

  const size_t blocks = veltrip::LiveBlockCount();
  if (blocks != 0) {
    std::fprintf(report.out, "leaks detected\nsysalloc: %zu objs (0 bytes), max %zu (0)\n", blocks,
                 static_cast<size_t>(veltrip::PeakBlockCount()));
  }
  // Gives 1 if either count is left over, since blocks can outlive every object.
  return report.objects != 0 || blocks != 0;
}
