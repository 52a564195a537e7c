/*
 * Wraps glibc's malloc extensions; the sanitizers bring their own allocator, so under them block
 * sizes can still be asked but nothing is trimmed.
 */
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

namespace veltrip::platform {

size_t BlockBytes(void* block) {
#if defined(__GLIBC__) || defined(VELTRIP_SANITIZED_HEAP)
  return block ? malloc_usable_size(block) : 0;  // read from the block's own header
#else
  return 0;
#endif
}

void ReturnFreeHeap() {
#if defined(__GLIBC__) && !defined(VELTRIP_SANITIZED_HEAP)
  // The 0 asks for no spare room to be kept at the heap's top.
  malloc_trim(0);
#endif
}

}  // namespace veltrip::platform
