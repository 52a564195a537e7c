// Tells a host's callback how far the reading of a stream has come.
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

}  // namespace veltrip
