// Tells a host's callback how far the reading of a stream has come, and lets decoders that may run
// long tell the watch over the page of the work they do.
#pragma once

#include <cstdint>

#include "veltrip/stream.h"

namespace veltrip {

class ProgressReporter {
 public:
  ProgressReporter() = default;
  ProgressReporter(FFS_ProgressProc callback, void* user_data)
      : callback_(callback), user_data_(user_data) {}

  explicit operator bool() const { return callback_ != nullptr; }

  // Calls only when the percentage has changed. Raises "Abort" when the callback asks for it.
  void Report(int percent);
  void Report(int64_t done, int64_t total);

 private:
  FFS_ProgressProc callback_ = nullptr;
  void* user_data_ = nullptr;
  int last_percent_ = -1;
};

// What hears of the work of long decodes: the host's watch over the page being drawn, which can
// then be asked to stop while one image decodes.
class WorkWatch {
 public:
  // Called for each kWorkPerStep units of work. May raise "Abort".
  virtual void Step() = 0;
  // Charges the page with `steps` of its own work, done within one request, as a conversion of
  // image samples through functions, and answers whether the page may take more. May raise
  // "Abort".
  virtual bool Charge(uint64_t steps) = 0;

 protected:
  ~WorkWatch() = default;
};

// A unit is about one byte or pixel decoded, a few nanoseconds of work.
inline constexpr uint64_t kWorkPerStep = uint64_t{1} << 16;

// Makes a watch the one of this thread while it lives.
class ScopedWorkWatch {
 public:
  explicit ScopedWorkWatch(WorkWatch& watch);
  ~ScopedWorkWatch();
  ScopedWorkWatch(const ScopedWorkWatch&) = delete;
  ScopedWorkWatch& operator=(const ScopedWorkWatch&) = delete;

 private:
  WorkWatch* outer_;
};

// Counts work for the watch of this thread, if there is one. May raise "Abort".
void FFS_CountWork(uint64_t units);

// Counts `bytes` that a filter has decoded as work, and adds them to the bytes that this thread's
// filters have decoded in all, from which a reader can tell how much of the decoding never
// reached it. May raise "Abort".
void FFS_CountDecoded(uint64_t bytes);
uint64_t FFS_DecodedBytes();

// Charges the page that the watch of this thread watches over, if there is one, with `steps` in
// the page's own units, and answers whether the page may go on; work that can stop part way asks
// so and stops, keeping what it has made. May raise "Abort".
bool FFS_ChargeWork(uint64_t steps);

}  // namespace veltrip
