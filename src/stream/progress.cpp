/*
 * Passes progress to host callbacks and counts decoding work for each thread. FFS_CountDecoded
 * feeds FFS_CountWork, which calls the installed watch once enough work has gathered; without a
 * watch only the total of decoded bytes grows.
 */
#include "stream/progress.h"

#include <utility>

#include "runtime/numeric.h"

namespace veltrip {
namespace {

constinit thread_local WorkWatch* current_watch = nullptr;
constinit thread_local uint64_t unreported_work = 0;
constinit thread_local uint64_t decoded_bytes = 0;

}  // namespace

void ProgressReporter::Report(int percent) {
  if (!callback_ || std::exchange(last_percent_, percent) == percent) return;
  if (callback_(percent, user_data_) != 0) ERR_Raise(Error::Abort);
}

void ProgressReporter::Report(int64_t done, int64_t total) {
  // In double so that done * 100 cannot overflow; 50 of 200 gives 25.
  Report(total > 0 ? SaturateCast<int>(static_cast<double>(done) * 100 / static_cast<double>(total))
                   : 0);
}

ScopedWorkWatch::ScopedWorkWatch(WorkWatch& watch) : outer_(std::exchange(current_watch, &watch)) {}

ScopedWorkWatch::~ScopedWorkWatch() { current_watch = outer_; }

void FFS_CountWork(uint64_t units) {
  if (!current_watch) return;
  unreported_work += units;
  if (unreported_work < kWorkPerStep) return;
  // Cleared before Step, which may raise, so that the next count starts afresh.
  unreported_work = 0;
  current_watch->Step();
}

void FFS_CountDecoded(uint64_t bytes) {
  decoded_bytes += bytes;
  FFS_CountWork(bytes);
}

uint64_t FFS_DecodedBytes() { return decoded_bytes; }

bool FFS_ChargeWork(uint64_t steps) { return !current_watch || current_watch->Charge(steps); }

}  // namespace veltrip
