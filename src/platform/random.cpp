/*
 * Repeats getrandom until the span is full, since a call may be interrupted or deliver only part.
 * After a failure, the leading bytes may already be overwritten.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

namespace veltrip::platform {

bool FillRandom(std::span<uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t count = getrandom(bytes.data(), bytes.size(), 0);
    if (count < 0 && errno != EINTR) return false;
    if (count > 0) bytes = bytes.subspan(count);
  }
  return true;
}

}  // namespace veltrip::platform
