#include "stream/progress.h"

#include <utility>

#include "runtime/numeric.h"

namespace veltrip {

void ProgressReporter::Report(int percent) {
  if (!callback_ || std::exchange(last_percent_, percent) == percent) return;
  if (callback_(percent, user_data_) != 0) ERR_Raise(Error::Abort);
}

void ProgressReporter::Report(int64_t done, int64_t total) {
  Report(total > 0 ? SaturateCast<int>(static_cast<double>(done) * 100 / static_cast<double>(total))
                   : 0);
}

}  // namespace veltrip
