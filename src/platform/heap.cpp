#include "platform/heap.h"

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELTRIP_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELTRIP_SANITIZED_HEAP 1
#endif

#ifdef VELTRIP_SANITIZED_HEAP
// The sanitizer's allocator stands in for the C library's; its runtime answers this.
extern "C" size_t
__sanitizer_get_current_allocated_bytes();  // NOLINT(bugprone-reserved-identifier)
#endif

namespace veltrip::platform {

std::optional<size_t> HeapBytesInUse() {
#if defined(VELTRIP_SANITIZED_HEAP)
  return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;  // small blocks, and those mapped on their own
#else
  return std::nullopt;
#endif
}

void ReturnFreeHeap() {
#if defined(__GLIBC__) && !defined(VELTRIP_SANITIZED_HEAP)
  malloc_trim(0);
#endif
}

}  // namespace veltrip::platform
